// The upgrade window on the main scene: pages and their captions, the open state, the start
// effect and what it sends, the slot and grid cells, the enhancement title and the close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/world/client_callback.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/button.h"
#include "platform/engine/menu.h"
#include "support/solid_sprite.h"
#include "tests/ui/items/item_window_fixture.h"
#include "ui/base/sprite_viewer.h"
#include "ui/items/enchase.h"

namespace {

using namespace itemtest;

// The window's background (480 x 400) has its top-left corner at (660, 560).
constexpr float kLeft = 660, kBottom = 160, kHeight = 400;

// Works byte by byte and changes only A to Z, so "Ab1" becomes "ab1". The string is taken by
// value, which leaves the caller's copy as it was.
std::string Lowered(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

class EnchaseTest : public ItemWindowTest {
protected:
    // Stores a generated sprite in the harness's pak under the GBK, lowercased form of kEffect, so
    // the effect has real frames to play. The tests rely on its frame count of 4, its 90 x 150
    // size and its 50 ms interval.
    void BeforeBuild() override {
        // Four frames 50 ms apart: the effect plays for 150 ms before the last frame calls back.
        testsupport::SprWriter effect = testsupport::SolidFrameSprite(
            90, 150, 0, 0,
            {{{200, 60, 60}, 90, 150}, {{60, 200, 60}, 90, 150}, {{60, 60, 200}, 90, 150}, {{200, 200, 60}, 90, 150}});
        effect.interval = 50;
        h.pak.AddWhole(Lowered(utf2gbk(KuiEnchase::kEffect)), effect);
    }
    // Looks the window up by tag each time instead of keeping a pointer. The result is null when
    // no child has the tag or when the child is of another type.
    KuiEnchase *Window() const { return dynamic_cast<KuiEnchase *>(w->childByTag(GW_TAG_ENCHASE)); }
    // Opens the window by way of the core's notification and runs one frame before looking for it.
    // A window that failed to open comes back as null, so callers check the result before using
    // it.
    KuiEnchase *Open() {
        g_ClientCallback.CoreDataChanged(CORE_NOTIFY_ENCHASE_OPEN, 0, 0);
        h.step();
        return Window();
    }
    // Taps the centre of a button with a real touch, so hit testing is covered as well. Page
    // buttons use their page number as the tag and the others use the BUTTON_ constants. The
    // window must be open, because Window() is dereferenced unchecked. A failed ASSERT leaves this
    // helper only, not the calling test.
    void Press(int nTag) {
        eng::Button *b = Window()->button(nTag);
        ASSERT_NE(b, nullptr) << nTag;
        const eng::Vec2 at = b->convertToWorldSpace(eng::Vec2(b->contentSize().width / 2, b->contentSize().height / 2));
        testsupport::Tap(at.x, at.y);
        h.step();
    }
    // The window's notices to the server (the harness records them as calls).
    std::vector<std::string> Packets() const {
        std::vector<std::string> out;
        // With a start position of 0, rfind can match only at index 0, which makes this a prefix
        // test that keeps the calls in the order they were sent.
        for (const std::string &s : Sent())
            if (s.rfind("SendClientCmdNotify", 0) == 0)
                out.push_back(s);
        return out;
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> out;
        for (int i = 0; i < KuiEnchase::CAPTIONS; ++i)
            out.push_back(Window()->caption(i)->string());
        return out;
    }
    // Frames until the effect has played (bounded).
    void PlayOut() {
        // Window() is looked up again on each pass because a step may remove it. Reaching the
        // 60-step limit raises no failure here, so a caller that needs the effect finished checks
        // effectPlaying() afterwards.
        for (int i = 0; i < 60 && Window() && Window()->effectPlaying(); ++i)
            h.step();
    }
    // Creates an item in the pool, adds it to the player's list and runs a frame so that the
    // window can react. The returned pool index serves both for Item[] and for finding the cell.
    // The checks are EXPECT because gtest's ASSERT macros need a function returning void.
    int PlaceAt(testsupport::ItemSpec s, int nPlace, int x, int y) {
        const int n = testsupport::MakePoolItem(s);
        EXPECT_NE(n, 0);
        EXPECT_NE(List().Add(n, nPlace, x, y), 0);
        h.step();
        return n;
    }
    static const std::string kStateOpen, kStateClosed;
};
const std::string EnchaseTest::kStateOpen = "SendClientCmdNotify 6 1";
const std::string EnchaseTest::kStateClosed = "SendClientCmdNotify 6 0";

TEST_F(EnchaseTest, OpensBesideTheBagOnPageZeroAndPagesSendTheOpenState) {
    KuiEnchase *p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_NE(Bag(), nullptr);
    // The scene's own touch is off while the window is open; the end of this test checks that
    // closing turns it back on.
    EXPECT_FALSE(w->isTouchEnabled());
    EXPECT_EQ(Packets(), (std::vector<std::string>{kStateOpen}));
    EXPECT_EQ(p->page(), 0);
    EXPECT_EQ(Captions(),
              (std::vector<std::string>{"Tùy chọn trang bị", "Vật liệu", "Tùy chọn vật phẩm", "Không đặt ở đây"}));
    EXPECT_EQ(p->caption(0)->color(), eng::Color3B(120, 100, 0));
    // Caption 3 is a warning in red on page 0 but an ordinary caption on page 2, so its colour has
    // to change with the page and not just its text.
    EXPECT_EQ(p->caption(3)->color(), eng::Color3B(255, 0, 0));
    EXPECT_EQ(p->pageButton(0)->titleRenderer()->color(), eng::Color3B(255, 255, 0));
    EXPECT_EQ(p->pageButton(1)->titleRenderer()->color(), eng::Color3B(255, 255, 255));
    EXPECT_EQ(p->pageButton(2)->titleText(), "Lấy");

    ClearSent();
    Press(2);
    Press(2); // the page already shown sends its state again
    EXPECT_EQ(Packets(), (std::vector<std::string>{kStateOpen, kStateOpen}));
    EXPECT_EQ(p->page(), 2);
    EXPECT_EQ(Captions(),
              (std::vector<std::string>{"Trang bị màu xanh", "Huyền tinh", "Nguyên khoáng", "Tùy chọn nguyên liệu"}));
    EXPECT_EQ(p->caption(3)->color(), eng::Color3B(120, 100, 0));
    EXPECT_TRUE(p->pageGroup(2)->isVisible());
    EXPECT_FALSE(p->pageGroup(0)->isVisible());
    EXPECT_EQ(p->pageButton(2)->titleRenderer()->color(), eng::Color3B(255, 255, 0));
    EXPECT_EQ(p->pageButton(0)->titleRenderer()->color(), eng::Color3B(255, 255, 255));

    // The close button: the closed state, the touch back.
    ClearSent();
    // Closing detaches the window from its parent, which may drop the last reference. The extra
    // retain keeps p valid for the parent() check; after the release only the scene w is asked.
    p->retain();
    p->closePopLayer(nullptr);
    h.step();
    EXPECT_EQ(p->parent(), nullptr);
    p->release();
    EXPECT_EQ(Packets(), (std::vector<std::string>{kStateClosed}));
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_ENCHASE));
    EXPECT_TRUE(w->isTouchEnabled());
}

TEST_F(EnchaseTest, StartSendsThePageOnceAfterTheEffect) {
    KuiEnchase *p = Open();
    ASSERT_NE(p, nullptr);
    // A page other than the default 0 is chosen so that the final 2 in the expected packet shows
    // that the current page is sent. ClearSent then drops the open state caused by this press.
    Press(2);
    ClearSent();
    Press(KuiEnchase::BUTTON_START);
    ASSERT_TRUE(p->effectPlaying());
    ASSERT_NE(p->effect(0), nullptr);
    ASSERT_NE(p->effect(1), nullptr);
    EXPECT_EQ(p->effect(0)->frameCount(), 4);
    // Layout positions count down from the top while the engine counts up from the bottom, so y is
    // 400 - 378 = 22. The two effects stand 204 - 24 = 180 apart, which is one 90-wide frame at
    // scale 2.
    EXPECT_EQ(p->effect(0)->position(), eng::Vec2(24, kHeight - 378));
    EXPECT_EQ(p->effect(1)->position(), eng::Vec2(204, kHeight - 378));
    EXPECT_FLOAT_EQ(p->effect(0)->scaleX(), 2.0f);
    Press(KuiEnchase::BUTTON_START); // a second start while playing does nothing
    EXPECT_TRUE(Packets().empty());
    PlayOut();
    EXPECT_FALSE(p->effectPlaying());
    EXPECT_EQ(p->effect(0), nullptr);
    // Comparing the whole list also proves that the second press added no packet of its own.
    EXPECT_EQ(Packets(), (std::vector<std::string>{"SendClientCmdNotify 0 2"}));
}

TEST_F(EnchaseTest, CancelOrAPageChangeStopsTheEffectWithoutSending) {
    KuiEnchase *p = Open();
    ASSERT_NE(p, nullptr);
    // Both ways of stopping run in the same open window: the cancel button, then the button of
    // page 3. The cast gives the braced list a single element type.
    for (int stop : {static_cast<int>(KuiEnchase::BUTTON_CANCEL), 3}) {
        ClearSent();
        Press(KuiEnchase::BUTTON_START);
        ASSERT_TRUE(p->effectPlaying()) << stop;
        Press(stop);
        EXPECT_FALSE(p->effectPlaying()) << stop;
        EXPECT_EQ(p->effect(0), nullptr) << stop;
        EXPECT_EQ(p->effect(1), nullptr) << stop;
        // Runs further frames so that a callback left over from the stopped effect would show up
        // as an extra packet.
        for (int i = 0; i < 20; ++i)
            h.step();
        // Changing the page reports the open state as usual, while cancelling sends nothing at
        // all.
        const std::vector<std::string> expect =
            stop == 3 ? std::vector<std::string>{kStateOpen} : std::vector<std::string>{};
        EXPECT_EQ(Packets(), expect) << stop;
    }
}

TEST_F(EnchaseTest, SoundsOfTheEffect) {
    // The real facade behind the recording one, so that the sound requests are seen.
    h.shell.calls.clear();
    h.shell.answerGameData = [](unsigned id, uintptr_t u, intptr_t n) { return g_CoreShell.GetGameData(id, u, n); };
    std::vector<std::string> sounds;
    h.shell.onOperation = [&sounds](unsigned op, uintptr_t u, intptr_t n) {
        // The null check comes first because a std::string must not be built from a null pointer.
        // The request is passed on to the real facade either way.
        if (op == CORE_OP_PLAY_SOUND && u)
            sounds.push_back(reinterpret_cast<const char *>(u));
        g_CoreShell.OperationRequest(op, u, n);
    };
    g_pCoreShell = &h.shell;
    KuiEnchase *p = Open();
    ASSERT_NE(p, nullptr);
    Press(KuiEnchase::BUTTON_START);
    EXPECT_EQ(sounds, (std::vector<std::string>{"sound/sound_i017.wav"}));
    PlayOut();
    EXPECT_EQ(sounds, (std::vector<std::string>{"sound/sound_i017.wav", "sound/sound_i016.wav"}));
    // The lambda holds a reference to the local vector, while the harness outlives the test body,
    // so it has to be removed before returning.
    h.shell.onOperation = nullptr;
    h.shell.answerGameData = nullptr;
}

TEST_F(EnchaseTest, SlotAndGridCells) {
    KuiEnchase *p = Open();
    ASSERT_NE(p, nullptr);
    testsupport::ItemSpec armour = testsupport::Equipment(2);
    armour.nEnhance = 5;
    const int a = PlaceAt(armour, ITEM_PLACE_COMPOUND, 0, 0);
    const int b = PlaceAt(testsupport::Potion(), ITEM_PLACE_COMPOUND, 1, 0);
    // The picture size is written straight into the pool record after the item was placed; the
    // UpdateData call below comes before the cells are measured.
    Item[b].m_btPicWidth = Item[b].m_btPicHeight = 1;
    testsupport::ItemSpec wide = testsupport::Potion();
    wide.nWidth = 2;
    const int g = PlaceAt(wide, ITEM_PLACE_COMPOUND_BOX, 0, 0);
    w->UpdateItem(nullptr, 0); // no route for a null record: nothing changes
    p->UpdateData();
    h.step();
    eng::Node *bg = p->background();
    ASSERT_NE(Cell(bg, a), nullptr);
    ASSERT_NE(Cell(bg, b), nullptr);
    ASSERT_NE(Cell(bg, g), nullptr);
    EXPECT_EQ(p->cells().size(), 3u);
    EXPECT_EQ(p->cells().at(Key(a)).nContainer, ITEM_UI_CONTAINER_COMPOUND);
    EXPECT_EQ(p->cells().at(Key(g)).nContainer, ITEM_UI_CONTAINER_COMPOUND_BOX);

    // Slot 0 at the layout's uniform scale, slot 1 at its natural size, both centred.
    EXPECT_FLOAT_EQ(Cell(bg, a)->scaleX(), 0.5f);
    EXPECT_FLOAT_EQ(Cell(bg, a)->scaleY(), 0.5f);
    EXPECT_EQ(Cell(bg, a)->position(), eng::Vec2(110, kHeight - 225));
    EXPECT_FLOAT_EQ(Cell(bg, b)->scaleX(), 1.0f);
    EXPECT_EQ(Cell(bg, b)->position(), eng::Vec2(199, kHeight - 169));
    // The colour box is placed by its lower left corner, half its size away from the picture's
    // centre: 110 - 40 = 70 and 400 - 225 - 82 = 93.
    EXPECT_EQ(Cell(bg, a, "_color")->contentSize(), eng::Size(80, 164));
    EXPECT_EQ(Cell(bg, a, "_color")->position(), eng::Vec2(110 - 40, kHeight - 225 - 82));

    // A grid item of 2 x 1 cells.
    EXPECT_EQ(Cell(bg, g, "_color")->contentSize(), eng::Size(74, 36));
    // Grid cells are 38 apart and the box keeps one unit free on each side: 2 * 38 - 2 = 74 by 38
    // - 2 = 36. Its centre, 250 + 37 = 287 and 218 + 18 = 236, is the picture's position checked
    // next.
    EXPECT_EQ(Cell(bg, g, "_color")->position(), eng::Vec2(250, kHeight - (144 + 38)));
    EXPECT_EQ(Cell(bg, g)->position(), eng::Vec2(249 + 38, kHeight - (145 + 19)));

    // The title for slot 0's +5 on page 0, in the window's own purple; the cell label white.
    auto *label = dynamic_cast<eng::Label *>(Cell(bg, a, "_stack"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->string(), "+5");
    EXPECT_EQ(label->color(), eng::Color3B(255, 255, 255));
    EXPECT_EQ(p->enhanceTitle()->string(), "Cường hoá +5");
    EXPECT_EQ(p->enhanceTitle()->color(), eng::Color3B(156, 32, 239));
    // The title belongs to page 0: it empties on page 1 although the item stays in slot 0, and the
    // return to page 0 is needed for the colour checks below.
    Press(1);
    EXPECT_EQ(p->enhanceTitle()->string(), "");
    Press(0);
    // The values sit on the edges of the colour bands: 4 is still white, 5 (checked above) and 9
    // are purple, and 10 is yellow.
    for (const auto &c : std::vector<std::pair<int, eng::Color3B>>{
             {4, eng::Color3B(255, 255, 255)}, {9, eng::Color3B(156, 32, 239)}, {10, eng::Color3B(255, 255, 0)}}) {
        // Only the pool record changes and UpdateData is not called, so the title has to pick up
        // the new value within one frame.
        Item[a].m_wEnhanceTimes = static_cast<uint16_t>(c.first);
        h.step();
        EXPECT_EQ(p->enhanceTitle()->color(), c.second) << c.first;
    }

    // A tap on the grid cell asks its description from the grid; on slot 1 from the slots.
    testsupport::Tap(kLeft + 250 + 37, kBottom + kHeight - (144 + 38) + 18);
    h.step();
    EXPECT_EQ(g_LastItemDescRequest().nCode, DESC_SOURCE_ENCHASE_GRID);
    EXPECT_EQ(g_LastItemDescRequest().record.nIndex, g);
    // Window positions become world positions by adding the window's corner: x is 660 + 199 = 859
    // and y is 160 + 400 - 169 = 391.
    testsupport::Tap(kLeft + 199, kBottom + kHeight - 169);
    h.step();
    EXPECT_EQ(g_LastItemDescRequest().nCode, DESC_SOURCE_ENCHASE_SLOT);
    EXPECT_EQ(g_LastItemDescRequest().record.nIndex, b);

    // Taken out by the server: the cell goes.
    List().Remove(g);
    h.step();
    EXPECT_EQ(Cell(bg, g), nullptr);
    EXPECT_EQ(Cell(bg, g, "_color"), nullptr);
    // The entry in the map has to go together with the nodes, or the window would still count an
    // item it no longer shows.
    EXPECT_EQ(p->cells().count(Key(g)), 0u);
}

TEST_F(EnchaseTest, NoCellsAreAskedWhileTheEffectPlays) {
    KuiEnchase *p = Open();
    ASSERT_NE(p, nullptr);
    const int b = PlaceAt(testsupport::Potion(), ITEM_PLACE_COMPOUND, 1, 0);
    // Makes sure there is a cell under the tap; without it the test would pass even if nothing
    // were blocked.
    ASSERT_NE(Cell(p->background(), b), nullptr);
    Press(KuiEnchase::BUTTON_START);
    testsupport::Tap(kLeft + 199, kBottom + kHeight - 169);
    h.step();
    // The same tap on slot 1 does ask for a description in SlotAndGridCells, so the 0 here comes
    // from the running effect.
    EXPECT_EQ(g_LastItemDescRequest().nCode, 0);
}

class EnchaseWithoutCloseTest : public EnchaseTest {
protected:
    void SetUp() override {
        // The name goes into omit before the base SetUp runs, so that the set-up already finds it
        // there.
        omit.insert(utf2gbk(KuiEnchase::kCloseButton));
        EnchaseTest::SetUp();
    }
};

// A window that cannot be completed must leave no trace: no panel, no open state sent, and the
// scene's touch still on, since there would be no window to close to bring it back.
TEST_F(EnchaseWithoutCloseTest, IsNotOpenedAndLeavesTheTouchOn) {
    EXPECT_EQ(Open(), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_ENCHASE));
    EXPECT_TRUE(w->isTouchEnabled());
    EXPECT_TRUE(Packets().empty());
}

} // namespace
