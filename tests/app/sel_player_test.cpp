#include "login_fixture.h"

#include <algorithm>
#include <set>

#include "base/code_page.h"
#include "core/player/faction.h"
#include "net/protocol_size.h"
#include "platform/engine/button.h"
#include "platform/engine/list_view.h"
#include "platform/engine/sprite.h"
#include "platform/engine/sprite_frame.h"
#include "support/account_msg_writer.h"
#include "support/files.h"
#include "support/loopback_server.h"
#include "support/scene_opens.h"

namespace logintest {
namespace {

using testsupport::AccountScript;
using testsupport::AccountServer;
using testsupport::Bytes;
using testsupport::GameServer;
using testsupport::LoginClient;
using testsupport::RoleListRow;

// Written with accents here, while the creation scene's tests expect the same words without them,
// so the two texts cannot be swapped.
const std::string kConnectFailed = "Kết nối máy chủ thất bại";
const std::string kMaintenance = "Máy chủ đang bảo trì!";

// Builds one row of the role list. The defaults give a level 10 male of series 0 with faction 255,
// which the list shows as having no faction.
RoleListRow Row(const std::string &name, int series = 0, int sex = 0, int level = 10, int faction = 255,
                int32_t time = 0) {
    RoleListRow r;
    r.name = name;
    r.sex = static_cast<uint8_t>(sex);
    r.level = static_cast<uint8_t>(level);
    r.faction = static_cast<uint8_t>(faction);
    // The row stores the series counted from 1, so series 0 is sent as 1 and series 3 as 4.
    r.seriesField = static_cast<int16_t>(series + 1);
    r.time = time;
    return r;
}

// Holds the loopback client that logs in ahead of the scene, and the helpers that read list items,
// colours and figures back from it.
class SelPlayerTest : public LoginSceneTest {
protected:
    // Logs in with the loopback client and opens the selection on the role list it got.
    KuiSelPlayer *ToSelection(AccountServer &server) {
        // The steps depend on each other: connect, send the login, read its answer, then read the
        // list. The && chain stops at the first failure and the caller gets null, so tests assert
        // on the result before using it.
        host::setSetting(kSettingAccountPort, std::to_string(server.port()));
        LoginClient::Choose(server.port(), "admin", LoginClient::Digest("pw"));
        LoginClient::LoginAnswer answer;
        if (!client.ConnectAccount() || !client.SendLogin() || !client.ReadLoginAnswer(answer) ||
            !client.ReadRoleList())
            return nullptr;
        g_OpenScene(SceneNames::kSelect);
        h.step();
        return Running<KuiSelPlayer>();
    }
    eng::Widget *Item(KuiSelPlayer *p, int i) { return p->list() ? p->list()->itemAt(i) : nullptr; }
    std::string LabelText(KuiSelPlayer *p, int i, int tag) {
        eng::Widget *item = Item(p, i);
        eng::Label *l = item ? dynamic_cast<eng::Label *>(item->childByTag(tag)) : nullptr;
        return l ? l->string() : std::string("<none>");
    }
    // A point of the item's button that no label covers, read back from the frame.
    testsupport::Pixel ItemPixel(KuiSelPlayer *p, int i) {
        // A frame is drawn first so that the pixel shows the current selection. The item must
        // exist, since it is used without a null check.
        h.step();
        const eng::Vec2 w = Item(p, i)->convertToWorldSpace(eng::Vec2(265, 4));
        // World positions are in design units and are scaled to the frame's pixels; half of
        // kDesignWidth becomes half of kFrameWidth.
        return h.pixel(static_cast<int>(w.x * kFrameWidth / kDesignWidth),
                       static_cast<int>(w.y * kFrameHeight / kDesignHeight));
    }
    static bool Near(testsupport::Pixel px, std::array<uint8_t, 3> c) {
        // Each channel may differ by up to 11, so small drawing differences do not fail a colour
        // check.
        return std::abs(px.r - c[0]) < 12 && std::abs(px.g - c[1]) < 12 && std::abs(px.b - c[2]) < 12;
    }
    // The figure shows a frame of this animation.
    static bool Shows(KuiSelPlayer *p, const std::string &animation) {
        // Textures are compared, so any frame of the animation counts as a match. An animation
        // missing from the cache, or a missing figure, gives false.
        eng::Animation *a = eng::AnimationCache::instance().animationByName(animation);
        eng::Sprite *f = p->figure();
        if (!a || !f)
            return false;
        for (eng::SpriteFrame *sf : a->frames())
            if (sf->texture() == f->texture())
                return true;
        return false;
    }
    bool WaitNotice(KuiSelPlayer *p, const std::string &text) {
        return StepUntil([&] { return NoticeText(p) == text; });
    }

    LoginClient client{3000};
};

// Starts at the login screen and not with ToSelection, so the packets of all three stages are
// checked: account login, role choice and game login.
TEST_F(SelPlayerTest, WholeRoadFromLoginToTheMainScene) {
    GameServer game;
    AccountScript script;
    script.roleRows = {Row("Kiem", 0, 0), Row("Dao", 1, 1)};
    script.noticePort = game.port();
    script.noticeAddress = 0x7F000002; // 127.0.0.2: checked by nobody
    AccountServer server(script);
    UseServer(server.port());

    KuiLogin *login = LogIn("Admin", "secret");
    ASSERT_NE(login, nullptr);
    Bytes request;
    ASSERT_TRUE(server.nextPayload(request));
    // The account is typed as "Admin" but is sent and saved in lower case. Its field is 32 bytes
    // from offset 7, so the digest starts at 7 + 32 = 39.
    EXPECT_EQ(TextAt(request, 7, 32), "admin");
    EXPECT_EQ(TextAt(request, 39, 64), LoginClient::Digest("secret"));
    EXPECT_EQ(ReadCommon("LastLogin", "X"), "admin");

    ASSERT_TRUE(StepUntil([&] { return Running<KuiSelPlayer>() != nullptr; }));
    KuiSelPlayer *sel = Running<KuiSelPlayer>();
    ASSERT_EQ(sel->list()->items().size(), 2u);
    // With no row tapped yet, the first one carries the selected colour.
    EXPECT_TRUE(Near(ItemPixel(sel, 0), testsupport::kSelectedTabColour));
    EXPECT_TRUE(Near(ItemPixel(sel, 1), testsupport::kTabColour));

    TapNode(Item(sel, 1));
    EXPECT_EQ(sel->selectedIndex(), 1);
    EXPECT_TRUE(Near(ItemPixel(sel, 1), testsupport::kSelectedTabColour));
    EXPECT_TRUE(Near(ItemPixel(sel, 0), testsupport::kTabColour));
    // Series 1, sex 1, select action: the tap on "Dao" also changed the figure.
    EXPECT_TRUE(Shows(sel, "1_1_1"));

    TapNode(sel->enterItem());
    Bytes choice;
    ASSERT_TRUE(server.nextPayload(choice));
    ASSERT_EQ(choice.size(), kSelectRoleSize);
    // The choice opens with its id and four zero bytes; the role name follows in a 32-byte field
    // at offset 5.
    EXPECT_EQ(Bytes(choice.begin(), choice.begin() + 5), (Bytes{0x23, 0, 0, 0, 0}));
    EXPECT_EQ(TextAt(choice, 5, 32), "Dao");
    EXPECT_EQ(ReadCommon("LastSelPlayer", "X"), "Dao");

    Bytes gameLogin;
    // Waiting for the step keeps frames running, and by the time it is reached the game login has
    // been sent and can be read.
    ASSERT_TRUE(StepUntil([&] { return sel->loginStep() == LOGIN_STEP_ENTERED; }));
    ASSERT_TRUE(game.nextPayload(gameLogin));
    // Message id, then the ticket from the account server, then zeros up to the fixed size.
    Bytes expect{0x42};
    expect.insert(expect.end(), std::begin(script.ticket), std::end(script.ticket));
    expect.resize(kGameLoginSize, 0);
    EXPECT_EQ(gameLogin, expect);
    // Exactly one sleep is expected on this road; creating a role expects none.
    EXPECT_EQ(Sleeps(), (std::vector<unsigned>{500000}));
    // The account connection is dropped once the game login is made, and the two flags below show
    // the change from one connection to the other.
    EXPECT_TRUE(server.waitClosedByClient(1));
    EXPECT_EQ(m_bIsClientConnecting.load(), 0);
    EXPECT_EQ(m_bIsGameSevConnecting.load(), 1);

    h.step();
    EXPECT_TRUE(Opened(SceneNames::kMain));
    EXPECT_EQ(g_pAcclient, nullptr);
    ASSERT_NE(g_pClient, nullptr);

    // Nothing of the account, the password or its digest reached the log or the events.
    const std::string digest = LoginClient::Digest("secret");
    for (const std::string &line : log.lines())
        for (const std::string &secret : {std::string("secret"), digest, std::string("admin")})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    for (const std::string &e : Events())
        for (const std::string &secret : {std::string("secret"), digest, std::string("admin")})
            EXPECT_EQ(e.find(secret), std::string::npos) << e;
}

// The four rows sit at the edges of the name, level, faction and time formats.
TEST_F(SelPlayerTest, RowsShowNameLevelSexFactionAndTime) {
    // The faction's shown name is stored in TCVN bytes, while the list is expected to show it in
    // UTF-8.
    const std::string showName = g_Utf8ToTcvn("Thiếu Lâm");
    const std::string factionFile = pak.dir().file("settings/faction/" + utf2gbk("门派设定.ini"));
    ASSERT_TRUE(testsupport::WriteFile(factionFile, "[13]\nShowName=" + showName + "\n"));
    ASSERT_EQ(g_Faction.Init(), 1);
    AccountScript script;
    // The 20-letter name is cut to 15. Level 200 is shown as it is, but 201 becomes 1 with a
    // second count of 1. Times are shown seven hours ahead of UTC: 61200 seconds is 17:00, which
    // becomes midnight of the next day, and -25200 becomes midnight of 1 January 1970.
    script.roleRows = {Row("ABCDEFGHIJKLMNOPQRST", 0, 0, 200, 13, 0), Row("B", 0, 1, 201, 255, 61200),
                       Row("C", 0, 0, 90, 40, 86399), Row("D", 0, 1, 0, 0, -25200)};
    AccountServer server(script);
    KuiSelPlayer *sel = ToSelection(server);
    g_Faction.Init();
    ASSERT_NE(sel, nullptr);
    ASSERT_EQ(sel->list()->items().size(), 4u);
    struct Case {
        const char *name, *level, *sexFaction, *time;
    } cases[] = {
        {"ABCDEFGHIJKLMNO", "200 cấp 0 TS", "Nam Thiếu Lâm", "1970-01-01 07:00:00"},
        {"B", "1 cấp 1 TS", "Nữ Chưa vào phái", "1970-01-02 00:00:00"},
        {"C", "90 cấp 0 TS", "Nam Chưa vào phái", "1970-01-02 06:59:59"},
        {"D", "0 cấp 0 TS", "Nữ ", "1970-01-01 00:00:00"},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(LabelText(sel, i, KuiSelPlayer::TAG_NAME), cases[i].name);
        EXPECT_EQ(LabelText(sel, i, KuiSelPlayer::TAG_LEVEL), cases[i].level);
        EXPECT_EQ(LabelText(sel, i, KuiSelPlayer::TAG_SEX_FACTION), cases[i].sexFaction);
        EXPECT_EQ(LabelText(sel, i, KuiSelPlayer::TAG_TIME), cases[i].time);
        EXPECT_EQ(Item(sel, i)->tag(), i);
        // The first row is 80 high and the rows below it 90.
        EXPECT_EQ(Item(sel, i)->contentSize().height, i == 0 ? 80 : 90);
    }
}

// The saved name is looked up among the roles, so "Third" selects index 2 instead of the first
// row. It has to be written before the scene opens.
TEST_F(SelPlayerTest, LastChosenRoleIsSelectedAtOpening) {
    WriteCommon("LastSelPlayer", "X", "Third");
    AccountScript script;
    script.roleRows = {Row("First", 0, 0), Row("Second", 1, 0), Row("Third", 3, 1)};
    AccountServer server(script);
    KuiSelPlayer *sel = ToSelection(server);
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->selectedIndex(), 2);
    EXPECT_TRUE(Near(ItemPixel(sel, 2), testsupport::kSelectedTabColour));
    EXPECT_TRUE(Near(ItemPixel(sel, 0), testsupport::kTabColour));
    EXPECT_TRUE(Shows(sel, "3_1_1"));
    // After the select animation the idle one runs.
    h.step(30, 0.1);
    // The last part of the animation name is the action: 1 while selecting, 0 when idle.
    EXPECT_TRUE(Shows(sel, "3_1_0"));
}

TEST_F(SelPlayerTest, SelectSoundsAndTheAnimationCache) {
    AccountScript script;
    script.roleRows = {Row("Water", 2, 0), Row("Wood", 1, 1)};
    AccountServer server(script);
    KuiSelPlayer *sel = ToSelection(server);
    ASSERT_NE(sel, nullptr);
    // The shell records the sound argument as a number made from the pointer. The count therefore
    // matches the address and not the text, and SelectSound must return the same pointer on each
    // call.
    auto soundCalls = [&](const char *file) {
        const std::string call =
            "OperationRequest 22 " + std::to_string(static_cast<long long>(reinterpret_cast<uintptr_t>(file))) + " 0";
        return std::count(shell.calls.begin(), shell.calls.end(), call);
    };
    // Null means no select sound; series 2 male has none, and neither does series 5, which is past
    // the last series.
    EXPECT_EQ(KuiSelPlayer::SelectSound(2, 0), nullptr);
    EXPECT_EQ(KuiSelPlayer::SelectSound(5, 0), nullptr);
    ASSERT_STREQ(KuiSelPlayer::SelectSound(1, 1), "sound/select/sound_mf.wav");
    // The first role (series 2, male) has no select sound: only the scene's own sound plays.
    for (const std::string &c : shell.Named("OperationRequest"))
        EXPECT_TRUE(c == "OperationRequest 22 0 1" || c == "OperationRequest 22 0 0") << c;
    TapNode(Item(sel, 1));
    // Choosing the second role plays its sound once.
    EXPECT_EQ(soundCalls(KuiSelPlayer::SelectSound(1, 1)), 1);

    eng::Animation *a = sel->creatSpranimation(1, KuiSelPlayer::ACTION_SELECT, 1);
    // The count is taken after the first call, so the second must find the same animation in the
    // cache and add nothing.
    const size_t n = eng::AnimationCache::instance().count();
    EXPECT_EQ(sel->creatSpranimation(1, KuiSelPlayer::ACTION_SELECT, 1), a);
    EXPECT_EQ(eng::AnimationCache::instance().count(), n);
    EXPECT_EQ(a->frames().size(), 3u);
    // The arguments after the base are sex, series and action. Series 5 has no name, so the result
    // is empty; sex 1 with series 4 gives the Earth and female names in GBK.
    EXPECT_EQ(KuiSelPlayer::GetRoleImageName("base", 0, 5, 0), "");
    EXPECT_EQ(KuiSelPlayer::GetRoleImageName("base", 1, 4, 1),
              "base_" + utf2gbk("土") + "_" + utf2gbk("女") + "_1.spr");
}

TEST_F(SelPlayerTest, NewRoleOpensTheNativePlaceUpToTwoRoles) {
    for (int roles : {0, 2, 3}) {
        SCOPED_TRACE(roles);
        testsupport::ClearSceneTable();
        RegisterLoginScenes();
        AccountScript script;
        script.roleRows.clear();
        script.roles.clear();
        for (int i = 0; i < roles; ++i)
            script.roles.push_back("R" + std::to_string(i));
        script.roleCount = roles;
        AccountServer server(script);
        KuiSelPlayer *sel = ToSelection(server);
        ASSERT_NE(sel, nullptr);
        EXPECT_EQ(sel->list()->items().size(), static_cast<size_t>(roles));
        if (roles == 0) {
            TapNode(sel->enterItem());
            EXPECT_EQ(sel->loginStep(), LOGIN_STEP_ROLE_LIST_READY);
            EXPECT_EQ(Notice(sel), nullptr);
            EXPECT_EQ(sel->figure(), nullptr);
        }
        TapNode(sel->newItem());
        EXPECT_EQ(Opened(SceneNames::kNativePlace), roles <= 2);
        // The account connection stays for the creation.
        EXPECT_NE(g_pAcclient, nullptr);
        LoginClient::CloseAccount();
    }
}

// One answer of the account server to a role choice, with the notice text it must produce.
struct NoticeCase {
    const char *name; // empty: the chosen one
    int32_t result;
    std::string text;
};

TEST_F(SelPlayerTest, RefusedNoticesKeepTheStep) {
    // A notice naming a different role is treated as maintenance, as is result 2. Result 3 means
    // full, and the unlisted 9 falls back to the connection failure text.
    const NoticeCase cases[] = {
        {"Other", 1, kMaintenance},
        {"", 3, "Máy chủ đã đầy!"},
        {"", 2, kMaintenance},
        {"", 9, kConnectFailed},
    };
    for (const NoticeCase &c : cases) {
        SCOPED_TRACE(c.text + " " + std::to_string(c.result));
        AccountScript script;
        script.roles = {"Kiem"};
        script.noticeName = c.name;
        script.noticeResult = c.result;
        AccountServer server(script);
        KuiSelPlayer *sel = ToSelection(server);
        ASSERT_NE(sel, nullptr);
        TapNode(sel->enterItem());
        // Enter is disabled as soon as it is pressed, before any answer arrives.
        EXPECT_FALSE(sel->enterItem()->isEnabled());
        ASSERT_TRUE(WaitNotice(sel, c.text));
        EXPECT_EQ(sel->loginStep(), LOGIN_STEP_WAIT_GAME_LOGIN);
        // The sleep seen on the way into the game must not happen when the choice is refused.
        EXPECT_TRUE(Sleeps().empty());
        LoginClient::CloseAccount();
        LoginClient::DropGame();
    }
}

TEST_F(SelPlayerTest, EnterPressedTwiceSendsOneChoice) {
    AccountScript script;
    script.roles = {"Kiem"};
    // Without a notice the scene stays waiting, which is the state the second press has to meet.
    script.sendNotice = false;
    AccountServer server(script);
    KuiSelPlayer *sel = ToSelection(server);
    ASSERT_NE(sel, nullptr);
    Bytes login, choice;
    // Payloads are queued in order, so the login is taken out first to leave the role choice as
    // the next one.
    ASSERT_TRUE(server.nextPayload(login));
    TapNode(sel->enterItem());
    EXPECT_EQ(NoticeText(sel), "Đang đăng nhập vào trò chơi");
    // Called directly because the disabled button would stop a second tap; this way the callback
    // itself must refuse.
    sel->mainEnterCallback(nullptr);
    ASSERT_TRUE(server.nextPayload(choice));
    EXPECT_EQ(choice[0], C2S_ACC_SELECT_ROLE);
    EXPECT_FALSE(server.nextPayload(choice, 300));
}

TEST_F(SelPlayerTest, ClosedGamePortFailsAndClosingReturnsToLogin) {
    AccountScript script;
    script.roles = {"Kiem"};
    script.noticePort = testsupport::UnusedLoopbackPort();
    AccountServer server(script);
    KuiSelPlayer *sel = ToSelection(server);
    ASSERT_NE(sel, nullptr);
    TapNode(sel->enterItem());
    ASSERT_TRUE(WaitNotice(sel, kConnectFailed));
    EXPECT_EQ(sel->loginStep(), LOGIN_STEP_WAIT_GAME_LOGIN);
    EXPECT_FALSE(sel->widgetLayer()->isVisible());
    testsupport::Tap(testsupport::LoginPoints::kNoticeBackX, testsupport::LoginPoints::kNoticeBackY);
    h.step();
    EXPECT_EQ(testsupport::OpenedSceneNames().back(), SceneNames::kLogin);
    EXPECT_EQ(g_pClient, nullptr);
    EXPECT_EQ(m_bIsClientConnecting.load(), 0);
    EXPECT_TRUE(server.waitClosedByClient(1));
}

// Sends one frame holding two ordinary messages, a switch message and a third ordinary one. The
// first two must reach the core; the one behind the switch must not.
TEST_F(SelPlayerTest, EarlyGameMessagesGoToTheCoreUpToTheSwitch) {
    std::vector<int> fixed;
    // Takes the first two ids with a positive size, leaving out the switch id, since its presence
    // here would end the forwarding too early.
    for (int id = kS2CProtocolBegin; id <= kS2CProtocolEnd && fixed.size() < 2; ++id)
        if (id != S2C_SWITCH_GAME_SERVER && g_GetProtocolSize(static_cast<uint8_t>(id)) > 0)
            fixed.push_back(id);
    ASSERT_EQ(fixed.size(), 2u);
    GameServer game;
    AccountScript script;
    script.roles = {"Kiem"};
    script.noticePort = game.port();
    AccountServer server(script);
    KuiSelPlayer *sel = ToSelection(server);
    ASSERT_NE(sel, nullptr);
    TapNode(sel->enterItem());
    ASSERT_TRUE(StepUntil([&] { return sel->loginStep() == LOGIN_STEP_ENTERED; }));
    Bytes gameLogin;
    ASSERT_TRUE(game.nextPayload(gameLogin));

    Bytes frame;
    for (int id : fixed) {
        // The protocol size includes the id byte, so the id goes into the first byte of a buffer
        // of exactly that size.
        Bytes m(static_cast<size_t>(g_GetProtocolSize(static_cast<uint8_t>(id))), 0);
        m[0] = static_cast<uint8_t>(id);
        frame.insert(frame.end(), m.begin(), m.end());
    }
    Bytes sw(30, 0);
    sw[0] = S2C_SWITCH_GAME_SERVER;
    frame.insert(frame.end(), sw.begin(), sw.end());
    Bytes last(static_cast<size_t>(g_GetProtocolSize(static_cast<uint8_t>(fixed[0]))), 0);
    last[0] = static_cast<uint8_t>(fixed[0]);
    frame.insert(frame.end(), last.begin(), last.end());
    // Calls recorded on the way into the game are cleared so that the count covers this frame
    // alone.
    shell.calls.clear();
    game.sendFrame(frame);
    ASSERT_TRUE(StepUntil([&] { return !shell.Named("NetMsgCallbackFunc").empty(); }));
    // The wait above ends at the first callback. The extra frames give a third message time to
    // come through, so the count of two is not read too early.
    h.step(5);
    EXPECT_EQ(shell.Named("NetMsgCallbackFunc").size(), 2u);
}

} // namespace
} // namespace logintest
