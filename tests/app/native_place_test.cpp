/*
 * Checks how the list of native places is read from an INI file and how the selection scene shows
 * it, reacts to touches and hands on the choice. Tests write the file first and then load a
 * KNativePlaceList directly or open KuiSelNativePlace, which reads it on opening. Two globals
 * carry the state between scenes: nPlaceId decides which row is selected on opening, and
 * nNativePlaceId receives the confirmed choice. In the three-place list used by the scene tests,
 * rows 0, 1 and 2 are places 20, 53 and 121.
 */
#include <cstdlib>
#include <filesystem>

#include "base/ini_file.h"
#include "creation_fixture.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"

namespace logintest {
namespace {

using testsupport::CreationPoints;
using testsupport::Place;
using testsupport::PlaceSection;

// Returns a copy of the section with one key left out of the file, which differs from a key with
// an empty value. Any key other than "Name" or "Img" drops the description.
PlaceSection Without(PlaceSection p, const char *key) {
    const std::string k = key;
    if (k == "Name")
        p.hasName = false;
    else if (k == "Img")
        p.hasImage = false;
    else
        p.hasDesc = false;
    return p;
}
// The id is text, so a row can also write values that are no number, such as "abc", or an empty
// one.
PlaceSection WithId(PlaceSection p, const std::string &id) {
    p.id = id;
    return p;
}

class NativePlaceTest : public CreationSceneTest {
protected:
    // The step comes between the request and the lookup, so the scene is already running when it
    // is returned.
    KuiSelNativePlace *Open() {
        g_OpenScene(SceneNames::kNativePlace);
        h.step();
        return Running<KuiSelNativePlace>();
    }
    // The hit rectangle's centre of row i, as the scene computes it.
    static eng::Vec2 RowHit(KuiSelNativePlace *s, int i) {
        const eng::Rect r = s->getRect(s->row(i));
        return eng::Vec2(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
    }
    static bool Yellow(eng::Label *l) { return l && l->color() == eng::Color3B(255, 255, 0); }
    static bool Green(eng::Label *l) { return l && l->color() == eng::Color3B(0, 255, 0); }
    // Tests compare the returned pointer with the sprite's texture, which relies on the same path
    // giving the same texture object again.
    static eng::Texture *PictureOf(int id) {
        return _getinidata.getinidata_jpg(testsupport::PlacePicturePath(id).c_str());
    }
    // The colour in the middle of the shown place picture, read back from the frame.
    testsupport::Pixel PicturePixel(KuiSelNativePlace *s) {
        // Draws a frame first, so the pixel read belongs to the picture chosen last.
        h.step();
        const eng::Sprite *p = s->picture();
        const eng::Size size = p->contentSize();
        const eng::Vec2 w = p->convertToWorldSpace(eng::Vec2(size.width / 2, size.height / 2));
        // World positions are in design units and the frame is read in pixels, so each axis is
        // scaled by its own ratio.
        return h.pixel(static_cast<int>(w.x * kFrameWidth / kDesignWidth),
                       static_cast<int>(w.y * kFrameHeight / kDesignHeight));
    }
    // Allows a difference of up to 15 in each channel, because a picture that was decoded and
    // drawn need not give back its exact colour.
    static bool Near(testsupport::Pixel px, std::array<uint8_t, 3> c) {
        return std::abs(px.r - c[0]) < 16 && std::abs(px.g - c[1]) < 16 && std::abs(px.b - c[2]) < 16;
    }
};

// Sections with an unknown id or a missing key are left out, and the selected index refers to the
// places that remain, not to the section numbers.
TEST_F(NativePlaceTest, ListAcceptsOnlyWholeSectionsOfKnownIds) {
    const std::string longName(40, 'n'), longImage(150, 'i'), longDesc(600, 'd');
    struct Case {
        const char *what;
        std::string count;
        std::vector<PlaceSection> places;
        std::vector<int> ids;
        int selected;
        // Used by the rows that name no folder. The last row overrides it to show that a
        // lower-case folder is found as well.
        const char *folder = "Settings";
    };
    // In the first row 99 is dropped, so 53 moves from section 2 to index 1. With two entries of
    // 53 the later one is selected, and with none the selection falls back to 0. Count is an upper
    // limit: 9 or 2147483647 yields just the sections that exist, 1 hides the second section, and
    // an absent or negative Count yields no places.
    const Case cases[] = {
        {"ids 20, 99, 53", "3", {Place(20, "A", "a"), Place(99, "B", "b"), Place(53, "C", "c")}, {20, 53}, 1},
        {"two of 53", "3", {Place(53, "A", "a"), Place(20, "B", "b"), Place(53, "C", "c")}, {53, 20, 53}, 2},
        {"no 53", "2", {Place(121, "A", "a"), Place(20, "B", "b")}, {121, 20}, 0},
        {"20 without Desc", "3", {Without(Place(20, "A", "a"), "Desc"), Place(53, "B", "b"), Place(121, "C", "c")},
         {53, 121}, 0},
        {"without Name or Img", "3",
         {Without(Place(20, "A", "a"), "Name"), Without(Place(121, "B", "b"), "Img"), Place(53, "C", "c")},
         {53},
         0},
        {"Count 2147483647", "2147483647", {Place(20, "A", "a"), Place(53, "B", "b")}, {20, 53}, 1},
        {"Count beyond the sections", "9", {Place(121, "A", "a")}, {121}, 0},
        {"Count below the sections", "1", {Place(20, "A", "a"), Place(53, "B", "b")}, {20}, 0},
        {"ids 0, 7, text, none", "5",
         {WithId(Place(20, "A", "a"), "0"), WithId(Place(20, "B", "b"), "7"), WithId(Place(20, "C", "c"), "abc"),
          WithId(Place(20, "D", "d"), ""), Place(121, "E", "e")},
         {121},
         0},
        {"Count absent", "", {Place(53, "A", "a")}, {}, 0},
        {"Count negative", "-4", {Place(53, "A", "a")}, {}, 0},
        {"lower-case folder", "1", {Place(53, "A", "a")}, {53}, 0, "settings"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both spellings are removed, or a file from an earlier row could be loaded in place of
        // this one.
        std::filesystem::remove_all(root() + "/Settings");
        std::filesystem::remove_all(root() + "/settings");
        WritePlaces(c.count, c.places, c.folder);
        KNativePlaceList list;
        // Load succeeds exactly when at least one place was kept.
        EXPECT_EQ(list.Load(NATIVE_PLACE_DEFAULT), !c.ids.empty());
        std::vector<int> ids;
        for (const KNativePlaceInfo &p : list.places())
            ids.push_back(p.nId);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(list.selected(), c.selected);
    }

    // Fields longer than their records are cut and terminated.
    std::filesystem::remove_all(root() + "/Settings");
    PlaceSection p = Place(121, longName, longDesc);
    p.image = longImage;
    WritePlaces("1", {p});
    KNativePlaceList list;
    ASSERT_TRUE(list.Load(121));
    const KNativePlaceInfo &info = list.places()[0];
    // Each text keeps one byte for its terminator: 40 characters become 31, 150 become 127 and 600
    // become 511.
    EXPECT_EQ(std::string(info.szName), longName.substr(0, 31));
    EXPECT_EQ(std::string(info.szImage), longImage.substr(0, 127));
    EXPECT_EQ(std::string(info.szDesc), longDesc.substr(0, 511));
    // The stored length is that of the cut text, not the 600 characters in the file.
    EXPECT_EQ(info.nDescLen, 511);
    EXPECT_EQ(log.count("[QV1_CREATE] native list loaded path=\\Settings\\NativePlaceList.ini count=1 valid=1 "
                        "selected=0 native=121"),
              1u);
}

// The scene still opens without a list, but with no rows, picture or description, and confirming
// must not lead on to the creation scene.
TEST_F(NativePlaceTest, WithoutAListFileConfirmIsBlocked) {
    KuiSelNativePlace *s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(log.count("[QV1_CREATE] native list load failed file=\\Settings\\NativePlaceList.ini"), 1u);
    EXPECT_EQ(s->list().validCount(), 0);
    EXPECT_EQ(s->row(0), nullptr);
    EXPECT_EQ(s->picture(), nullptr);
    EXPECT_EQ(s->description()->string(), "");
    ASSERT_NE(s->confirmItem(), nullptr);
    TapNode(s->confirmItem());
    // "(nil)" is how glibc prints a null pointer, so the expected text is tied to that library.
    EXPECT_EQ(log.count("[QV1_CREATE] native select blocked list=(nil) selected=0 valid=0"), 1u);
    EXPECT_FALSE(Opened(SceneNames::kCreate));
    EXPECT_EQ(Running<KuiSelNativePlace>(), s);
    EXPECT_EQ(nNativePlaceId, NATIVE_PLACE_DEFAULT);
}

// Walks through the start state, a touch that misses and a touch that hits. Label, description and
// picture have to follow the selected index each time.
TEST_F(NativePlaceTest, RowsShowTheSelectedPlaceAndTouchesChooseAnother) {
    WriteThreePlaces();
    KuiSelNativePlace *s = Open();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->list().validCount(), 3);
    EXPECT_EQ(s->selectedIndex(), 1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(s->row(i), nullptr);
        EXPECT_EQ(s->row(i)->parent(), s->rows());
        // Rows run downwards from 100 below the panel's top, each lower by one row height plus the
        // gap.
        const float y = CreationPoints::kPanelH - 100 - (CreationPoints::kRowH + CreationPoints::kRowGap) * i;
        EXPECT_EQ(s->row(i)->position(), eng::Vec2(10, y));
        EXPECT_EQ(s->rowLabel(i)->position(), eng::Vec2(0, -7));
    }
    EXPECT_EQ(s->rowLabel(0)->string(), "Ba Lang");
    EXPECT_TRUE(Green(s->rowLabel(0)));
    EXPECT_TRUE(Yellow(s->rowLabel(1)));
    EXPECT_TRUE(Green(s->rowLabel(2)));
    EXPECT_EQ(s->description()->string(), "Thon duoi nui");
    // The picture at the start is the selected place's own, the one a tap on it shows.
    ASSERT_NE(s->picture(), nullptr);
    EXPECT_EQ(s->picture()->parent(), s->panel());
    EXPECT_EQ(s->picture()->texture(), PictureOf(53));
    EXPECT_TRUE(Near(PicturePixel(s), testsupport::PlaceColour(53)));

    // The hit rectangle stands on the panel's place, not on the row's.
    const eng::Rect r = s->getRect(s->row(2));
    // The row's own x of 10 plays no part: the left edge is the panel's x plus 130. Only the y
    // coordinate follows the row.
    EXPECT_EQ(r.origin.x, CreationPoints::kPanelX + 130);
    EXPECT_EQ(r.origin.y, s->row(2)->position().y + CreationPoints::kPanelY - CreationPoints::kPanelH / 2 + 30);
    EXPECT_EQ(r.size, eng::Size(CreationPoints::kRowW, CreationPoints::kRowH));

    // One point outside the rectangle chooses nothing; every row missed takes the plain colour.
    testsupport::Tap(r.origin.x - 1, r.origin.y + 5);
    h.step();
    EXPECT_EQ(s->selectedIndex(), 1);
    EXPECT_EQ(s->description()->string(), "Thon duoi nui");
    EXPECT_EQ(s->picture()->texture(), PictureOf(53));
    // Row 1 is still selected but has lost its yellow, so the colour alone does not tell which
    // place is chosen.
    EXPECT_TRUE(Green(s->rowLabel(1)));
    EXPECT_TRUE(Green(s->rowLabel(2)));

    const eng::Vec2 hit = RowHit(s, 2);
    testsupport::Tap(hit.x, hit.y);
    h.step();
    EXPECT_EQ(s->selectedIndex(), 2);
    EXPECT_TRUE(Yellow(s->rowLabel(2)));
    EXPECT_TRUE(Green(s->rowLabel(1)));
    EXPECT_EQ(s->description()->string(), "Tran ben bien");
    EXPECT_EQ(s->picture()->texture(), PictureOf(121));
    EXPECT_TRUE(Near(PicturePixel(s), testsupport::PlaceColour(121)));
}

// The choice is stored and the creation scene opens even when no account connection exists.
TEST_F(NativePlaceTest, ConfirmKeepsThePlaceEvenWithoutTheAccountConnection) {
    WriteThreePlaces();
    KuiSelNativePlace *s = Open();
    ASSERT_NE(s, nullptr);
    const eng::Vec2 hit = RowHit(s, 2);
    testsupport::Tap(hit.x, hit.y);
    h.step();
    ASSERT_EQ(g_pAcclient, nullptr);
    TapNode(s->confirmItem());
    EXPECT_EQ(nNativePlaceId, NATIVE_PLACE_121);
    // Confirming leaves nPlaceId alone; only nNativePlaceId takes the new place.
    EXPECT_EQ(nPlaceId, NATIVE_PLACE_DEFAULT);
    EXPECT_EQ(log.count("[QV1_CREATE] native continue without gateway; new player will reconnect"), 1u);
    EXPECT_EQ(log.count("[QV1_CREATE] native selected id=121 index=2"), 1u);
    EXPECT_TRUE(Opened(SceneNames::kCreate));
}

// Cancelling resets both place globals and closes the game connection, so nothing of this visit
// affects the next one.
TEST_F(NativePlaceTest, CancelDropsBothConnectionsAndTheNextOpeningSelects53) {
    WriteThreePlaces();
    testsupport::GameServer game;
    CGameClient *pGame = g_InitGameClient();
    ASSERT_NE(pGame, nullptr);
    ASSERT_TRUE(pGame->ConnectTo("127.0.0.1", game.port()));
    ASSERT_EQ(pGame->Startup(), 1);
    m_bIsGameSevConnecting = 1;
    // Makes the scene open on row 0, so the later return to row 1 is a visible change.
    nPlaceId = NATIVE_PLACE_20;
    KuiSelNativePlace *s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->selectedIndex(), 0);
    // Set to something other than the default, or the reset below would prove nothing.
    nNativePlaceId = NATIVE_PLACE_121;
    TapNode(s->cancelItem());
    EXPECT_EQ(nPlaceId, NATIVE_PLACE_DEFAULT);
    EXPECT_EQ(nNativePlaceId, NATIVE_PLACE_DEFAULT);
    // The global client is gone after the tap, so pGame must no longer be used here.
    EXPECT_EQ(g_pClient, nullptr);
    EXPECT_EQ(m_bIsGameSevConnecting.load(), 0);
    EXPECT_TRUE(Opened(SceneNames::kLogin));
    KuiSelNativePlace *again = Open();
    ASSERT_NE(again, nullptr);
    // Index 1 is place 53, the default restored by the cancel.
    EXPECT_EQ(again->selectedIndex(), 1);
}

// Leaves out the panel picture to test the layout that does without it.
class NativePlaceWithoutPanelTest : public NativePlaceTest {
protected:
    testsupport::CreationArtOptions creationArt() const override {
        testsupport::CreationArtOptions o;
        o.placePanel = false;
        return o;
    }
};

// Without the panel its children hang on the scene itself, and the place picture, which needs the
// panel as its parent, is not made.
TEST_F(NativePlaceWithoutPanelTest, MenuAndRowsStandOnTheSceneLayer) {
    WriteThreePlaces();
    KuiSelNativePlace *s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->panel(), nullptr);
    EXPECT_EQ(s->picture(), nullptr);
    ASSERT_NE(s->rows(), nullptr);
    EXPECT_EQ(s->rows()->parent(), s);
    ASSERT_NE(s->confirmItem(), nullptr);
    // The item's parent is the menu, so the scene is two levels up.
    EXPECT_EQ(s->confirmItem()->parent()->parent(), s);
    // The panel counts as 550 x 350.
    EXPECT_EQ(s->row(0)->position(), eng::Vec2(10, 350 - 100));
    EXPECT_EQ(s->description()->string(), "Thon duoi nui");
}

} // namespace
} // namespace logintest
