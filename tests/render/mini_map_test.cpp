/*
 * Draws the mini map's picture and markers through the test world, then checks the sprites, the
 * recorded state and the screen pixels that result. The fixture supplies three picture files, puts
 * the game in play and sets a view of 129 x 128. Each test drives the two draw calls and looks the
 * sprites up again by tag in the mini map layer, so a pointer comparison shows whether a sprite
 * was reused or made anew. Engine y grows upward while records count from the top, hence the many
 * subtractions from the view size.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/player/player.h"
#include "map_draw_fixture.h"
#include "platform/engine/label.h"
#include "support/core_fakes.h"

namespace {

using rendertest::Pixel;
using rendertest::SameColour;

constexpr rendertest::Rgb kMiniColour = {{30, 160, 90}};

class MiniMap : public rendertest::MapDrawTest {
protected:
    void AddFiles(testsupport::SpritePak &pak) override {
        // Larger than the view on both axes, so the visible window can move within the picture.
        pak.AddFile("maps\\mini.png", testsupport::EncodePng(rendertest::SolidPicture(512, 512, kMiniColour)));
        // Narrower than the 129 wide view, so it is shown at its full width and centred.
        pak.AddFile("maps\\narrow.png", testsupport::EncodePng(rendertest::SolidPicture(100, 512, kMiniColour)));
        std::vector<unsigned char> cut = testsupport::EncodePng(rendertest::SolidPicture(64, 64, kMiniColour));
        // Half of the encoded bytes remain: the file is found, but its picture is incomplete.
        cut.resize(cut.size() / 2);
        pak.AddFile("maps\\cut.png", cut);
    }
    void SetUp() override {
        MapDrawTest::SetUp();
        // Drawing needs both this flag and a player index other than 0; with either one missing
        // the layer stays empty.
        m_Net.inGame = true;
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 1;
        m_World.m_MapDraw.miniMap.nWidth = 129;
        m_World.m_MapDraw.miniMap.nHeight = 128;
    }
    void TearDown() override {
        // Player is global and outlives the fixture, so the index goes back to 0 for whatever test
        // runs next.
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
        MapDrawTest::TearDown();
    }
    eng::Sprite *Picture() {
        // The cast gives null both when no child has the tag and when the child is not a sprite.
        return dynamic_cast<eng::Sprite *>(m_World.m_pMiniMapLayer->childByTag(GW_TAG_MINIMAP_PICTURE));
    }
    eng::Sprite *Marker(int tag) {
        return dynamic_cast<eng::Sprite *>(m_World.m_pMiniMapLayer->childByTag(tag + GW_MINIMAP_MARKER_TAG_BASE));
    }
    static eng::Label *LabelOf(eng::Sprite *m) {
        // Accepts a null marker, so a missing one fails an assertion instead of crashing the test.
        return m ? dynamic_cast<eng::Label *>(m->childByTag(GW_MINIMAP_MARKER_LABEL)) : nullptr;
    }
    // r and b are the end corner, not a size: (10, 20) to (15, 25) is a 5 x 5 box. The colour is
    // 0xAARRGGBB. The text goes into the record's path field, which holds the label's text or the
    // sprite file, depending on the kind of marker.
    static KRUImage Mark(int x, int y, int r, int b, uint32_t colour, const char *text = "") {
        KRUImage m;
        m.oPosition = {x, y, 0};
        m.oEndPos = {r, b, 0};
        m.Color = colour;
        rendertest::SetPath(m, text);
        return m;
    }

    testsupport::FakeNetClient m_Net;
    testsupport::FakeScenePlace m_Place;
};

TEST_F(MiniMap, PictureWindowAroundTheFocus) {
    struct Row {
        const char *path;
        int focusX, focusY;
        bool shown;
        // The window's origin and size inside the picture, then the sprite's x on the layer. At
        // focus 8192 the x of 383 is 512 - 129, the last window that still fits; the y of 192 lies
        // short of its limit, 512 - 128 = 384.
        float x, y, w, h, at;
    } rows[] = {
        {"maps\\mini.png", 0, 0, true, 0, 0, 129, 128, 20},
        {"maps\\mini.png", 8192, 8192, true, 383, 192, 129, 128, 20},
        {"maps\\narrow.png", 8192, 8192, true, 0, 192, 100, 128, 34.5f}, // (129 - 100) / 2 in
        {"maps\\none.png", 0, 0, false, 0, 0, 0, 0, 0},
        {"maps\\cut.png", 0, 0, false, 0, 0, 0, 0, 0},
    };
    // The rows share one layer and their order matters: the missing file follows a picture that
    // was shown, so the sprite has to be hidden, not merely left alone.
    for (const Row &r : rows) {
        m_Place.nFocusX = r.focusX, m_Place.nFocusY = r.focusY;
        m_World.DrawPrimitives_MiniMap(20, 0, 0, 0, 16, 16, r.path, nullptr);
        eng::Sprite *p = Picture();
        ASSERT_NE(p, nullptr) << r.path;
        EXPECT_EQ(p->isVisible(), r.shown) << r.path;
        EXPECT_EQ(m_World.m_MapDraw.miniMap.bPictureShown, r.shown) << r.path;
        // The path is recorded even when the picture cannot be shown.
        EXPECT_EQ(m_World.m_MapDraw.miniMap.maxMapPicPath, r.path);
        if (!r.shown)
            continue;
        const eng::Rect &rc = p->textureRect();
        EXPECT_EQ(rc.origin.x, r.x) << r.path << " " << r.focusX;
        EXPECT_EQ(rc.origin.y, r.y) << r.path << " " << r.focusX;
        EXPECT_EQ(rc.size.width, r.w) << r.path << " " << r.focusX;
        EXPECT_EQ(rc.size.height, r.h) << r.path << " " << r.focusX;
        EXPECT_EQ(p->position().x, r.at);
        EXPECT_EQ(p->position().y, m_nSize - testsupport::kMiniMapPicYOffset);
        EXPECT_EQ(p->zOrder(), 0);
    }
    // The last call's path and rectangle stay for the big map.
    m_World.DrawPrimitives_MiniMap(20, 0, 2, 3, 9, 7, "maps\\mini.png", nullptr);
    EXPECT_EQ(m_World.m_MapDraw.miniMap.maxMapPicPath, "maps\\mini.png");
    EXPECT_EQ(m_World.m_MapDraw.miniMap.maxMapRc.left, 2);
    EXPECT_EQ(m_World.m_MapDraw.miniMap.maxMapRc.top, 3);
    EXPECT_EQ(m_World.m_MapDraw.miniMap.maxMapRc.right, 9);
    EXPECT_EQ(m_World.m_MapDraw.miniMap.maxMapRc.bottom, 7);
    // A view of size 0 shows an empty rectangle.
    m_World.m_MapDraw.miniMap.nWidth = m_World.m_MapDraw.miniMap.nHeight = 0;
    m_World.DrawPrimitives_MiniMap(20, 0, 0, 0, 16, 16, "maps\\mini.png", nullptr);
    EXPECT_EQ(Picture()->textureRect().size.width, 0);
    EXPECT_EQ(Picture()->textureRect().size.height, 0);
}

// Takes away one condition at a time. Unlike a missing file, a draw outside the game does not even
// record the path.
TEST_F(MiniMap, NothingOutsideTheGame) {
    m_Net.inGame = false;
    m_World.DrawPrimitives_MiniMap(20, 0, 0, 0, 16, 16, "maps\\mini.png", nullptr);
    m_Net.inGame = true;
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
    m_World.DrawPrimitives_MiniMap(20, 0, 0, 0, 16, 16, "maps\\mini.png", nullptr);
    EXPECT_EQ(m_World.m_pMiniMapLayer->childCount(), 0u);
    EXPECT_TRUE(m_World.m_MapDraw.miniMap.maxMapPicPath.empty());
}

// The fallback picture sprite shows the picture's own colours, and a box marker its colour.
TEST_F(MiniMap, FallbackPictureAndBoxMarkerOnScreen) {
    m_World.frame({}, [&] {
        m_World.DrawPrimitives_MiniMap(20, 0, 0, 0, 16, 16, "maps\\mini.png", nullptr);
        // The end corner is exclusive: 200 to 205 covers columns 200..204.
        KRUImage box = Mark(200, 200, 205, 205, 0xFFFF0000u);
        m_World.DrawPrimitives_RolePoint(&box, MINIMAP_MARK_BOX, 1, 4, true);
    });
    // The picture: columns 20..148, rows 12..139 from the top.
    EXPECT_TRUE(SameColour(At(60, 60), P(kMiniColour)));
    // The last column and row inside the picture, as 20 + 129 = 149 and 12 + 128 = 140 are the
    // first ones outside.
    EXPECT_TRUE(SameColour(At(148, 139), P(kMiniColour)));
    EXPECT_TRUE(SameColour(At(149, 60), Pixel{0, 0, 0, 255}));
    // The 5 x 5 box at engine (200, 312): rows 195..199 from the top.
    for (int x : {200, 204})
        for (int y : {195, 199})
            EXPECT_TRUE(SameColour(At(x, y), Pixel{255, 0, 0, 255})) << x << "," << y;
    // Right of, below and above the box: black here shows it is neither larger nor shifted.
    EXPECT_TRUE(SameColour(At(205, 197), Pixel{0, 0, 0, 255}));
    EXPECT_TRUE(SameColour(At(202, 200), Pixel{0, 0, 0, 255}));
    EXPECT_TRUE(SameColour(At(202, 194), Pixel{0, 0, 0, 255}));
}

// The markers stay on the layer from one section to the next, and the null record check at the end
// relies on marker 5 as placed here.
TEST_F(MiniMap, MarkersByKind) {
    KRUImage box = Mark(10, 20, 15, 25, 0xFF204080u);
    m_World.DrawPrimitives_RolePoint(&box, MINIMAP_MARK_BOX, 5, 2, true);
    eng::Sprite *m = Marker(5);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->zOrder(), 2);
    EXPECT_EQ(m->textureRect().size.width, 5);
    EXPECT_EQ(m->textureRect().size.height, 5);
    // 0xFF204080 split into its red, green and blue bytes.
    EXPECT_EQ(m->color().r, 0x20);
    EXPECT_EQ(m->color().g, 0x40);
    EXPECT_EQ(m->color().b, 0x80);
    EXPECT_EQ(m->position().x, 10);
    EXPECT_EQ(m->position().y, m_nSize - 20);
    EXPECT_EQ(m->texture(), nullptr);

    // A box with text: the label carries the converted text; hiding keeps both and empties it.
    const std::string tcvn = g_Utf8ToTcvn("Điểm hẹn");
    // The record carries TCVN text and the label is expected to return the UTF-8 original, so the
    // conversion is checked both ways.
    KRUImage named = Mark(30, 40, 33, 43, 0xFFFFFF00u, tcvn.c_str());
    m_World.DrawPrimitives_RolePoint(&named, MINIMAP_MARK_BOX_TEXT, 6, 3, true);
    eng::Sprite *n = Marker(6);
    eng::Label *l = LabelOf(n);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->string(), "Điểm hẹn");
    EXPECT_EQ(l->position().x, testsupport::kBoxLabelN0);
    // The box label's y offset is negated; the text-only marker below uses its own offset as it
    // stands.
    EXPECT_EQ(l->position().y, -testsupport::kBoxLabelN1);
    m_World.DrawPrimitives_RolePoint(&named, MINIMAP_MARK_BOX_TEXT, 6, 3, false);
    EXPECT_FALSE(n->isVisible());
    EXPECT_EQ(LabelOf(n), l);
    EXPECT_TRUE(l->string().empty());
    m_World.DrawPrimitives_RolePoint(&named, MINIMAP_MARK_BOX_TEXT, 6, 1, true);
    // Showing a hidden marker again reuses its sprite and label; only the z order moves, from 3 to
    // 1.
    EXPECT_EQ(Marker(6), n);
    EXPECT_EQ(LabelOf(n), l);
    EXPECT_TRUE(n->isVisible());
    EXPECT_EQ(n->zOrder(), 1);
    EXPECT_EQ(l->string(), "Điểm hẹn");

    // Text only.
    KRUImage text = Mark(50, 60, 0, 0, 0xFFFFFF00u, "(12, 34)");
    m_World.DrawPrimitives_RolePoint(&text, MINIMAP_MARK_TEXT, 100000, 5, true);
    ASSERT_NE(LabelOf(Marker(100000)), nullptr);
    EXPECT_EQ(LabelOf(Marker(100000))->string(), "(12, 34)");
    EXPECT_EQ(LabelOf(Marker(100000))->position().x, testsupport::kTextLabelN0);
    EXPECT_EQ(LabelOf(Marker(100000))->position().y, testsupport::kTextLabelN1);
    // The end corner (0, 0) lies before the start (50, 60), so a width taken from the corners
    // would be negative. This kind has an empty rectangle and shows its label alone.
    EXPECT_EQ(Marker(100000)->textureRect().size.width, 0);

    // A picture: frame 0 of its sprite, whole; a missing one changes nothing.
    KRUImage pic = Mark(70, 80, 0, 0, 0, "spr\\b64.spr");
    m_World.DrawPrimitives_RolePoint(&pic, MINIMAP_MARK_PICTURE, 2999, 0, true);
    ASSERT_NE(Marker(2999)->texture(), nullptr);
    // The size comes from the sprite file, as the record's end corner is (0, 0).
    EXPECT_EQ(Marker(2999)->textureRect().size.width, 64);
    EXPECT_EQ(Marker(2999)->position().y, m_nSize - 80);
    KRUImage none = Mark(90, 90, 0, 0, 0, "spr\\none.spr");
    m_World.DrawPrimitives_RolePoint(&none, MINIMAP_MARK_PICTURE, 3000, 0, true);
    ASSERT_NE(Marker(3000), nullptr);
    EXPECT_EQ(Marker(3000)->texture(), nullptr);
    // The marker is created, but the record's x of 90 is not applied.
    EXPECT_EQ(Marker(3000)->position().x, 0);

    // Index below 0, and a null record.
    const size_t before = m_World.m_pMiniMapLayer->childCount();
    m_World.DrawPrimitives_RolePoint(&box, MINIMAP_MARK_BOX, -7, 0, true);
    m_World.DrawPrimitives_RolePoint(&box, MINIMAP_MARK_BOX, -7, 0, false);
    EXPECT_EQ(m_World.m_pMiniMapLayer->childCount(), before);
    m_World.DrawPrimitives_RolePoint(nullptr, MINIMAP_MARK_BOX, 5, 9, true);
    // Showing with a null record leaves the marker where the first section put it.
    EXPECT_EQ(Marker(5)->position().x, 10);
    m_World.DrawPrimitives_RolePoint(nullptr, MINIMAP_MARK_BOX, 44, 0, false);
    // Hiding with a null record still creates the marker for an unused index, hidden.
    ASSERT_NE(Marker(44), nullptr);
    EXPECT_FALSE(Marker(44)->isVisible());
}

TEST_F(MiniMap, MarkerTakenFromTheLayerIsMadeAgain) {
    KRUImage box = Mark(10, 20, 15, 25, 0xFF204080u);
    m_World.DrawPrimitives_RolePoint(&box, MINIMAP_MARK_BOX, 5, 2, true);
    eng::Sprite *first = Marker(5);
    ASSERT_NE(first, nullptr);
    // Keeps the removed sprite's memory in use. Otherwise the new sprite could get the same
    // address, and the comparison with old would fail for no reason.
    first->retain();
    // Removed (a map change clears the layer), or given another tag: the next draw does not
    // reach the old sprite, it makes and places a new one.
    for (bool bRetag : {false, true}) {
        SCOPED_TRACE(bRetag ? "retagged" : "removed");
        eng::Sprite *old = Marker(5);
        ASSERT_NE(old, nullptr);
        if (bRetag)
            old->setTag(4000);
        else
            old->removeFromParent();
        m_World.DrawPrimitives_RolePoint(&box, MINIMAP_MARK_BOX, 5, 2, true);
        ASSERT_NE(Marker(5), nullptr);
        // On the second pass old is still a child of the layer under its new tag, so it needs no
        // extra retain.
        EXPECT_NE(Marker(5), old);
        EXPECT_EQ(Marker(5)->position().x, 10);
        EXPECT_TRUE(Marker(5)->isVisible());
    }
    first->release();
}

} // namespace
