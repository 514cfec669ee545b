/*
 * Opens the card that shows another player's equipment and checks it against hand-built records.
 * Record fills the raw bytes, OpenView passes them to the scene and returns the window, and
 * UpdateEquip then places or clears single pieces. Labels, slots and child nodes are read back,
 * and a tap follows a piece to its description. The rank table is global, so the fixture clears it
 * after each test.
 */
#include "../items/desc_fixture.h"

#include <cstring>

#include "base/code_page.h"
#include "base/tab_file.h"
#include "core/world/core_init.h"
#include "platform/engine/layer.h"
#include "ui/trade/parade_item.h"

namespace {

using namespace desctest;

// Converts to GBK first and then lowers A to Z byte by byte, giving the key under which the
// sprites are packed.
std::string PakPath(const char *pUtf8) {
    std::string path = utf2gbk(pUtf8);
    for (char &c : path)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return path;
}

// Fixture with sprites, layout and both backgrounds prepared for the view. SetUp reads m_bNoClose,
// so a derived fixture must set it before calling up.
class ParadeItemTest : public DescTest {
protected:
    void SetUp() override {
        if (!m_bNoClose)
            h.pak.AddWhole(PakPath(KuiParadeItem::kClose),
                           testsupport::SolidFrameSprite(30, 30, 0, 0, {{{200, 0, 0}, 30, 30}, {{0, 200, 0}, 30, 30}}));
        h.pak.AddWhole(PakPath(KuiParadeItem::kFrame),
                       testsupport::SolidFrameSprite(100, 100, 0, 0, {{{10, 10, 10}, 100, 100}}));
        testsupport::LayoutFile f{"ui_panels.ini", {}};
        f.sections.push_back({"KuiParadeItem.Generated.A", {{"A", "2"}, {"B", "2"}}});
        f.sections.push_back({"KuiParadeItem.Generated.T", {{"A", "0"}, {"B", "2"}, {"C", "2"}, {"D", "2"}}});
        // Slots sit six to a row at a pitch of 45 with a size of 40, so they never overlap and a
        // tap hits one at most. Slot 9 gets column 3 and row 1, hence the offset 145,55.
        for (int i = 0; i < KuiParadeItem::SLOT_COUNT; ++i)
            f.sections.push_back(
                {KuiParadeItem::ParadeEquipLayoutKey(i),
                 {{"Offset", std::to_string(10 + 45 * (i % 6)) + "," + std::to_string(10 + 45 * (i / 6))},
                  {"Size", "40,40"}}});
        testsupport::MergeLayouts(h.layout, {f});
        DescTest::SetUp();
        testsupport::Picture bg;
        bg.width = 300, bg.height = 400;
        bg.rgba.assign(300 * 400 * 4, 90);
        // Both files hold the same picture, so the tests tell them apart by backgroundFile() and
        // not by pixels.
        ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(KuiParadeItem::kMale), testsupport::EncodePng(bg)));
        ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(KuiParadeItem::kFemale), testsupport::EncodePng(bg)));
    }
    void TearDown() override {
        // A table left loaded would give rank 7 a title in the test that expects an empty one.
        g_RankTabSetting.Clear();
        DescTest::TearDown();
    }
    // Writes the value low byte first, one byte at a time, so the offset needs no alignment. The
    // unsigned cast keeps the shifts well defined for negative values.
    static void PutInt(KUiPlayerParade &r, int nOffset, int32_t v) {
        for (int i = 0; i < 4; ++i)
            r.Data[nOffset + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    }
    // Starts from zeros, so shorter texts end in a zero byte. A text that fills its field gets no
    // terminator, and the reader has to stop at the field size. The rank is 7 in each record made
    // here.
    static KUiPlayerParade Record(const char *pName, const char *pGuild, int nBody) {
        KUiPlayerParade r = {};
        std::memcpy(r.Data, pName, std::min<size_t>(std::strlen(pName), KuiParadeItem::PARADE_NAME_SIZE));
        std::memcpy(r.Data + KuiParadeItem::PARADE_GUILD, pGuild,
                    std::min<size_t>(std::strlen(pGuild), KuiParadeItem::PARADE_GUILD_SIZE));
        PutInt(r, KuiParadeItem::PARADE_BODY, nBody);
        PutInt(r, KuiParadeItem::PARADE_RANK, 7);
        return r;
    }
    // The record is a copy that dies when this returns, so the window must not depend on its
    // address afterwards. The result is null if no view was opened.
    KuiParadeItem *OpenView(KUiPlayerParade r) {
        w->OpenParadeItem(&r);
        return dynamic_cast<KuiParadeItem *>(w->childByTag(GW_TAG_PARADE_ITEM));
    }
    // A missing label becomes "(none)", which fails a comparison with a message instead of
    // dereferencing null.
    static std::string Text(KuiParadeItem *p, int n) { return p->label(n) ? p->label(n)->string() : "(none)"; }

    bool m_bNoClose = false;
};

// Covers the fallbacks first: an empty guild has its own text, a zero at 108 shows "?" while the
// other numbers show "0", and a rank without a table row stays blank. A second, filled record then
// replaces the first card.
TEST_F(ParadeItemTest, TheCardShowsTheRecordAsItIs) {
    KuiParadeItem *p = OpenView(Record("Ann", "", 0));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_PARADE_ITEM));
    EXPECT_EQ(Text(p, KuiParadeItem::LABEL_NAME), "Ann");
    EXPECT_EQ(Text(p, KuiParadeItem::LABEL_GUILD), "Chưa vào bang");
    EXPECT_EQ(Text(p, KuiParadeItem::LABEL_108), "?");
    for (int n :
         {KuiParadeItem::LABEL_112, KuiParadeItem::LABEL_116, KuiParadeItem::LABEL_120, KuiParadeItem::LABEL_132})
        EXPECT_EQ(Text(p, n), "0") << n;
    EXPECT_EQ(Text(p, KuiParadeItem::LABEL_REBIRTH), "Trùng sinh 0");
    EXPECT_EQ(Text(p, KuiParadeItem::LABEL_RANK), "");
    EXPECT_EQ(p->backgroundFile(), KuiParadeItem::kFemale);

    // Body 3, a rank with its row, a guild and numbers; the name fills its whole field.
    const std::string table = "RANK\tRANKSTR\n7\t" + g_Utf8ToTcvn("Võ sĩ") + "\n";
    ASSERT_TRUE(g_RankTabSetting.LoadFromBuffer(table.data(), table.size()));
    // 70 letters are cut to the field, and the card must show exactly 64 without running on into
    // the bytes behind.
    KUiPlayerParade r = Record(std::string(70, 'n').c_str(), "Guild", 3);
    PutInt(r, KuiParadeItem::PARADE_VALUE_108, 12);
    // A value above 127 shows that the byte is read as unsigned; a signed read would give -56.
    r.Data[KuiParadeItem::PARADE_VALUE_112] = 200;
    r.Data[KuiParadeItem::PARADE_REBIRTH] = 2;
    // The guild field runs to its end unterminated too.
    std::memset(r.Data + KuiParadeItem::PARADE_GUILD, 'g', KuiParadeItem::PARADE_GUILD_SIZE);
    p = OpenView(r);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->backgroundFile(), KuiParadeItem::kMale);
    EXPECT_EQ(Text(p, KuiParadeItem::LABEL_NAME), std::string(64, 'n'));
    EXPECT_EQ(Text(p, KuiParadeItem::LABEL_GUILD), std::string(36, 'g'));
    EXPECT_EQ(Text(p, KuiParadeItem::LABEL_RANK), "Võ sĩ");
    EXPECT_EQ(Text(p, KuiParadeItem::LABEL_108), "12");
    EXPECT_EQ(Text(p, KuiParadeItem::LABEL_112), "200");
    EXPECT_EQ(Text(p, KuiParadeItem::LABEL_REBIRTH), "Trùng sinh 2");
    // One window: the second answer replaced the first.
    int nViews = 0;
    // Adds one for each child that is a view, so a leftover first window would make the count 2.
    for (eng::Node *c : w->children())
        nViews += dynamic_cast<KuiParadeItem *>(c) != nullptr;
    EXPECT_EQ(nViews, 1);

    // Its close button: the scene's flag clears and the window goes.
    p->retain();
    p->closePopLayer(nullptr);
    EXPECT_EQ(w->childByTag(GW_TAG_PARADE_ITEM), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_PARADE_ITEM));
    p->release();
}

TEST_F(ParadeItemTest, PiecesLandByTheirPlaceAndOpenTheirDescription) {
    KuiParadeItem *p = OpenView(Record("Ann", "G", 1));
    ASSERT_NE(p, nullptr);
    // Records in any order land in the slot their y names; a piece without a picture stays empty.
    const int places[] = {9, 0, 4};
    // Item 100 goes to place 9, 101 to place 0 and 102 to place 4, so an item's position in the
    // sequence cannot be mistaken for its slot.
    for (int i = 0; i < 3; ++i) {
        KItem &it = Fresh(100 + i, 0, 2);
        std::strcpy(it.m_szImageName, "\\spr\\item\\pic.spr");
    }
    Fresh(103, 0, 2);              // no picture
    // Must be set before the pieces are placed, as the red tint checked below comes from this
    // answer.
    h.shell.Set("GetGameData", 1); // the viewing player cannot wear them
    for (int i = 0; i < 3; ++i) {
        const KUiObjAtRegion r = {11, 100 + i, 0, places[i], 1, 1};
        p->UpdateEquip(&r, 1);
    }
    const KUiObjAtRegion bare = {11, 103, 0, 6, 1, 1};
    p->UpdateEquip(&bare, 1);
    EXPECT_EQ(p->slotItem(9), 100);
    EXPECT_EQ(p->slotItem(0), 101);
    EXPECT_EQ(p->slotItem(4), 102);
    // Place 6 belongs to "Ring1"; without a picture it gets no node at all.
    EXPECT_EQ(p->background()->childByName("Ring1"), nullptr);
    eng::Node *pTint = p->background()->childByName("Cloth_color");
    ASSERT_NE(pTint, nullptr);
    // Place 4 is "Cloth", and dark red marks a piece that the viewing player cannot wear.
    EXPECT_EQ(pTint->color(), eng::Color3B(128, 0, 0));
    EXPECT_NE(p->background()->childByName("Cloth_border"), nullptr);
    EXPECT_NE(p->background()->childByName("Cloth_stack"), nullptr);

    // A tap on the red slot still opens its description, from the viewed equipment.
    h.shell.Set("GetGameData", 0);
    h.step();
    // (20, 20) is the middle of the 40 x 40 slot, converted to world coordinates because taps are
    // given in those.
    const eng::Vec2 at = pTint->convertToWorldSpace(eng::Vec2(20, 20));
    testsupport::Tap(at.x, at.y);
    // The description is looked up only after a frame has followed the tap.
    h.step();
    KuiDesc *pDesc = dynamic_cast<KuiDesc *>(w->childByTag(GW_TAG_DESC));
    ASSERT_NE(pDesc, nullptr);
    EXPECT_EQ(pDesc->container(), DESC_SOURCE_VIEWED_EQUIPMENT);
    EXPECT_EQ(pDesc->object().nIndex, 102);
    EXPECT_EQ(pDesc->object().nKind, KuiParadeItem::VIEWED_KIND);
    // The piece belongs to another player, so the description offers no actions.
    EXPECT_EQ(pDesc->buttonCount(), 0);

    // A cleared record empties its slot.
    const KUiObjAtRegion gone = {0, 0, 0, 4, 0, 0};
    p->UpdateEquip(&gone, 0);
    EXPECT_EQ(p->slotItem(4), 0);
    EXPECT_EQ(p->background()->childByName("Cloth_color"), nullptr);
}

class ParadeItemNoCloseTest : public ParadeItemTest {
protected:
    // The flag has to be set first, since the base SetUp packs the close sprite unless it is
    // raised.
    void SetUp() override {
        m_bNoClose = true;
        ParadeItemTest::SetUp();
    }
};

TEST_F(ParadeItemNoCloseTest, AViewThatCannotBeClosedIsNotOpened) {
    KUiPlayerParade r = Record("Ann", "", 1);
    w->OpenParadeItem(&r);
    EXPECT_EQ(w->childByTag(GW_TAG_PARADE_ITEM), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_PARADE_ITEM));
    // A null record must be tolerated and likewise open nothing.
    w->OpenParadeItem(nullptr);
    EXPECT_EQ(w->childByTag(GW_TAG_PARADE_ITEM), nullptr);
}

} // namespace
