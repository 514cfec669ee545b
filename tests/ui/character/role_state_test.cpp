// The character sheet and the portrait chooser on the real engine inside the main scene, with
// their values from a facade that answers from records the test sets.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/player/item.h"
#include "core/player/player.h"
#include "core/world/core_shell_ids.h"
#include "core/world/ui_records.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/list_view.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture_cache.h"
#include "platform/engine/touch.h"
#include "platform/engine/widget_layer.h"
#include "scene/game_world.h"
#include "support/dialog_layouts.h"
#include "support/files.h"
#include "support/picture_writers.h"
#include "support/scene_harness.h"
#include "support/solid_sprite.h"
#include "ui/base/get_string.h"
#include "ui/base/panel_tags.h"
#include "ui/character/portrait.h"
#include "ui/character/role_state.h"
#include "ui/items/border_light.h"
#include "ui/items/desc.h"

namespace {

using testsupport::SceneHarness;

// The sheet and the portrait chooser keys set by the fixture all go into this one layout file.
const char *const kPanels = KuiRoleState::kLayoutFile;

// Loose pictures of one grey, alpha included; the sizes given by the callers matter more than the
// look.
std::vector<unsigned char> Png(int w, int h) {
    testsupport::Picture pic;
    pic.width = w;
    pic.height = h;
    pic.rgba.assign(static_cast<size_t>(w) * h * 4, 180);
    return testsupport::EncodePng(pic);
}

// Three equal frames in a chosen colour. Tests tell sprites apart by their size or texture.
testsupport::SprWriter Board(uint16_t w, uint16_t h, std::array<uint8_t, 3> rgb = {90, 90, 90}) {
    return testsupport::SolidFrameSprite(w, h, 0, 0, {{rgb, w, h, 0, 0}, {rgb, w, h, 0, 0}, {rgb, w, h, 0, 0}});
}

// Turns a UTF-8 path into the form used as a pak key: GBK bytes with 'A' to 'Z' lowered. The loop
// has to work on the converted bytes.
std::string GbkKey(const char *pUtf8) {
    std::string s = utf2gbk(pUtf8);
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The records the facade answers with; every call is recorded by the base.
class RoleFacade {
public:
    // Hooks this object into the shell. The lambda keeps the address of the object, so it has to
    // stay where it is and must not outlive the shell.
    explicit RoleFacade(testsupport::FakeCoreShell &shell) : m_Shell(shell) {
        shell.answerGameData = [this](unsigned int uDataId, uintptr_t uParam, intptr_t nParam) {
            return GetGameData(uDataId, uParam, nParam);
        };
    }
    // Unhooks the callback so that the shell is not left calling a destroyed object.
    ~RoleFacade() { m_Shell.answerGameData = nullptr; }
    std::vector<std::string> Named(const std::string &name) const { return m_Shell.Named(name); }
    void ClearCalls() { m_Shell.calls.clear(); }

    // Answers from the public records, which a test may change at any time; the panel sees the
    // change at its next query. Records are copied into the caller's buffer, a null buffer is
    // skipped, and an unknown id answers 0.
    unsigned int GetGameData(unsigned int uDataId, uintptr_t uParam, intptr_t nParam) {
        switch (uDataId) {
        case CORE_DATA_NPC_INFO:
            if (uParam)
                *reinterpret_cast<KUiNpcSummary *>(uParam) = summary;
            return 1;
        case CORE_DATA_RUNTIME_INFO:
            if (uParam)
                *reinterpret_cast<KUiVitals *>(uParam) = vitals;
            return 1;
        case CORE_DATA_ROLE_ATTRIBUTES:
            if (uParam)
                *reinterpret_cast<KUiRoleSheet *>(uParam) = sheet;
            return 0;
        case CORE_DATA_IS_MALE:
            return male ? 1 : 0;
        case CORE_DATA_EQUIPMENT: {
            // Copies at most nParam entries and returns how many were copied, not how many are
            // worn. A null buffer therefore gives 0.
            auto *out = reinterpret_cast<KUiObjAtRegion *>(uParam);
            int n = 0;
            for (const KUiObjAtRegion &e : equipment)
                if (out && n < nParam)
                    out[n++] = e;
            return static_cast<unsigned>(n);
        }
        case CORE_DATA_ITEM_MARK: {
            auto *r = reinterpret_cast<const KUiObjAtContRegion *>(uParam);
            // Notes item and container as one number, item * 100 + container, so that a test can
            // look for the pair; a null record is noted as -1.
            marksAsked.push_back(r ? r->nIndex * 100 + r->nContainer : -1);
            return static_cast<unsigned>(mark);
        }
        default:
            return 0;
        }
    }
    KUiNpcSummary summary = {};
    KUiVitals vitals = {};
    KUiRoleSheet sheet = {};
    bool male = true;
    int mark = 0;
    std::vector<KUiObjAtRegion> equipment;
    std::vector<int> marksAsked;

private:
    testsupport::FakeCoreShell &m_Shell;
};

// Fixture for the character sheet and the portrait chooser. SetUp prepares layout and sprites
// before Build, hooks the item description and saves the item slots it lends out. A test fills the
// facade's records, calls Open, and steps the scene after each change.
class RoleStateTest : public ::testing::Test {
protected:
    // Slots 400 to 403 of the global item table belong to the running test; SetUp saves them and
    // TearDown puts them back.
    enum { FIRST_ITEM = 400 };
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        testsupport::MergeLayouts(h.layout, testsupport::DialogLayouts());
        // Shorthand that writes one key of the sheet's layout; it works only until Build has read
        // the layouts.
        auto set = [&](const std::string &section, const std::string &key, const std::string &value) {
            testsupport::SetLayoutKey(h.layout, kPanels, section, key, value);
        };
        set("RoleState.Root", "Position", "440,110");
        set("RoleState.RoleName", "Position", "150,420");
        set("RoleState.Series", "Position", "150,390");
        set("RoleState.EquipGlobal", "CellSize", "30");
        set("RoleState.EquipGlobal", "CellCurWidth", "1");
        set("RoleState.EquipGlobal", "CellCurHeight", "1");
        set("KuiRoleState.AutoLayout.PointExpr.615.0", "N0", "2");
        set("KuiRoleState.AutoLayout.PointExpr.674.0", "N0", "2");
        set("KuiRoleState.AutoLayout.PointExpr.674.0", "N1", "2");
        set("KuiRoleState.AutoLayout.PointExpr.674.0", "N2", "2");
        set("KuiRoleState.AutoLayout.PointExpr.674.0", "N3", "2");
        // Gives each box a size and an offset of its own, in columns of nine: box 0 is at -180,20
        // and box 10 at 20,42. Distinct places matter because the tap test has to hit the ring's
        // box and no other.
        for (int i = 0; i < KuiRoleState::EQUIP_BOXES; ++i) {
            const std::string box = std::string("RoleState.Equip.") + KuiRoleState::s_EquipBoxSlots[i].pName;
            set(box, "Size", "40,40");
            set(box, "Offset", std::to_string(-180 + 20 * i) + "," + std::to_string(20 + 22 * (i % 9)));
        }
        set("RoleState.PortraitPopup", "Position", "5,5");
        set("Portrait.Root", "Size", "300,400");
        set("Portrait.List", "Size", "280,200");
        set("Portrait.Item", "Size", "60,60");
        for (const char *p : {"ui/male-state.png", "ui/female-state.png"})
            ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(p), Png(400, 500)));
        for (const char *p : {"ui/roleattrib_1.png", "ui/attribute_btn_1.png", "ui/attribute_btn_2.png"})
            ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(p), Png(60, 24)));
        ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file("spr/uigiaodien/hanhtrang.png"), Png(20, 20)));
        // A derived fixture sets the flag before this runs. Leaving out the AddWhole is not enough
        // to make the sprite missing, so its path is put on the omit list as well.
        if (!bNoClose)
            h.pak.AddWhole(GbkKey(KuiRoleState::kCloseSprite), Board(20, 20));
        else // the shared HUD pictures carry the same sprite
            h.omitAssets.insert(utf2gbk(KuiRoleState::kCloseSprite));
        h.pak.AddWhole(GbkKey(KuiRoleState::kToggleSprite), Board(16, 16));
        for (const char *p : {KuiGetString::kInputBar, KuiGetString::kInputOk, KuiGetString::kInputCancel})
            h.pak.AddWhole(GbkKey(p), Board(120, 30));
        // The item sprites differ in size, so a test can tell by the width which one a box shows:
        // 14 is the unknown sprite.
        h.pak.AddWhole("\\spr\\item\\unknown.spr", Board(14, 14));
        h.pak.AddWhole("\\spr\\item\\ring.spr", Board(24, 24, {200, 200, 0}));
        h.pak.AddWhole("\\spr\\item\\sword.spr", Board(26, 60, {200, 0, 0}));
        for (int n = 1; n <= KuiPortrait::PORTRAIT_COUNT; ++n) {
            if (n == 9)
                continue; // one portrait has no picture
            char path[64];
            std::snprintf(path, sizeof path, "\\spr\\uigiaodien\\chandung_%03d.spr", n);
            // The height grows with the number, 47 for portrait 7 and 48 for portrait 8, so each
            // portrait has a picture of its own.
            h.pak.AddWhole(path, Board(40, static_cast<uint16_t>(40 + n)));
        }
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        // Takes the place of the panel that a tap would open and notes item and row as one number:
        // item 401 in row 6 becomes 40106.
        KuiRoleState::s_pOpenItemDesc = [](int nItem, int nRow, const eng::Rect &) {
            Descs().push_back(nItem * 100 + nRow);
        };
        // The list is static and would otherwise still hold the taps of the test before.
        Descs().clear();
        for (int i = 0; i < 4; ++i)
            m_Saved[i] = Item[FIRST_ITEM + i];
    }
    void TearDown() override {
        // The hook is a static of the sheet's class, so it has to be reset or it would stay in
        // force for tests outside this fixture.
        KuiRoleState::s_pOpenItemDesc = nullptr;
        // The tables may be missing when SetUp stopped early, and TearDown runs in that case too.
        if (Item)
            for (int i = 0; i < 4; ++i)
                Item[FIRST_ITEM + i] = m_Saved[i];
        if (Player)
            Player[CLIENT_PLAYER_INDEX].m_cTask.SetSaveVal(KuiRoleState::OUTFIT_TASK, 0);
    }
    // The hook captures nothing and so cannot reach the fixture; it gets at the list through this
    // static function.
    static std::vector<int> &Descs() {
        static std::vector<int> s;
        return s;
    }
    // Item n of the test's range with a picture, genre, enhancement and stack.
    int MakeItem(int i, const char *pImage, int nGenre, int nEnhance, int nStack = 1, int nMaxStack = 1) {
        // i has to be 0 to 3, since only those slots are saved and restored. The fields not set
        // here keep whatever the slot held. The return value is the index in the global table,
        // which is what the records carry.
        KItem &it = Item[FIRST_ITEM + i];
        std::snprintf(it.m_szImageName, sizeof it.m_szImageName, "%s", pImage);
        it.m_wGenre = static_cast<uint16_t>(nGenre);
        it.m_wEnhanceTimes = static_cast<uint16_t>(nEnhance);
        it.m_nStackNum = nStack;
        it.m_nMaxStack = nMaxStack;
        it.m_btWidth = 1;
        it.m_btHeight = 2;
        return FIRST_ITEM + i;
    }
    // Opens the sheet by the scene's own route and runs one frame so that the labels hold their
    // values. Returns null when no sheet is under the tag, which callers have to check.
    KuiRoleState *Open() {
        w->OpenRoleState();
        auto *p = dynamic_cast<KuiRoleState *>(w->childByTag(GW_TAG_ROLE_STATE));
        if (p)
            h.step();
        return p;
    }
    // A missing label gives a text that no expectation uses, so the test fails with a readable
    // message and does not read through null.
    std::string Text(KuiRoleState *p, int n) const {
        eng::Label *l = p->label(n);
        return l ? l->string() : "<none>";
    }
    // Describes a worn item: the equipment place goes into nY, the other coordinates stay 0, and
    // the container is the equipment.
    static KUiObjAtContRegion Equip(int nItem, int nPlace) {
        KUiObjAtContRegion r = {};
        r.nKind = UI_OBJ_ITEM;
        r.nIndex = nItem;
        r.nY = nPlace;
        r.nContainer = ITEM_UI_CONTAINER_EQUIP;
        return r;
    }

    bool bNoClose = false;
    SceneHarness h;
    // Declared after h because it is built from h.shell, and so destroyed first, while the shell
    // it unhooks itself from still exists.
    RoleFacade facade{h.shell};
    GameWorld *w = nullptr;
    KItem m_Saved[4];
};

TEST_F(RoleStateTest, OpensUnderItsTagAndFollowsTheRecords) {
    // Each pair is shown in reverse order of its fields: 5 and the 0 before it give life "5/0", 60
    // and the 100 before it give mana "60/100".
    facade.vitals = {0, 5, 100, 60, 50, 40, 0};
    // Points into the facade's own record, so writing through v later is enough to change what the
    // sheet reads in the next frame.
    int *v = facade.sheet.nValues;
    v[2] = 42;
    v[3] = 3;
    v[13] = 5;
    v[14] = 0;
    v[21] = 40;
    v[33] = 0;
    v[1] = 1234;
    v[29] = 7;
    KuiRoleState *p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_ROLE_STATE));
    EXPECT_EQ(p->zOrder(), GameWorld::HUD_Z);
    // Unlike an NPC dialog, the sheet does not count as modal.
    EXPECT_EQ(w->m_nModalCount, 0);
    // Open already: the same panel.
    w->OpenRoleState();
    EXPECT_EQ(w->childByTag(GW_TAG_ROLE_STATE), p);

    EXPECT_EQ(Text(p, KuiRoleState::LABEL_LIFE), "5/0");
    EXPECT_EQ(Text(p, KuiRoleState::LABEL_MANA), "60/100");
    EXPECT_EQ(Text(p, KuiRoleState::LABEL_LEVEL), "42");
    // The second rate is 0 here, and the first is then shown on both sides of the slash.
    EXPECT_EQ(Text(p, KuiRoleState::LABEL_ATTACK_RATE), "5/5");
    // A rank of 0 means there is none and is shown as a question mark.
    EXPECT_EQ(Text(p, KuiRoleState::LABEL_WORLD_RANK), "?");
    EXPECT_EQ(Text(p, KuiRoleState::LABEL_COLD_RES), "40%");
    EXPECT_EQ(Text(p, KuiRoleState::LABEL_SERIES), "Hệ Hỏa");
    EXPECT_EQ(Text(p, KuiRoleState::LABEL_WEALTH), "Tài phú 1234");
    EXPECT_EQ(Text(p, KuiRoleState::LABEL_PK_VALUE), "Trị PK 7");

    // The cases run in order on one open sheet, and the first depends on the texts already there:
    // rates of 0 and 0 and a series outside the known ones must keep "5/5" and "Hệ Hỏa".
    struct Case {
        int rateA, rateB, coldExcess, series, rank;
        const char *rate, *cold, *seriesText, *rankText;
    } cases[] = {
        {0, 0, 10, 7, 12, "5/5", "40%+10%", "Hệ Hỏa", "12"}, // both rates 0 and series 7 leave the texts
        {8, 9, 0, 1, 0, "8/9", "40%", "Hệ Mộc", "?"},
    };
    for (const Case &c : cases) {
        v[13] = c.rateA;
        v[14] = c.rateB;
        v[22] = c.coldExcess;
        v[3] = c.series;
        v[33] = c.rank;
        h.step();
        EXPECT_EQ(Text(p, KuiRoleState::LABEL_ATTACK_RATE), c.rate);
        // An excess is added behind the base value as "+10%" and left out altogether when it is 0.
        EXPECT_EQ(Text(p, KuiRoleState::LABEL_COLD_RES), c.cold);
        EXPECT_EQ(Text(p, KuiRoleState::LABEL_SERIES), c.seriesText);
        EXPECT_EQ(Text(p, KuiRoleState::LABEL_WORLD_RANK), c.rankText);
    }

    // The appearance toggles follow digits 1..3 of the nine-digit task value: 0 is selected.
    Player[CLIENT_PLAYER_INDEX].m_cTask.SetSaveVal(KuiRoleState::OUTFIT_TASK, 10000000);
    // 10000000 has eight digits and reads as 010000000 with nine. Digits 1 to 3 are then 0, 1 and
    // 0, so mask and coat are selected and the hood is not.
    h.step();
    ASSERT_NE(p->toggle(KuiRoleState::TOGGLE_MASK), nullptr);
    EXPECT_TRUE(p->toggle(KuiRoleState::TOGGLE_MASK)->isSelected());
    EXPECT_FALSE(p->toggle(KuiRoleState::TOGGLE_HOODS)->isSelected());
    EXPECT_TRUE(p->toggle(KuiRoleState::TOGGLE_COAT)->isSelected());
    // Drops the queries of the earlier frames so that only the toggle's own request is compared.
    facade.ClearCalls();
    p->outfitbuttonCallBackFunc(p->toggle(KuiRoleState::TOGGLE_HOODS));
    EXPECT_EQ(facade.Named("OperationRequest"),
              (std::vector<std::string>{"OperationRequest " + std::to_string(CORE_OP_40) + " 0 2"}));

    // The panel closing itself clears the scene's flag.
    p->retain();
    // Closing removes the sheet from the scene, so the retain above is needed while its own
    // handler still runs.
    p->buttonCallBackFunc(nullptr);
    // The flag and the child are checked apart: a flag left set would make the scene believe the
    // sheet is open when it is gone.
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_ROLE_STATE));
    EXPECT_EQ(w->childByTag(GW_TAG_ROLE_STATE), nullptr);
    p->release();
}

TEST_F(RoleStateTest, VietnameseNameAndSeriesFromTcvnBytes) {
    // The record holds the name in the game's single-byte Vietnamese encoding, so the sheet has to
    // turn it into UTF-8 before a label can draw it.
    const std::string name = g_Utf8ToTcvn("Tiêu Dao Khách");
    std::snprintf(facade.summary.Name, sizeof facade.summary.Name, "%s", name.c_str());
    facade.sheet.nValues[3] = 1;
    KuiRoleState *p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Text(p, KuiRoleState::LABEL_NAME), "Tiêu Dao Khách");
    EXPECT_EQ(Text(p, KuiRoleState::LABEL_SERIES), "Hệ Mộc");
    // These three bytes are U+FFFD, the replacement character that appears when bytes are decoded
    // with the wrong encoding.
    EXPECT_EQ(Text(p, KuiRoleState::LABEL_NAME).find("\xEF\xBF\xBD"), std::string::npos);

    // Drawn as a label of the same text, font, size and colour draws it, and not as one without
    // the marks.
    h.step();
    // Each label is paired with its text without marks, which serves as the counter-example below.
    struct Case {
        int label;
        const char *plain;
    } cases[] = {{KuiRoleState::LABEL_NAME, "Tieu Dao Khach"}, {KuiRoleState::LABEL_SERIES, "He Moc"}};
    for (const Case &c : cases) {
        eng::Label *pShown = p->label(c.label);
        const eng::Vec2 a = pShown->convertToWorldSpace(eng::Vec2(0, 0));
        const eng::Size size = pShown->contentSize();
        const int x = static_cast<int>(a.x), y = static_cast<int>(a.y);
        // The size is cut to whole pixels, and the extra one covers the fraction that is lost.
        const int wPx = static_cast<int>(size.width) + 1, hPx = static_cast<int>(size.height) + 1;
        // An empty label would give two blocks of plain background that match whatever the text
        // is.
        ASSERT_GT(wPx, 4);
        // Has to be read before paint is called, because paint hides the label.
        const std::vector<testsupport::Pixel> shown = h.engine.readPixels(x, y, wPx, hPx);
        // Draws the given text in place of the label: same parent, anchor, position, colour and
        // depth, with the label hidden for one frame. It then removes its own label and shows the
        // first again, so that it can be called once more.
        auto paint = [&](const std::string &text) {
            eng::Label *ref = eng::Label::create(text, KuiRoleState::kFont, 14);
            ref->setAnchorPoint(pShown->anchorPoint());
            ref->setPosition(pShown->position());
            ref->setColor(pShown->color());
            pShown->setVisible(false);
            pShown->parent()->addChild(ref, pShown->zOrder());
            h.step();
            std::vector<testsupport::Pixel> px = h.engine.readPixels(x, y, wPx, hPx);
            ref->removeFromParent(true);
            pShown->setVisible(true);
            return px;
        };
        // Blocks of different size never match. A difference of up to 2 per colour channel is let
        // through as drawing noise, and alpha is not compared.
        auto same = [](const std::vector<testsupport::Pixel> &u, const std::vector<testsupport::Pixel> &v) {
            if (u.size() != v.size())
                return false;
            for (size_t i = 0; i < u.size(); ++i)
                if (std::abs(u[i].r - v[i].r) > 2 || std::abs(u[i].g - v[i].g) > 2 || std::abs(u[i].b - v[i].b) > 2)
                    return false;
            return true;
        };
        EXPECT_TRUE(same(shown, paint(pShown->string()))) << c.plain;
        // Shows that the comparison can fail at all: if the marks were lost in drawing, the plain
        // text would match too.
        EXPECT_FALSE(same(shown, paint(c.plain))) << c.plain;
    }
}

TEST_F(RoleStateTest, EquipmentBoxesTheirTextsTintsAndTaps) {
    // Three items of genre 0 with enhancements 10, 7 and 3, and one of genre 1 with 5 of at most
    // 10 in its stack. Two of the pictures do not exist, which brings the fallbacks into play.
    const int nSword = MakeItem(0, "\\spr\\item\\sword.spr", 0, 10);
    const int nRing = MakeItem(1, "\\spr\\item\\ring.spr", 0, 7);
    const int nCap = MakeItem(2, "\\spr\\item\\missing.spr", 0, 3);
    const int nPotion = MakeItem(3, "\\spr\\elsewhere\\none.spr", 1, 0, 5, 10);
    // The second argument is the equipment place: 1 is the weapon, 6 the first ring, 0 the cap and
    // 17 the book.
    facade.equipment = {Equip(nSword, 1), Equip(nRing, 6), Equip(nCap, 0), Equip(nPotion, 17)};
    KuiRoleState *p = Open();
    ASSERT_NE(p, nullptr);
    eng::Sprite *root = p->root();
    // Genre 0 shows its enhancement with a plus sign and a colour by height, while the stacked
    // item shows its count of 5.
    struct Case {
        const char *box;
        int item;
        const char *stack;
        eng::Color3B colour;
    } cases[] = {{"Weapon", nSword, "+10", eng::Color3B(255, 255, 0)},
                 {"Ring1", nRing, "+7", eng::Color3B(156, 32, 239)},
                 {"Cap", nCap, "+3", eng::Color3B(255, 255, 255)},
                 {"Book", nPotion, "5", eng::Color3B(255, 255, 255)}};
    for (const Case &c : cases) {
        // Each box makes up to four children of the root, all named after the box: the picture,
        // and the same name with _stack, _border and _color.
        auto *pStack = dynamic_cast<eng::Label *>(root->childByName(std::string(c.box) + "_stack"));
        ASSERT_NE(pStack, nullptr) << c.box;
        EXPECT_EQ(pStack->string(), c.stack) << c.box;
        EXPECT_EQ(pStack->color().r, c.colour.r) << c.box;
        EXPECT_EQ(pStack->color().g, c.colour.g) << c.box;
        EXPECT_NE(root->childByName(c.box), nullptr);
        EXPECT_NE(root->childByName(std::string(c.box) + "_border"), nullptr);
    }
    // Fallbacks: the item folder's picture, else the unknown sprite.
    auto *pCap = dynamic_cast<eng::Sprite *>(root->childByName("Cap"));
    // The cap's path lies in the item folder, so it falls back to the loose picture. The cache
    // hands out one texture per path, which makes comparing pointers enough.
    EXPECT_EQ(pCap->texture(), eng::TextureCache::instance().addImage("spr/uigiaodien/hanhtrang.png"));
    auto *pBook = dynamic_cast<eng::Sprite *>(root->childByName("Book"));
    // The book's path lies outside the item folder and ends at the unknown sprite, known by its
    // width of 14.
    EXPECT_FLOAT_EQ(pBook->texture()->contentSize().width, 14);

    // Item marks: 0 usable, 1 unusable, anything else leaves the tint.
    eng::Node *pTint = root->childByName("Weapon_color");
    ASSERT_NE(pTint, nullptr);
    // The order matters: 2 comes after 0, so the expected colour is the one that mark 0 left
    // behind.
    const struct {
        int mark;
        eng::Color3B want;
    } marks[] = {{1, {128, 0, 0}}, {0, {0, 93, 57}}, {2, {0, 93, 57}}};
    for (const auto &m : marks) {
        facade.mark = m.mark;
        h.step();
        EXPECT_EQ(pTint->color().r, m.want.r) << m.mark;
        EXPECT_EQ(pTint->color().g, m.want.g) << m.mark;
    }
    // The sheet has to ask with the equipment container; the item index alone would not tell where
    // the item is.
    EXPECT_NE(std::find(facade.marksAsked.begin(), facade.marksAsked.end(), nSword * 100 + ITEM_UI_CONTAINER_EQUIP),
              facade.marksAsked.end());

    // A tap on the ring: it turns yellow, the others white, and one description opens.
    eng::Node *pRingTint = root->childByName("Ring1_color");
    ASSERT_NE(pRingTint, nullptr);
    const eng::Vec2 centre = pRingTint->convertToWorldSpace(
        eng::Vec2(pRingTint->contentSize().width / 2, pRingTint->contentSize().height / 2));
    eng::Touch touch;
    // A touch is set in pixels counted from the top and read back counted from the bottom. The
    // check that follows makes sure the two flips cancel out.
    touch.setPixels(1, centre.x, static_cast<float>(SceneHarness::kHeight) - centre.y);
    ASSERT_FLOAT_EQ(touch.location().y, centre.y);
    EXPECT_TRUE(p->ccTouchBegan(&touch, nullptr));
    // The ring is item 401 in place 6, noted as 40106; exactly one entry means that no
    // neighbouring box took the tap as well.
    EXPECT_EQ(Descs(), (std::vector<int>{nRing * 100 + 6}));
    // Yellow has no blue part and white has it in full, so the blue value alone tells the tapped
    // box from the others.
    EXPECT_EQ(root->childByName("Ring1")->color().b, 0);
    EXPECT_EQ(root->childByName("Weapon")->color().b, 255);
    // The scene's own route: the tap opens the worn item's description panel.
    GameWorld::RegisterRoleStateDesc(true);
    // Registering the scene's route replaced the fixture's hook, so this tap opens a real panel
    // and the list of noted taps must stay at one entry.
    EXPECT_TRUE(p->ccTouchBegan(&touch, nullptr));
    auto *pDesc = dynamic_cast<KuiDesc *>(w->childByTag(GW_TAG_DESC));
    ASSERT_NE(pDesc, nullptr);
    EXPECT_EQ(pDesc->object().nIndex, nRing);
    EXPECT_EQ(pDesc->object().nX, 6);
    EXPECT_EQ(pDesc->object().nContainer, KuiRoleState::CONTAINER_EQUIPMENT);
    EXPECT_EQ(pDesc->container(), KuiRoleState::DESC_SOURCE_WORN);
    EXPECT_EQ(Descs().size(), 1u);
    // The worn items' border is the item windows' running light.
    EXPECT_NE(dynamic_cast<BorderLight *>(root->childByName("Ring1_border")), nullptr);

    // Through the scene's item notice: the weapon taken off, then worn again.
    KUiObjAtContRegion off = Equip(nSword, 1);
    // A last argument of 0 takes the item off and 1 puts it on. The record names both the item and
    // its place.
    w->UpdateItem(&off, 0);
    // The four nodes of a box have to go together, or an empty box would keep a border or a
    // number.
    for (const char *k : {"Weapon", "Weapon_color", "Weapon_border", "Weapon_stack"})
        EXPECT_EQ(root->childByName(k), nullptr) << k;
    // An item index of 0 stands for an empty place.
    EXPECT_EQ(p->equippedItem(1), 0);
    w->UpdateItem(&off, 1);
    eng::Node *pWeapon = root->childByName("Weapon");
    ASSERT_NE(pWeapon, nullptr);
    // Worn into a box whose picture is there: only texture and place change.
    eng::Node *pBorder = root->childByName("Weapon_border");
    w->UpdateItem(&off, 1);
    // The same pointers as before show that the nodes were kept and not removed and built again.
    EXPECT_EQ(root->childByName("Weapon"), pWeapon);
    EXPECT_EQ(root->childByName("Weapon_border"), pBorder);
}

TEST_F(RoleStateTest, AttributePointsThroughTheNumberInput) {
    facade.sheet.nValues[4] = 9;
    KuiRoleState *p = Open();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->attributeButtons(), nullptr);
    // Returns the input found under the tag after the press, which may be one that an earlier
    // press opened.
    auto press = [&](int nTag) {
        p->oktouchPropEvent(p->attributeButtons()->widgetByTag(nTag), eng::TouchEventType::Ended);
        return dynamic_cast<KuiGetString *>(p->childByTag(KuiRoleState::TAG_NUMBER_INPUT));
    };
    // Confirming sends the attribute and the number typed; a typed 0 is sent as well, and
    // cancelling sends nothing.
    struct Case {
        int tag;
        const char *typed;
        bool confirm;
        std::vector<std::string> sent;
    } cases[] = {
        {KuiRoleState::ATTRIB_STRENGTH, "3", true, {"OperationRequest 9 0 3"}},
        {KuiRoleState::ATTRIB_VITALITY, "4", false, {}},
        {KuiRoleState::ATTRIB_ENERGY, "0", true, {"OperationRequest 9 3 0"}},
    };
    for (const Case &c : cases) {
        facade.ClearCalls();
        KuiGetString *pInput = press(c.tag);
        ASSERT_NE(pInput, nullptr) << c.tag;
        EXPECT_TRUE(p->isNumberInputOpen());
        // A second button while the input is open opens nothing.
        press(KuiRoleState::ATTRIB_DEXTERITY);
        EXPECT_EQ(p->childByTag(KuiRoleState::TAG_NUMBER_INPUT), pInput);
        pInput->editBox()->setText(c.typed);
        // Both ways of closing remove the input from the sheet, so the reference keeps it alive
        // until its handler is done.
        pInput->retain();
        if (c.confirm)
            pInput->confirmCallBackFunc(nullptr);
        else
            pInput->cancelCallBackFunc(nullptr);
        pInput->release();
        std::vector<std::string> sent;
        // The sheet's other requests also end up in the record. Only those with this operation
        // count, and the space after the number keeps longer ids out.
        for (const std::string &call : facade.Named("OperationRequest"))
            if (call.rfind("OperationRequest " + std::to_string(CORE_OP_ADD_BASE_ATTRIBUTE) + " ", 0) == 0)
                sent.push_back(call);
        EXPECT_EQ(sent, c.sent) << c.tag;
        // The flag has to be cleared on confirm and on cancel alike, or the next case could not
        // open an input.
        EXPECT_FALSE(p->isNumberInputOpen());
        EXPECT_EQ(p->childByTag(KuiRoleState::TAG_NUMBER_INPUT), nullptr);
    }
}

TEST_F(RoleStateTest, PortraitButtonFollowsTheNumberAndOpensTheChooser) {
    // Entry 0 of the sheet's values is the portrait number.
    facade.sheet.nValues[0] = 7;
    KuiRoleState *p = Open();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->faceButton(), nullptr);
    EXPECT_EQ(p->shownPortrait(), 7);
    // The address of the image is kept to find out later whether a new one was made.
    eng::Node *pImage = p->faceButton()->normalImage();
    h.step(3);
    EXPECT_EQ(p->faceButton()->normalImage(), pImage); // unchanged number: no new image
    facade.sheet.nValues[0] = 8;
    h.step();
    EXPECT_NE(p->faceButton()->normalImage(), pImage);
    EXPECT_EQ(p->shownPortrait(), 8);
    // A number without a picture keeps the last image.
    pImage = p->faceButton()->normalImage();
    // 99 lies beyond the portraits that were packed, so no picture can be loaded for it.
    facade.sheet.nValues[0] = 99;
    h.step();
    EXPECT_EQ(p->faceButton()->normalImage(), pImage);

    facade.male = false;
    p->roleFaceCallBackFunc(p->faceButton());
    auto *pChooser = dynamic_cast<KuiPortrait *>(p->childByTag(KuiRoleState::TAG_PORTRAIT_PANEL));
    ASSERT_NE(pChooser, nullptr);
    EXPECT_TRUE(p->isSubPanelOpen());
    // A second press while the chooser is open must leave the first in place and not stack another
    // on top.
    p->roleFaceCallBackFunc(p->faceButton());
    EXPECT_EQ(p->childByTag(KuiRoleState::TAG_PORTRAIT_PANEL), pChooser);
    pChooser->retain();
    // The chooser tells the sheet that it has closed, which clears the flag; without that the face
    // button would stay dead. The retain above covers the removal.
    pChooser->closePopLayer(nullptr);
    EXPECT_FALSE(p->isSubPanelOpen());
    pChooser->release();
}

TEST_F(RoleStateTest, PortraitChooserOffersBySexAndSendsThePick) {
    // Each portrait from 1 to 35 belongs to one of the two lists, apart from 9, whose picture the
    // fixture leaves out.
    struct Case {
        bool male;
        std::vector<int> offered;
    } cases[] = {
        {true,
         {1, 2, 7, 8, 10, 11, 12, 13, 14, 16, 17, 21, 22, 23, 24, 25, 26, 29, 32, 33, 34, 35}}, // 9 has no picture
        {false, {3, 4, 5, 6, 15, 18, 19, 20, 27, 28, 30, 31}},
    };
    for (const Case &c : cases) {
        KuiPortrait *pChooser = KuiPortrait::create(c.male, nullptr, nullptr);
        ASSERT_NE(pChooser, nullptr);
        w->addChild(pChooser, GameWorld::HUD_Z);
        h.step();
        std::vector<int> offered;
        // The button's tag is the portrait number less one, so 1 is added back. Items without such
        // a button are passed over.
        for (eng::Widget *item : pChooser->list()->items())
            if (eng::Node *b = item->childByName(KuiPortrait::kItemName))
                offered.push_back(b->tag() + 1);
        EXPECT_EQ(offered, c.offered) << c.male;
        // The list opens at the far end of its scroll range, not at offset 0.
        EXPECT_FLOAT_EQ(pChooser->list()->scrollOffset(), pChooser->list()->maxScroll());
        // Taken away before the next case so that two choosers never stand in the scene together.
        pChooser->removeFromParent(true);
    }
    // A female character's first portrait is number 3; the pick closes the chooser.
    KuiPortrait *pChooser = KuiPortrait::create(false, nullptr, nullptr);
    ASSERT_NE(pChooser, nullptr);
    w->addChild(pChooser, GameWorld::HUD_Z);
    pChooser->retain();
    h.step();
    // A tap on the first item, through the list's own touch handling.
    eng::Widget *pFirst = pChooser->list()->itemAt(0);
    ASSERT_NE(pFirst, nullptr);
    const eng::Vec2 at =
        pFirst->convertToWorldSpace(eng::Vec2(pFirst->contentSize().width / 2, pFirst->contentSize().height / 2));
    facade.ClearCalls();
    // Down and up at one point make a tap; any distance between them could be taken for scrolling.
    pChooser->list()->interceptBegan(at);
    pChooser->list()->interceptEnded(at);
    // The request carries the portrait number itself, 3, and not the tag of 2 or the place in the
    // list.
    EXPECT_EQ(facade.Named("OperationRequest"),
              (std::vector<std::string>{"OperationRequest " + std::to_string(CORE_OP_SELECT_PORTRAIT) + " 3 0"}));
    // The pick removes the chooser without a further call. Reading its parent is possible only
    // because of the retain above.
    EXPECT_EQ(pChooser->parent(), nullptr);
    pChooser->release();
}

// The same fixture with the close button's sprite missing, which stops the sheet from building its
// contents.
class RoleStateNoCloseTest : public RoleStateTest {
protected:
    void SetUp() override {
        // Has to be set before the base SetUp, which decides there whether to pack the sprite or
        // omit it.
        bNoClose = true;
        RoleStateTest::SetUp();
    }
};

TEST_F(RoleStateNoCloseTest, WithoutTheCloseSpriteOnlyTheBackgroundAndNoCrash) {
    // An item is worn on purpose: the update then has something it would draw into boxes that were
    // never built.
    facade.equipment = {Equip(MakeItem(0, "\\spr\\item\\sword.spr", 0, 1), 1)};
    KuiRoleState *p = Open();
    ASSERT_NE(p, nullptr);
    // The root exists but stays empty; the contents are left out as a whole and not piece by
    // piece.
    EXPECT_EQ(p->root()->childCount(), 0u);
    for (int n = 0; n < KuiRoleState::LABEL_COUNT; ++n)
        EXPECT_EQ(p->label(n), nullptr);
    // Runs the sheet's updates many times over while all of its labels are null.
    h.step(100);
    // The main scene's close-all still takes it away.
    w->NotifyToCloseIfVisible();
    // With no close button, this is the route by which the player gets rid of the sheet, so both
    // the node and the flag have to go.
    EXPECT_EQ(w->childByTag(GW_TAG_ROLE_STATE), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_ROLE_STATE));
}

} // namespace
