/*
 * Builds the automatic play panel on a fake core shell and game world, raises the events that a
 * player's touches and typing would raise, and checks the widgets against the settings held in
 * g_PlayerAIBrain. A fixture writes sprites, layouts and pictures to disk, starts the UI and
 * points the globals at its fakes; the panel comes last, because it reads all of these. Most tests
 * load an ini text into the panel before using it. Settings, Player, Npc and the skill tables are
 * global, so values changed in them outlast the panel, and several tests put them back at their
 * end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autoplay/auto_play_panel.h"
#include "autoplay/auto_settings.h"
#include "autoplay/player_ai_brain.h"
#include "base/code_page.h"
#include "base/image_store.h"
#include "base/ini_file.h"
#include "core/npc/npc.h"
#include "core/npc/skill_manager.h"
#include "core/player/player.h"
#include "core/world/core_init.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/button.h"
#include "platform/engine/check_box.h"
#include "platform/engine/label.h"
#include "platform/engine/list_view.h"
#include "platform/engine/layout.h"
#include "platform/engine/widget_layer.h"
#include "support/auto_play_layouts.h"
#include "support/core_fakes.h"
#include "support/core_pools.h"
#include "support/core_shell_fake.h"
#include "support/game_test.h"
#include "support/map_writer.h"
#include "support/message_box_recorder.h"
#include "support/picture_writers.h"
#include "support/spr_writer.h"
#include "support/skill_table_writer.h"
#include "support/sprite_pak.h"
#include "ui/base/game_globals.h"
#include "ui/base/get_string.h"
#include "ui/base/popup_menu.h"
#include "ui/character/sort_skill.h"
#include "ui/base/ui_base.h"

namespace {

// Stands in for the window that opened the panel: the count shows whether closing called back. It
// derives from eng::Ref so that its member can be cast to a KuiCallback.
struct Owner : eng::Ref {
    int calls = 0;
    void onClosed(eng::Node *) { ++calls; }
};

testsupport::SprWriter CheckBoxSprite() {
    testsupport::SprWriter s;
    s.width = 24;
    s.height = 24;
    s.palette = {{200, 200, 200}, {0, 200, 0}};
    // 24 x 24 = 576 pixels of the first palette entry, grey, and below the same number of the
    // second, green. One sprite thus serves as both looks of a check box.
    s.AddFrame(24, 24, 0, 0, std::vector<testsupport::SprPixel>(576, {0, 255}));
    s.AddFrame(24, 24, 0, 0, std::vector<testsupport::SprPixel>(576, {1, 255}));
    return s;
}


// The panel's fixture layout.
const testsupport::LayoutTable &PanelLayout() {
    return testsupport::AutoPlayPanelLayouts();
}

// Everything a panel needs to be created. The fakes are members, so each test gets fresh ones, and
// they live until after TearDown has taken the global pointers away.
class AutoPlayPanelTest : public testsupport::GameTest {
public:
    coretest::Pools pools;
    testsupport::SpritePak pak;
    testsupport::FakeCoreShell shell;
    testsupport::FakeGameWorld world;
    testsupport::MessageBoxRecorder boxes;
    Owner owner;
    eng::Scene *scene = nullptr;
    // Read by SetUp, so a derived fixture has to change it before calling the base version.
    bool withSprite = true;

    void SetUp() override {
        GameTest::SetUp();
        if (withSprite) {
            // The sprite name is converted to GBK, put into lower case and stripped of its first
            // character; the result is the name under which it is stored in the pak.
            std::string path = utf2gbk(KuiAutoPlay::kCheckBoxSprite);
            for (char &c : path)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            pak.AddWhole(path.substr(1), CheckBoxSprite());
            // The value pad's bar and buttons.
            for (const char *q : {KuiGetString::kInputBar, KuiGetString::kInputOk, KuiGetString::kInputCancel}) {
                std::string b = utf2gbk(q);
                for (char &c : b)
                    if (c >= 'A' && c <= 'Z')
                        c = static_cast<char>(c - 'A' + 'a');
                pak.AddWhole(b.substr(1), CheckBoxSprite());
            }
            // The pak is opened with its own folder as the data root. Then the root moves to the
            // test folder, where the layouts and pictures below are written and where the UI looks
            // for them.
            testsupport::UseDataRoot(pak.dir().path());
            ASSERT_TRUE(pak.Open());
            testsupport::UseDataRoot(dir.path());
        }
        m_ImageStore.Init();
        ASSERT_TRUE(WriteLayouts(PanelLayout()));
        for (const char *f : {"ui/btn_sel_1.png", "ui/btn_sel_2.png", "ui/btn_sel.png", "ui/textbg_1.png",
                              "ui/textbg_2.png", "ui/editbg.png"})
            ASSERT_TRUE(testsupport::WriteFile(dir.file(f), testsupport::EncodePng(Solid(80, 26))));
        // Comes after the files, as starting the UI may read them, and before the globals are set
        // and a scene runs for the panel to be added to.
        ASSERT_TRUE(g_UiBase.Init());
        g_pCoreShell = &shell;
        g_pGameWorld = &world;
        g_PlayerAIBrain.Init(CLIENT_PLAYER_INDEX);
        scene = eng::Scene::create();
        h.director().runWithScene(scene);
        h.step();
    }
    // Undone before the base class shuts the engine down: the brain is detached from the player,
    // and the two globals stop pointing at members of this fixture.
    void TearDown() override {
        g_PlayerAIBrain.Init(-1);
        g_pCoreShell = nullptr;
        g_pGameWorld = nullptr;
        m_ImageStore.Init();
        GameTest::TearDown();
    }
    static testsupport::Picture Solid(int w, int hgt) {
        testsupport::Picture p;
        p.width = w;
        p.height = hgt;
        // Four bytes per pixel, grey and opaque: 80 x 26 pixels make 8320 bytes.
        for (int i = 0; i < w * hgt; ++i)
            p.rgba.insert(p.rgba.end(), {90, 90, 90, 255});
        return p;
    }
    KuiAutoPlay *Open() {
        KuiAutoPlay *p = KuiAutoPlay::create(&owner, KuiCallback(&Owner::onClosed));
        // Only expected, not asserted, because the function returns a value. A failed creation
        // comes back as null, and the tests assert on it themselves.
        EXPECT_NE(p, nullptr);
        if (p) {
            scene->addChild(p, 7, 31);
            h.step();
        }
        return p;
    }
    // An empty ini text is loaded as well, and then the panel shows the default values; that is
    // how the tests without a text get a known state.
    KuiAutoPlay *OpenLoaded(const std::string &ini = "") {
        KuiAutoPlay *p = Open();
        KIniFile file;
        file.LoadFromBuffer(ini.data(), ini.size());
        p->LoadPrivateSetting(&file);
        return p;
    }
    // Tags are looked up in separate places: check boxes, lists and buttons of the pages here,
    // edit boxes through GetChildByMyTag, tabs and the two bottom buttons in the top group. One
    // number may occur in more than one of them. A wrong type or tag gives null.
    static eng::CheckBox *Box(KuiAutoPlay *p, int tag) { return dynamic_cast<eng::CheckBox *>(p->GetWidgetByMyTag(tag)); }
    static eng::EditBox *Edit(KuiAutoPlay *p, int tag) { return dynamic_cast<eng::EditBox *>(p->GetChildByMyTag(tag)); }
    static eng::Button *Button(KuiAutoPlay *p, int tag) {
        return dynamic_cast<eng::Button *>(p->topGroup()->widgetByTag(tag));
    }
    // The box changed by the player: its new state, then its event.
    static void Tick(KuiAutoPlay *p, int tag) {
        // Setting the state does not tell the panel, so the event is raised by hand afterwards,
        // with the new state already in place as the handler expects.
        eng::CheckBox *b = Box(p, tag);
        ASSERT_NE(b, nullptr) << tag;
        const bool bOn = !b->isSelected();
        b->setSelected(bOn);
        p->checkBoxStateEvent(b, bOn ? eng::CheckBoxEventType::Selected : eng::CheckBoxEventType::Unselected);
    }
    static void Type(KuiAutoPlay *p, int tag, const std::string &text) {
        eng::EditBox *e = Edit(p, tag);
        ASSERT_NE(e, nullptr) << tag;
        e->setText("");
        // Editing is left open on return. The panel clamps and stores the value when editing ends,
        // so a test either ends it or checks that the panel does.
        e->beginEditing();
        testsupport::EngineHarness::typeText(text);
    }
    int Sounds() const {
        int n = 0;
        // Compares whole recorded lines, so a sound request with other arguments is not counted.
        for (const auto &c : shell.calls)
            n += c == "OperationRequest " + std::to_string(CORE_OP_PLAY_SOUND) + " 0 0";
        return n;
    }
    KAutoPlaySettings &Set() { return g_PlayerAIBrain.m_Set; }
};

// Looks at the panel before any settings are loaded: background, tabs, chest code box and the
// widgets behind the tags.
TEST_F(AutoPlayPanelTest, Construction) {
    KuiAutoPlay *p = Open();
    ASSERT_NE(p, nullptr);
    eng::ColorLayer *bg = p->background();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->color().r, 112);
    EXPECT_EQ(bg->color().g, 128);
    EXPECT_EQ(bg->color().b, 144);
    EXPECT_EQ(bg->opacity(), 150);
    EXPECT_EQ(bg->position().x, 0);
    EXPECT_EQ(bg->contentSize().width, 1280);
    EXPECT_EQ(bg->contentSize().height, 720);
    const char *titles[] = {"Cơ bản", "Chiến đấu", "Nhặt đồ", "Khác", "Kịch bản"};
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(Button(p, i), nullptr) << i;
        EXPECT_EQ(Button(p, i)->titleText(), titles[i]);
        // Page 0 is the one shown at first; the others exist but are hidden.
        EXPECT_EQ(p->pageGroup(i)->isVisible(), i == 0) << i;
        EXPECT_EQ(p->pageGroup(i)->parent(), bg);
    }
    EXPECT_EQ(Button(p, 100)->titleText(), "Đóng lại");
    EXPECT_EQ(Button(p, 101)->titleText(), "Mặc định");
    ASSERT_NE(p->chestCodeEdit(), nullptr);
    EXPECT_EQ(p->chestCodeEdit()->parent(), bg);
    EXPECT_EQ(p->chestCodeEdit()->maxLength(), 16);
    EXPECT_EQ(p->chestCodeEdit()->inputFlag(), eng::kEditBoxFlagPassword);
    EXPECT_EQ(p->chestCodeEdit()->contentSize().width, 160);
    // Look-ups.
    for (int tag : {1, 15, 35, 121, 211, 217, 314, 401, 420, 425, 0, 36, 100, 122, 200, 218, 300, 315, 400, 426}) {
        // These tags lie in the gaps between and around the ranges checked below, such as 15
        // between 14 and 16. 100 is in use, but as a button of the top group, which these two
        // look-ups do not search.
        EXPECT_EQ(p->GetWidgetByMyTag(tag), nullptr) << tag;
        EXPECT_EQ(p->GetChildByMyTag(tag), nullptr) << tag;
    }
    EXPECT_NE(Box(p, 2), nullptr);
    EXPECT_NE(Edit(p, 120), nullptr);
    for (int tag : {215, 313, 424})
        EXPECT_NE(dynamic_cast<eng::ListView *>(p->GetWidgetByMyTag(tag)), nullptr) << tag;
    // Every tag of the five tables gives a widget or an edit box.
    const std::vector<std::pair<int, int>> built = {{2, 14}, {16, 34}, {101, 120}, {201, 210}, {212, 216},
                                                    {301, 313}, {402, 419}, {421, 424}};
    // Both ends of a range are included. An edit box is not found by the widget look-up, hence the
    // second try.
    for (const auto &r : built)
        for (int tag = r.first; tag <= r.second; ++tag)
            EXPECT_TRUE(p->GetWidgetByMyTag(tag) || Edit(p, tag)) << tag;
}

TEST_F(AutoPlayPanelTest, EditBoxes) {
    KuiAutoPlay *p = Open();
    ASSERT_NE(p, nullptr);
    // Length, kind of input, hint and size for a sample of the boxes. 213 is the one here that
    // accepts text other than numbers, and 13 is two units lower than the rest.
    struct Case {
        int tag, max;
        eng::EditBoxInputMode mode;
        const char *holder;
        float w, hgt;
    } cases[] = {
        {3, 6, eng::EditBoxInputMode::Numeric, "%", 50, 26},   {13, 6, eng::EditBoxInputMode::Numeric, "", 50, 24},
        {29, 6, eng::EditBoxInputMode::Numeric, "", 50, 26},   {33, 2, eng::EditBoxInputMode::Numeric, "", 50, 26},
        {118, 3, eng::EditBoxInputMode::Numeric, "%", 50, 26}, {213, 16, eng::EditBoxInputMode::Any, "", 120, 26},
        {4, 6, eng::EditBoxInputMode::Numeric, "ms", 50, 26},
    };
    for (const Case &c : cases) {
        eng::EditBox *e = Edit(p, c.tag);
        ASSERT_NE(e, nullptr) << c.tag;
        EXPECT_EQ(e->maxLength(), c.max) << c.tag;
        EXPECT_EQ(e->inputMode(), c.mode) << c.tag;
        EXPECT_EQ(e->placeHolder(), c.holder) << c.tag;
        EXPECT_EQ(e->contentSize().width, c.w) << c.tag;
        EXPECT_EQ(e->contentSize().height, c.hgt) << c.tag;
    }
    Type(p, 213, std::string(20, '7'));
    // Of the 20 digits typed, those beyond the limit of 16 are dropped while typing.
    EXPECT_EQ(Edit(p, 213)->text(), std::string(16, '7'));
    Edit(p, 213)->endEditing();
}

TEST_F(AutoPlayPanelTest, WithoutAMainSceneThereIsNoPanelAndNoBox) {
    // With no game world the creation is refused before anything is built, and quietly; a missing
    // sprite, below, does bring up a message.
    g_pGameWorld = nullptr;
    EXPECT_EQ(KuiAutoPlay::create(&owner, KuiCallback(&Owner::onClosed)), nullptr);
    EXPECT_TRUE(boxes.boxes().empty());
}

// The same fixture with neither a check box sprite nor a pak opened.
class AutoPlayPanelNoSpriteTest : public AutoPlayPanelTest {
public:
    void SetUp() override {
        withSprite = false;
        AutoPlayPanelTest::SetUp();
    }
};

TEST_F(AutoPlayPanelNoSpriteTest, WithoutTheCheckBoxSpriteTheBuildFails) {
    const int before = Set().m_nFightRadius;
    EXPECT_EQ(KuiAutoPlay::create(&owner, KuiCallback(&Owner::onClosed)), nullptr);
    // Exactly one message, even though the panel has many check boxes.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].title, "Auto");
    EXPECT_EQ(boxes.boxes()[0].text,
              "Khong the khoi tao giao dien Auto. Hay kiem tra tai nguyen game; thiet lap cu duoc giu nguyen.");
    // The failed build has to leave the settings untouched, as its message says.
    EXPECT_EQ(Set().m_nFightRadius, before);
}

TEST_F(AutoPlayPanelTest, ShowAndHide) {
    KuiAutoPlay *p = Open();
    ASSERT_NE(p, nullptr);
    // The argument true shows the panel and false hides it. Showing it a second time plays the
    // sound again but does not move it.
    p->_removeDelegate(true);
    p->_removeDelegate(true);
    EXPECT_EQ(Sounds(), 2);
    EXPECT_EQ(p->background()->position().x, 0);
    EXPECT_TRUE(p->isShown());
    eng::Touch inside;
    inside.setPixels(0, 20, 20); // frame pixels of the small test frame
    EXPECT_TRUE(p->ccTouchBegan(&inside, nullptr));
    p->_removeDelegate(false);
    EXPECT_FALSE(p->isShown());
    // Hidden means moved away by 2 x 1280 across and 720 up, not removed; the same touch is
    // therefore refused below.
    EXPECT_EQ(p->background()->position().x, 2560);
    EXPECT_EQ(p->background()->position().y, 720);
    EXPECT_FALSE(p->ccTouchBegan(&inside, nullptr)); // the background is off screen
}

// Follows one press on a tab through its stages: yellow while touched, white again when the finger
// moves, and the page changes only when the touch ends.
TEST_F(AutoPlayPanelTest, Tabs) {
    KuiAutoPlay *p = OpenLoaded();
    ASSERT_NE(p, nullptr);
    eng::Button *tab = Button(p, 2);
    p->touchOtherBtnEvent(tab, eng::TouchEventType::Began);
    // With red left unchecked, green 255 and blue 0 mark the highlighted title; blue 255 marks the
    // plain one.
    EXPECT_EQ(tab->titleRenderer()->color().g, 255);
    EXPECT_EQ(tab->titleRenderer()->color().b, 0);
    p->touchOtherBtnEvent(tab, eng::TouchEventType::Moved);
    EXPECT_EQ(tab->titleRenderer()->color().b, 255);
    eng::Widget *list = p->GetWidgetByMyTag(215);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->position().x, 1280.0f / 2); // waiting off its page
    p->touchOtherBtnEvent(tab, eng::TouchEventType::Ended);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p->pageGroup(i)->isVisible(), i == 2) << i;
        // Visibility and touch change together, so that a hidden page cannot take a touch meant
        // for the one shown.
        EXPECT_EQ(p->pageGroup(i)->isTouchEnabled(), i == 2) << i;
    }
    EXPECT_EQ(tab->titleRenderer()->color().b, 0); // yellow: the page shown
    EXPECT_EQ(Button(p, 0)->titleRenderer()->color().b, 255);
    EXPECT_EQ(list->position().x, 1280.0f / 2); // back at its place
    EXPECT_EQ(p->currentPage(), 2);
    // The widgets follow their page: 201 belongs to the page now shown, 2 to the one just left.
    EXPECT_TRUE(Box(p, 201)->isTouchEnabled());
    EXPECT_FALSE(Box(p, 2)->isTouchEnabled());
}

TEST_F(AutoPlayPanelTest, ARefusedSaveKeepsThePanelOpen) {
    KuiAutoPlay *p = OpenLoaded();
    ASSERT_NE(p, nullptr);
    p->_removeDelegate(true);
    p->setVisible(true);
    // No account or ready world is set up here, unlike in the closing test further down. The owner
    // is called only after a save that worked.
    p->touchOtherBtnEvent(Button(p, 100), eng::TouchEventType::Ended);
    EXPECT_TRUE(p->isVisible()); // no character folder: the save fails
    EXPECT_TRUE(p->isShown());
    EXPECT_EQ(owner.calls, 0);
}

TEST_F(AutoPlayPanelTest, LiveEdits) {
    KuiAutoPlay *p = OpenLoaded();
    ASSERT_NE(p, nullptr);
    // 500 is below the lowest value allowed, so ending the edit raises it to 1000 in the box and
    // in the settings alike.
    Type(p, 4, "500");
    Edit(p, 4)->endEditing();
    EXPECT_EQ(Edit(p, 4)->text(), "1000");
    EXPECT_EQ(Set().m_nLifePotionInterval, 1000);
    // The exclusive pair 301 / 302.
    Tick(p, 301);
    EXPECT_TRUE(Box(p, 301)->isSelected());
    // Ticking one of the pair unticks the other, but the last one can be unticked too: at most one
    // is on, possibly none.
    Tick(p, 302);
    EXPECT_FALSE(Box(p, 301)->isSelected());
    EXPECT_TRUE(Box(p, 302)->isSelected());
    Tick(p, 302);
    EXPECT_FALSE(Box(p, 301)->isSelected());
    EXPECT_FALSE(Box(p, 302)->isSelected());
    Tick(p, 14);
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_cAI.m_btTownStep, 1);
    EXPECT_TRUE(Box(p, 412)->isSelected()); // chest page 1 is a source by default
    Tick(p, 412);
    // The sources are kept as decimal digits of one number, 2 for on and 1 for off. Digit 1
    // belongs to box 411 and digit 2 to box 412.
    EXPECT_EQ(ZEF_StringGetValue(1, Set().m_nQuestItemSources, 2), 1);
    Tick(p, 412);
    EXPECT_EQ(ZEF_StringGetValue(1, Set().m_nQuestItemSources, 2), 2);
    // The bag is a fixed source, so the box ticks itself again and its digit keeps the value 2.
    Tick(p, 411); // unticking the bag: it stays on
    EXPECT_TRUE(Box(p, 411)->isSelected());
    EXPECT_EQ(ZEF_StringGetValue(1, Set().m_nQuestItemSources, 1), 2);
    // Hiding while a box is being edited ends the editing and clamps the value.
    Type(p, 4, "5");
    // A hidden panel must not keep the keyboard, and the half-typed 5 must not stay as a setting,
    // so hiding does the same as ending the edit.
    p->_removeDelegate(false);
    EXPECT_FALSE(Edit(p, 4)->isEditing());
    EXPECT_EQ(Edit(p, 4)->text(), "1000");
}

TEST_F(AutoPlayPanelTest, LoadAndDefaults) {
    ASSERT_TRUE(testsupport::WriteMapList(dir.path(), {{1, "test", "Test Town"}}));
    // 4=500 is raised to its lowest value. 108 and 110 exclude each other, and with both set 110
    // wins. The three 304 keys are a map and a point in it: 25600 / 256 and 51200 / 512 give the
    // 100/100 on the button, with the name taken from the map list.
    KuiAutoPlay *p = OpenLoaded("[AutoConfig]\n4=500\n108=1\n110=1\n2=0\n3=70\n304_1=1\n304_2=25600\n304_3=51200\n");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(dynamic_cast<eng::Button *>(p->GetWidgetByMyTag(304))->titleText(), "100/100[Test Town]");
    EXPECT_TRUE(p->IsReady());
    EXPECT_EQ(Edit(p, 4)->text(), "1000");
    EXPECT_FALSE(Box(p, 108)->isSelected());
    EXPECT_TRUE(Box(p, 110)->isSelected());
    EXPECT_FALSE(Box(p, 2)->isSelected());
    EXPECT_EQ(Edit(p, 3)->text(), "70");
    // The defaults replace the loaded values: box 2 was off and 3 held 70.
    p->touchOtherBtnEvent(Button(p, 101), eng::TouchEventType::Ended);
    EXPECT_TRUE(Box(p, 2)->isSelected());
    EXPECT_EQ(dynamic_cast<eng::Button *>(p->GetWidgetByMyTag(34))->titleText(), "Ô Đầu Hoàn Thần Đan");
    EXPECT_EQ(Edit(p, 3)->text(), "50");
    // Tag 101 is also the button just pressed; this look-up finds the edit box of that number on a
    // page.
    EXPECT_EQ(Edit(p, 101)->text(), "1000");
}

TEST_F(AutoPlayPanelTest, ShownPanelsMirrorTheQuestSwitch) {
    KuiAutoPlay *p = OpenLoaded();
    ASSERT_NE(p, nullptr);
    // A hidden panel does not follow the setting, so the change made below stays unseen until the
    // panel is shown and a frame has run.
    p->_removeDelegate(false);
    Set().m_bAutoQuest = 1;
    h.step();
    EXPECT_FALSE(Box(p, 403)->isSelected());
    p->_removeDelegate(true);
    h.step();
    EXPECT_TRUE(Box(p, 403)->isSelected());
    // The brain is global, so the switch is put back for the tests that follow.
    Set().m_bAutoQuest = 0;
}

} // namespace

namespace {

TEST_F(AutoPlayPanelTest, CloseSavesCallsBackAndHides) {
    KuiAutoPlay *p = OpenLoaded();
    ASSERT_NE(p, nullptr);
    // A save needs the ready world, an account and a player index together; the test of the
    // refused save has none of them set up.
    world.bAutoPlayReady = true;
    g_UiBase.SetUserAccount("abc", "def");
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 5;
    p->_removeDelegate(true);
    p->setVisible(true);
    // Editing is still open when the close button is touched. The value reaches the settings only
    // if closing ends the edit before saving.
    Type(p, 4, "2500");
    p->touchOtherBtnEvent(Button(p, 100), eng::TouchEventType::Ended);
    EXPECT_EQ(owner.calls, 1);
    EXPECT_FALSE(p->isVisible());
    EXPECT_FALSE(p->isShown());
    EXPECT_EQ(Set().m_nLifePotionInterval, 2500); // the editing ended before the save
    // What the scene's save writes for the panel.
    KIniFile out;
    // Saving again into an ini file of its own shows the text the panel contributes, apart from
    // where the scene stores it.
    p->SavePrivateSetting(&out);
    std::string text;
    out.SaveToText(text);
    EXPECT_NE(text.find("[AutoConfig]"), std::string::npos);
    EXPECT_NE(text.find("4=2500"), std::string::npos) << text;
    // Account and player index outlive the fixture's fakes and are cleared by hand.
    g_UiBase.SetUserAccount("", "");
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
}

} // namespace

namespace {

// The buttons of a popup menu, in order.
std::vector<eng::Button *> MenuItems(eng::Node *pMenu) {
    std::vector<eng::Button *> out;
    PopupMenu *m = dynamic_cast<PopupMenu *>(pMenu);
    // Null and nodes of another kind both give an empty list, so a missing menu shows up as a
    // wrong count in the caller.
    if (!m)
        return out;
    for (eng::Widget *row : m->listView()->items())
        for (eng::Node *c : row->children())
            if (auto *b = dynamic_cast<eng::Button *>(c))
                out.push_back(b);
    return out;
}

// A row of a list chosen as a touch would: selection start and end on its centre.
void ChooseRow(eng::ListView *l, int nIndex) {
    // The rows have to be laid out first, or the centre worked out below would belong to an old
    // position.
    l->refreshView();
    eng::Widget *row = l->itemAt(nIndex);
    ASSERT_NE(row, nullptr);
    const eng::Vec2 c = row->convertToWorldSpace(eng::Vec2(row->contentSize().width / 2, row->contentSize().height / 2));
    l->interceptBegan(c);
    l->interceptEnded(c);
}

// Gives "(none)" when the row or its button is missing, so a comparison fails with readable text
// instead of a crash.
std::string RowTitle(eng::ListView *l, int nIndex) {
    eng::Widget *row = l->itemAt(nIndex);
    if (!row)
        return "(none)";
    for (eng::Node *c : row->children())
        if (auto *b = dynamic_cast<eng::Button *>(c))
            return b->titleText();
    return "(none)";
}

// Adds short cuts for the buttons on the pages. Press raises only the final stage of a touch, on
// which the panel acts.
class AutoPlayPanelBehaviourTest : public AutoPlayPanelTest {
public:
    eng::Button *Widget(KuiAutoPlay *p, int tag) { return dynamic_cast<eng::Button *>(p->GetWidgetByMyTag(tag)); }
    void Press(KuiAutoPlay *p, int tag) { p->touchBtnEvent(Widget(p, tag), eng::TouchEventType::Ended); }
};

TEST_F(AutoPlayPanelBehaviourTest, MenuPickers) {
    KuiAutoPlay *p = OpenLoaded();
    ASSERT_NE(p, nullptr);
    Press(p, 18);
    auto items = MenuItems(p->childByTag(KuiAutoPlay::TAG_MENU_PICKER));
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0]->titleText(), "Thừa tiên mật (tiểu)");
    EXPECT_EQ(items[5]->titleText(), "Ngũ hoa ngọc lộ hoàn");
    for (int i = 0; i < 6; ++i) {
        // The tag is the index of the entry; choosing an entry stores this number.
        EXPECT_EQ(items[i]->tag(), i);
        EXPECT_EQ(items[i]->titleRenderer()->color().g, 255);
        EXPECT_EQ(items[i]->titleRenderer()->color().r, 0);
    }
    // Opening it again keeps one menu.
    Press(p, 18);
    int nMenus = 0;
    for (eng::Node *c : p->children())
        nMenus += c->tag() == KuiAutoPlay::TAG_MENU_PICKER;
    EXPECT_EQ(nMenus, 1);
    // Read again, since the entries fetched before may belong to a menu that the second press
    // replaced.
    items = MenuItems(p->childByTag(KuiAutoPlay::TAG_MENU_PICKER));
    // Choosing entry 3 stores 3, puts its name on the button and removes the menu.
    dynamic_cast<PopupMenu *>(p->childByTag(KuiAutoPlay::TAG_MENU_PICKER))->select(items[3]);
    EXPECT_EQ(Set().m_byLifePotionKind, 3);
    EXPECT_EQ(Widget(p, 18)->titleText(), "Cửu chuyển hoàn hồn đan");
    EXPECT_EQ(p->childByTag(KuiAutoPlay::TAG_MENU_PICKER), nullptr);
    EXPECT_FALSE(p->menuPickerOpen());
    Press(p, 34);
    items = MenuItems(p->childByTag(KuiAutoPlay::TAG_MENU_PICKER));
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0]->titleText(), "Ô Đầu Hoàn Thần Đan");
    // A tab takes the pending menu away.
    p->touchOtherBtnEvent(Button(p, 1), eng::TouchEventType::Ended);
    EXPECT_EQ(p->childByTag(KuiAutoPlay::TAG_MENU_PICKER), nullptr);
    EXPECT_FALSE(p->menuPickerOpen());
}

TEST_F(AutoPlayPanelBehaviourTest, TrainingPlacesFollowTheLevel) {
    KuiAutoPlay *p = OpenLoaded();
    ASSERT_NE(p, nullptr);
    int n = 0;
    // Without an NPC there is no level to go by, and the list for the lowest levels is used, the
    // same one that level 19 gets below.
    EXPECT_STREQ(KuiAutoPlay::GetReturnPlaceNames(&n)[1], "Hoa Sơn Cảnh Kỹ Trường"); // no NPC: the first band
    EXPECT_EQ(n, 6);
    Player[CLIENT_PLAYER_INDEX].m_cAI.m_nNpcIndex = 5;
    struct Case {
        int nLevel, nCount;
        const char *pSecond;
    } cases[] = {{35, 6, "Dược Vương Động T1"}, {85, 12, "Trường Bạch sơn Nam"}, {19, 6, "Hoa Sơn Cảnh Kỹ Trường"}};
    // The level is read at each press. Entry 0, going back to the old place, is the same for every
    // level here; the places after it change with the level.
    for (const Case &c : cases) {
        Npc[5].m_Level = c.nLevel;
        Press(p, 24);
        const auto items = MenuItems(p->childByTag(KuiAutoPlay::TAG_MENU_PICKER));
        ASSERT_EQ(static_cast<int>(items.size()), c.nCount) << c.nLevel;
        EXPECT_EQ(items[0]->titleText(), "Quay lại nơi cũ");
        EXPECT_EQ(items[1]->titleText(), c.pSecond);
    }
    // Beyond the band a stored index is ignored.
    Set().m_byTrainPlace = 2;
    // A menu entry that does not exist: the level is still 19, whose list has 6 entries, so 40 is
    // out of range and the stored 2 has to stay.
    eng::Button fake;
    fake.setTag(40);
    p->mapCallBack(&fake);
    EXPECT_EQ(Set().m_byTrainPlace, 2);
    Player[CLIENT_PLAYER_INDEX].m_cAI.m_nNpcIndex = 0;
}

TEST_F(AutoPlayPanelBehaviourTest, PositionList) {
    KuiAutoPlay *p = OpenLoaded();
    ASSERT_NE(p, nullptr);
    auto *l = dynamic_cast<eng::ListView *>(p->GetWidgetByMyTag(313));
    ASSERT_NE(l, nullptr);
    Player[CLIENT_PLAYER_INDEX].m_cAI.m_nNpcIndex = 5;
    SubWorld[0].m_SubWorldID = 1;
    Press(p, 311);
    // Adding compares with the stored points, so standing still and pressing twice gives one
    // entry.
    Press(p, 311); // the same point again
    EXPECT_EQ(g_PlayerAIBrain.m_byPositionCount, 1);
    ASSERT_EQ(l->items().size(), 1u);
    EXPECT_EQ(l->itemAt(0)->tag(), 0);
    // Two more points, then the middle one is tapped away and the next add reuses its slot.
    Set().m_Positions[1][0] = 1, Set().m_Positions[1][1] = 25600, Set().m_Positions[1][2] = 51200;
    Set().m_Positions[2][0] = 1, Set().m_Positions[2][1] = 512, Set().m_Positions[2][2] = 1024;
    // Builds the rows and the count anew from the stored slots, so points written directly into
    // the settings show up.
    p->LoadMapPosTable();
    EXPECT_EQ(g_PlayerAIBrain.m_byPositionCount, 3);
    // Only the coordinates are compared, because the map name depends on a map list that this test
    // does not write.
    EXPECT_EQ(RowTitle(l, 1).substr(0, 7), "100/100");
    ChooseRow(l, 1);
    ASSERT_EQ(l->items().size(), 2u);
    // The tag is the slot and not the row: with slot 1 gone, row 1 shows slot 2. Removing a row
    // must go by the tag, or it would clear the wrong point.
    EXPECT_EQ(l->itemAt(1)->tag(), 2);
    EXPECT_EQ(g_PlayerAIBrain.m_byPositionCount, 2);
    Set().m_Positions[0][1] = 7; // the own point moves away from slot 0's
    // Slot 0 no longer equals the character's point, so the point is new and goes into the first
    // free slot, 1.
    Press(p, 311);
    EXPECT_EQ(Set().m_Positions[1][0], 1);
    EXPECT_EQ(g_PlayerAIBrain.m_byPositionCount, 3);
    // Full: nothing is added.
    for (int i = 0; i < KAutoPlaySettings::POSITIONS; ++i)
        Set().m_Positions[i][0] = 2, Set().m_Positions[i][1] = i;
    p->LoadMapPosTable();
    Press(p, 311);
    // With all 50 slots in use, as filled above with different points, the press changes nothing.
    EXPECT_EQ(g_PlayerAIBrain.m_byPositionCount, 50);
    Press(p, 312);
    EXPECT_EQ(g_PlayerAIBrain.m_byPositionCount, 0);
    EXPECT_TRUE(l->items().empty());
    Player[CLIENT_PLAYER_INDEX].m_cAI.m_nNpcIndex = 0;
}

TEST_F(AutoPlayPanelBehaviourTest, FilterList) {
    // Attribute 85 with value 200 fills pair 0 of the filter, so the next new attribute goes into
    // pair 1.
    KuiAutoPlay *p = OpenLoaded("[AutoConfig]\n0_attr=85\n0_value=200\n");
    ASSERT_NE(p, nullptr);
    auto *l = dynamic_cast<eng::ListView *>(p->GetWidgetByMyTag(215));
    ASSERT_NE(l, nullptr);
    // The list has a row for each attribute on offer, set or not; a row without a value says so in
    // its title.
    ASSERT_EQ(l->items().size(), 39u);
    EXPECT_EQ(RowTitle(l, 0), "Sinh lực lớn hơn hoặc bằng 200 điểm");
    EXPECT_EQ(RowTitle(l, 6), "Hút sinh lực (Chưa thiết lập)");
    ChooseRow(l, 12);
    auto *pad = dynamic_cast<KuiGetString *>(p->childByTag(KuiAutoPlay::TAG_VALUE_PAD));
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(p->valuePadOpen());
    // Answers as the pad would: the text is the value, and the tag of the edit box says whether it
    // was confirmed or cancelled. Row 12 stands for attribute 104.
    pad->editBox()->setText("15");
    pad->editBox()->setTag(KuiGetString::TAG_CONFIRMED);
    p->getStringPadCallBack(pad->editBox());
    EXPECT_EQ(Set().m_MagicFilter[1][0], 104);
    EXPECT_EQ(Set().m_MagicFilter[1][1], 15);
    EXPECT_EQ(RowTitle(l, 12), "Phòng thủ lớn hơn hoặc bằng 15%");
    // Confirming 0 frees the pair.
    pad->editBox()->setText("0");
    // The tag still says confirmed from the answer before; only the text has changed.
    p->getStringPadCallBack(pad->editBox());
    EXPECT_EQ(Set().m_MagicFilter[1][0], 0);
    EXPECT_EQ(RowTitle(l, 12), "Phòng thủ (Chưa thiết lập)");
    // Cancel stores nothing; with every pair in use a new attribute is not stored.
    pad->editBox()->setText("9");
    pad->editBox()->setTag(KuiGetString::TAG_CANCELLED);
    p->getStringPadCallBack(pad->editBox());
    // The remaining pair is the one loaded from the ini text; the cancelled 9 added none.
    EXPECT_EQ(Set().MagicFilterCount(), 1);
    for (int i = 0; i < KAutoPlaySettings::MAGIC_FILTERS; ++i)
        Set().m_MagicFilter[i][0] = 500 + i, Set().m_MagicFilter[i][1] = 1;
    pad->editBox()->setText("9");
    pad->editBox()->setTag(KuiGetString::TAG_CONFIRMED);
    p->getStringPadCallBack(pad->editBox());
    // With every pair taken by other attributes there is no place for 104, and no pair may be
    // overwritten to make one.
    for (const auto &pr : Set().m_MagicFilter)
        EXPECT_NE(pr[0], 104);
}

TEST_F(AutoPlayPanelBehaviourTest, QuestOrder) {
    KuiAutoPlay *p = OpenLoaded();
    ASSERT_NE(p, nullptr);
    auto *l = dynamic_cast<eng::ListView *>(p->GetWidgetByMyTag(424));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(p->questOrderRow(), -1);
    EXPECT_TRUE(l->items().empty());
    // Row 404 is stored at index 0 and 405 at index 1.
    int *row = Set().m_QuestOrder[1]; // 405
    // One digit per place. The first word holds the codes 2, 3, 5, 6, 7, 8, 9, and the trailing 1s
    // are empty places, hence seven rows. The second word holds 2 for on and 1 for off in the same
    // places, so the sixth, code 8, is off. The third word is the limit.
    const auto reset = [row] { row[0] = 235678911, row[1] = 222221211, row[2] = 1; };
    reset();
    p->touchQuestBtnEvent(Widget(p, 405), eng::TouchEventType::Ended);
    EXPECT_EQ(p->questOrderRow(), 405);
    EXPECT_EQ(Widget(p, 405)->titleRenderer()->color().b, 0);
    EXPECT_EQ(Widget(p, 404)->titleRenderer()->color().b, 255);
    ASSERT_EQ(l->items().size(), 7u);
    // The rows' controls by key: the limit button only for code 3 here; row 6 (code 8) is off.
    const auto control = [&](int nRow, const std::string &key) -> eng::Widget * {
        // Looked up anew at each call, because the panel may rebuild the rows after a press and an
        // older pointer would no longer be good.
        for (eng::Node *c : l->itemAt(nRow)->children())
            if (auto *w = dynamic_cast<eng::Widget *>(c); w && w->stringTag() == key)
                return w;
        return nullptr;
    };
    const auto box = [&](int nRow) -> eng::CheckBox * {
        for (eng::Node *c : l->itemAt(nRow)->children())
            if (auto *b = dynamic_cast<eng::CheckBox *>(c))
                return b;
        return nullptr;
    };
    ASSERT_NE(control(1, "price"), nullptr);
    EXPECT_EQ(dynamic_cast<eng::Button *>(control(1, "price"))->titleText(), "tối đa 1 vạn");
    EXPECT_EQ(control(0, "price"), nullptr);
    EXPECT_FALSE(box(5)->isSelected());
    EXPECT_TRUE(box(4)->isSelected());
    const auto press = [&](int nRow, const std::string &key) {
        p->touchQuestListViewBtnEvent(control(nRow, key), eng::TouchEventType::Ended);
    };
    struct Case {
        const char *name;
        int nRow;
        const char *key;
        int nOrder, nOnOff;
    } cases[] = {
        {"up on 1", 1, "up", 325678911, 222221211},
        {"down on 5", 5, "down", 235679811, 222222111},
        {"down on 6 before the end", 6, "down", 235678911, 222221211},
        {"up on 0", 0, "up", 235678911, 222221211},
    };
    for (const Case &c : cases) {
        reset();
        p->showQuestOrder();
        press(c.nRow, c.key);
        EXPECT_EQ(row[0], c.nOrder) << c.name;
        EXPECT_EQ(row[1], c.nOnOff) << c.name;
    }
    reset();
    p->showQuestOrder();
    for (int i = 0; i < 99; ++i)
        press(1, "price");
    // After 99 presses the limit stands at 1, where it began, and the order has not been touched.
    EXPECT_EQ(row[2], 1);
    EXPECT_EQ(row[0], 235678911);
    reset();
    p->showQuestOrder();
    box(5)->setSelected(true);
    p->checkQuestBoxStateEvent(box(5), eng::CheckBoxEventType::Selected);
    // Ticking row 5 changes only the sixth digit, from 1 to 2.
    EXPECT_EQ(row[1], 222222211);
    // Row 404 with the same words: code 3 fights on the map and has no limit.
    Set().m_QuestOrder[0][0] = 235678911, Set().m_QuestOrder[0][1] = 222221211;
    p->touchQuestBtnEvent(Widget(p, 404), eng::TouchEventType::Ended);
    EXPECT_EQ(control(1, "price"), nullptr);
    // A word beyond nine digits: nine rows, and the arrows change nothing.
    Set().m_QuestOrder[0][0] = 1234567890;
    p->showQuestOrder();
    // Ten digits still fit an int but not the nine places. Nine rows are shown, and the word is
    // left as it is, since moving digits could not be done without loss.
    EXPECT_EQ(l->items().size(), 9u);
    press(3, "up");
    press(3, "down");
    EXPECT_EQ(Set().m_QuestOrder[0][0], 1234567890);
}

} // namespace

namespace {

TEST_F(AutoPlayPanelBehaviourTest, SkillPickers) {
    // Skills 53 and 54 are the only ones the panel can know; other ids below stand for skills
    // missing from the table.
    ASSERT_TRUE(testsupport::WriteSkillTable(dir.path(), {{{"SkillName", "Kim Cang"}, {"SkillId", "53"}, {"SkillStyle", "0"}, {"MaxLevel", "20"}},
                                                            {{"SkillName", "B"}, {"SkillId", "54"}, {"SkillStyle", "0"}, {"MaxLevel", "20"}}}));
    ASSERT_TRUE(g_OrdinSkillsSetting.Load("\\settings\\Skills.txt"));
    g_SkillManager.Init();
    KuiAutoPlay *p = OpenLoaded();
    ASSERT_NE(p, nullptr);
    const auto picker = [&] { return dynamic_cast<KuiSortSkill *>(p->childByTag(KuiAutoPlay::TAG_SKILL_PICKER)); };
    // The picker answers its opener, then removes itself.
    const auto answer = [&](const KUiSkillData *pRecord) {
        // The picker is fetched before the panel is called back, since it has to be removed
        // afterwards in the order described above.
        KuiSortSkill *pPicker = picker();
        ASSERT_NE(pPicker, nullptr);
        p->sortSkillCallBack(pRecord);
        pPicker->removeFromParent(true);
    };
    // Any value other than 0 will do, to show that opening the picker already clears the old
    // choice.
    Set().m_nAttackSkill[0] = 9;
    Press(p, 111);
    EXPECT_EQ(Set().m_nAttackSkill[0], 0);
    EXPECT_EQ(Widget(p, 111)->titleText(), "Chọn kỹ năng");
    ASSERT_NE(picker(), nullptr);
    EXPECT_EQ(picker()->kind(), SORT_SKILL_ATTACK);
    const KUiSkillData known{0x30003, 53, 1};
    answer(&known);
    EXPECT_EQ(Set().m_nAttackSkill[0], 53);
    EXPECT_EQ(Widget(p, 111)->titleText(), "Kim Cang");
    EXPECT_FALSE(p->skillPickerOpen());
    // Ids without an entry in the table are stored as 0, so a slot cannot name a skill that is not
    // there.
    for (int nId : {777, 3000}) {
        Press(p, 111);
        const KUiSkillData other{0x30003, nId, 1};
        answer(&other);
        EXPECT_EQ(Set().m_nAttackSkill[0], 0) << nId;
    }
    Press(p, 111);
    picker()->closePopLayer(nullptr); // closed without a choice
    // The choice was cleared on opening, so closing without an answer leaves the slot empty and
    // does not bring the former skill back.
    EXPECT_EQ(Set().m_nAttackSkill[0], 0);
    Press(p, 114);
    ASSERT_NE(picker(), nullptr);
    EXPECT_EQ(picker()->kind(), SORT_SKILL_SUPPORT);
    answer(&known);
    // Button 114 belongs to the second support slot, as 111 does to the first attack slot, and
    // each opens the picker for its own kind of skill.
    EXPECT_EQ(Set().m_nSupportSkill[1], 53);
    // The skill table is global; it is emptied and the manager set up again, so that later tests
    // do not see these two skills.
    g_OrdinSkillsSetting.Clear();
    g_SkillManager.Init();
}

} // namespace

namespace {

TEST_F(AutoPlayPanelTest, ShownItBlendsOverTheScene) {
    KuiAutoPlay *p = Open();
    ASSERT_NE(p, nullptr);
    p->_removeDelegate(true);
    p->setVisible(true);
    h.step();
    // Opacity 150 of 255 over a black scene, where adding 127 rounds to the nearest: 112 gives
    // (16800 + 127) / 255 = 66. The comparison allows 2 either way for the rounding of the
    // renderer.
    const auto blend = [](int c) { return (c * 150 + 127) / 255; };
    const auto px = h.pixel(250, 72); // frame pixels, right of every widget
    EXPECT_NEAR(px.r, blend(112), 2);
    EXPECT_NEAR(px.g, blend(128), 2);
    EXPECT_NEAR(px.b, blend(144), 2);
    p->_removeDelegate(false);
    h.step();
    const auto off = h.pixel(250, 72);
    // Once the panel is hidden, nearly pure black is left at the same point, which shows that the
    // colour came from the panel.
    EXPECT_LE(off.r + off.g + off.b, 3);
}

} // namespace
