// The character sheets' requests end to end: the real facade and network client send them to a
// loopback game server, which decodes the client's frames.

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/world/client_protocol.h"
#include "core/world/net_client.h"
#include "net/net_client_link.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/list_view.h"
#include "platform/engine/widget_layer.h"
#include "scene/game_world.h"
#include "support/dialog_layouts.h"
#include "support/files.h"
#include "support/picture_writers.h"
#include "support/scene_harness.h"
#include "support/scene_servers.h"
#include "support/solid_sprite.h"
#include "ui/base/get_string.h"
#include "ui/character/portrait.h"
#include "ui/character/role_attrib.h"
#include "ui/character/role_state.h"

namespace {

using testsupport::SceneHarness;

// A flat picture with alpha equal to the colour value; 60 by 40 takes 9600 bytes.
std::vector<unsigned char> Png(int w, int h) {
    testsupport::Picture pic;
    pic.width = w;
    pic.height = h;
    pic.rgba.assign(static_cast<size_t>(w) * h * 4, 160);
    return testsupport::EncodePng(pic);
}

// The three frames are alike: these tests look at requests and never at what is drawn.
testsupport::SprWriter Board(uint16_t w, uint16_t h) {
    const std::array<uint8_t, 3> a{90, 90, 90};
    return testsupport::SolidFrameSprite(w, h, 0, 0, {{a, w, h, 0, 0}, {a, w, h, 0, 0}, {a, w, h, 0, 0}});
}

// Packed sprites are found by their GBK path with ASCII letters lowered, so the conversion has to
// come before the loop.
std::string GbkKey(const char *pUtf8) {
    std::string s = utf2gbk(pUtf8);
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Builds the six bytes of an expected notice: id, code, then the value with its lowest byte first.
// A value of 3 ends in 3, 0, 0, 0. The cast to unsigned keeps the shifts well defined for a
// negative value.
testsupport::Bytes Notify(uint8_t code, int32_t value) {
    testsupport::Bytes b{C2S_NOTIFY, code};
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    return b;
}

// Fixture that runs the panels against the real facade. A panel's handler leads to a facade
// request, the network client turns it into a frame, and the test reads that frame from the
// loopback server with NextOf.
class RolePanelsServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        testsupport::MergeLayouts(h.layout, testsupport::DialogLayouts());
        // The portrait test taps the centre of a list item, so items and list need a real size.
        testsupport::SetLayoutKey(h.layout, KuiPortrait::kLayoutFile, "Portrait.Item", "Size", "60,60");
        testsupport::SetLayoutKey(h.layout, KuiPortrait::kLayoutFile, "Portrait.List", "Size", "280,200");
        for (const char *p : {"ui/male-state.png", "ui/female-state.png", "ui/roleattrib_1.png",
                              "ui/attribute_btn_1.png", "ui/attribute_btn_2.png"})
            ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(p), Png(60, 40)));
        for (const char *p :
             {KuiRoleState::kCloseSprite, KuiRoleState::kToggleSprite, KuiGetString::kInputBar, KuiGetString::kInputOk,
              KuiGetString::kInputCancel, KuiRoleAttrib::kBackground, KuiRoleAttrib::kTabSprite,
              KuiRoleAttrib::kMeridianButtons, KuiRoleAttrib::kAcupointSprite})
            h.pak.AddWhole(GbkKey(p), Board(60, 30));
        // Portrait files are numbered from 1 with three digits, chandung_001 and so on. The paths
        // are lower-case ASCII already and need no GbkKey.
        for (int n = 1; n <= KuiPortrait::PORTRAIT_COUNT; ++n) {
            char path[64];
            std::snprintf(path, sizeof path, "\\spr\\uigiaodien\\chandung_%03d.spr", n);
            h.pak.AddWhole(path, Board(40, 40));
        }
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        h.world.AddPlayer(testsupport::NpcWorld::CENTRE_X * 512 + 100, testsupport::NpcWorld::CENTRE_Y * 1024 + 200);
        // The scene and its player are ready before the facade is switched; the client is
        // installed after that, and the connection comes last because it needs the client.
        h.UseRealFacade();
        g_InstallNetClient();
        ASSERT_TRUE(net.ConnectGame());
    }
    void TearDown() override {
        // The client goes before the recording facade returns, so no request of a scene being
        // taken down is sent over the network.
        g_SetNetClient(nullptr);
        h.UseRecordingFacade();
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
    }
    // The next client frame that is not one of the scene's own requests, or {0xEE} after 3 s.
    testsupport::Bytes NextOf(uint8_t id) {
        testsupport::Bytes b;
        // Skips up to 32 frames with other ids, each waited for up to 3000 ms. A frame once
        // skipped is gone, so requests have to be checked in the order in which they were sent.
        for (int n = 0; n < 32 && net.game.nextPayload(b, 3000); ++n)
            if (!b.empty() && b[0] == id)
                return b;
        // One byte long, so it cannot equal an expected frame and the comparison fails with a
        // visible value.
        return {0xEE};
    }

    SceneHarness h;
    testsupport::SceneConnections net;
    GameWorld *w = nullptr;
};

TEST_F(RolePanelsServerTest, AttributePortraitAndBreakthroughReachTheServer) {
    // Three strength points through the number input.
    w->OpenRoleState();
    auto *pState = dynamic_cast<KuiRoleState *>(w->childByTag(GW_TAG_ROLE_STATE));
    ASSERT_NE(pState, nullptr);
    h.step();
    ASSERT_NE(pState->attributeButtons(), nullptr);
    pState->oktouchPropEvent(pState->attributeButtons()->widgetByTag(KuiRoleState::ATTRIB_STRENGTH),
                             eng::TouchEventType::Ended);
    auto *pInput = dynamic_cast<KuiGetString *>(pState->childByTag(KuiRoleState::TAG_NUMBER_INPUT));
    ASSERT_NE(pInput, nullptr);
    pInput->editBox()->setText("3");
    // Confirming closes the input and removes it from the sheet; the reference keeps it alive
    // until its own handler has returned.
    pInput->retain();
    pInput->confirmCallBackFunc(nullptr);
    pInput->release();
    // The attribute takes one byte and the points four, lowest first, so the typed "3" becomes 3,
    // 0, 0, 0.
    EXPECT_EQ(NextOf(C2S_APPLY_ADD_BASE_ATTRIBUTE),
              (testsupport::Bytes{C2S_APPLY_ADD_BASE_ATTRIBUTE, KuiRoleState::ATTRIB_STRENGTH, 3, 0, 0, 0}));

    // A female portrait pick: portrait 3.
    KuiPortrait *pChooser = KuiPortrait::create(false, nullptr, nullptr);
    ASSERT_NE(pChooser, nullptr);
    w->addChild(pChooser, GameWorld::HUD_Z);
    h.step();
    // The female list begins with portrait 3, so its first item must send 3 and not 1.
    eng::Widget *pFirst = pChooser->list()->itemAt(0);
    ASSERT_NE(pFirst, nullptr);
    const eng::Vec2 at =
        pFirst->convertToWorldSpace(eng::Vec2(pFirst->contentSize().width / 2, pFirst->contentSize().height / 2));
    pChooser->retain();
    // Down and up at the same point count as a tap and not as a scroll. The pick closes the
    // chooser, hence the reference around the two calls.
    pChooser->list()->interceptBegan(at);
    pChooser->list()->interceptEnded(at);
    pChooser->release();
    EXPECT_EQ(NextOf(C2S_NOTIFY), Notify(CLIENT_NOTIFY_SELECT_PORTRAIT, 3));

    // A safe breakthrough of meridian 0 from the attributes sheet's popup.
    KuiRoleAttrib *pAttrib = KuiRoleAttrib::create(nullptr, nullptr);
    ASSERT_NE(pAttrib, nullptr);
    w->addChild(pAttrib, GameWorld::HUD_Z);
    ASSERT_NE(pAttrib->tabs(), nullptr);
    pAttrib->touchOtherBtnEvent(pAttrib->tabs()->widgetByTag(KuiRoleAttrib::PAGE_MERIDIANS),
                                eng::TouchEventType::Ended);
    ASSERT_NE(pAttrib->meridianButtons(), nullptr);
    pAttrib->touchMeridianBtnEvent(pAttrib->meridianButtons()->widgetByTag(0), eng::TouchEventType::Ended);
    h.step();
    // The breakthrough sends the meridian on show, so meridian 0 has to be drawn before the
    // handler runs.
    ASSERT_EQ(pAttrib->drawnView(), 0);
    // The handler is given a bare node with the safe button's tag, which saves opening a popup
    // with a facade-supplied point.
    eng::Node *pButton = eng::Node::create();
    pButton->setTag(KuiRoleAttrib::POPUP_SAFE_BREAK);
    pAttrib->onAcupProcess(pButton);
    EXPECT_EQ(NextOf(C2S_NOTIFY), Notify(CLIENT_NOTIFY_OPEN_ACUPOINT_SAFE, 0));
}

} // namespace
