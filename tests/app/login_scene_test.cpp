#include "login_fixture.h"

#include "base/code_page.h"
#include "platform/engine/list_view.h"
#include "support/account_msg_writer.h"
#include "support/scene_opens.h"
#include "support/server_list_writer.h"

namespace logintest {
namespace {

using testsupport::AccountScript;
using testsupport::AccountServer;
using testsupport::Bytes;
using testsupport::LoginClient;

// Notice texts shared by several tests. They are compared whole, so they have to match the scene's
// wording to the letter.
const std::string kConnectFailed = "Kết nối máy chủ thất bại";
const std::string kConnectingTo = "Đang kết nối đến máy chủ";

// Follows a login from the request to the role selection. The account is typed as "Admin" to show
// that its lower-case form is both sent and saved.
TEST_F(LoginSceneTest, LoginSendsTheRequestAndHandsOverOnTheRoleList) {
    AccountScript script;
    script.roles = {"Kiem", "Dao"};
    AccountServer server(script);
    ASSERT_TRUE(server.listening());
    UseServer(server.port());

    KuiLogin *login = LogIn("Admin", "secret");
    ASSERT_NE(login, nullptr);
    // Looked at after the selection replaced it.
    login->retain();
    // Taking the payload first proves what was sent before the answer moves the client on to
    // another scene.
    Bytes request;
    ASSERT_TRUE(server.nextPayload(request));
    ASSERT_EQ(request.size(), kAccLoginSize);
    EXPECT_EQ(request[0], C2S_ACC_LOGIN);
    // The account field covers 32 bytes from offset 7, so the digest begins at 7 + 32 = 39. Its 64
    // characters end at 103, well within the 203 bytes.
    EXPECT_EQ(TextAt(request, 7, 32), "admin");
    EXPECT_EQ(TextAt(request, 39, 64), LoginClient::Digest("secret"));
    EXPECT_EQ(ReadCommon("LastLogin", "X"), "admin");
    EXPECT_EQ(log.count("[QV1_LOGIN] login request sent size=203"), 1u);
    // Index -1 means that no entry of the server list was chosen, so the address comes from the
    // saved setting.
    EXPECT_EQ(log.count("[QV1_LOGIN] selected server index=-1 address=127.0.0.1 source=saved"), 1u);

    ASSERT_TRUE(StepUntil([&] { return Opened(SceneNames::kSelect); }));
    EXPECT_TRUE(HasEvent("screen_login__login_success"));
    EXPECT_EQ(m_nNumRole, 2);
    EXPECT_STREQ(m_RoleList[1].szName, "Dao");
    // The step is back at 0 after the handover, which can only be read because the scene was
    // retained.
    EXPECT_EQ(login->loginStep(), 0);
    // Balances the retain above. The scene may be destroyed here, so login must not be used after
    // this line.
    login->release();
    // The connection stays open for the selection.
    EXPECT_NE(g_pAcclient, nullptr);
    EXPECT_EQ(m_bIsClientConnecting.load(), 1);
}

// An account without characters is a valid answer: the selection opens with an empty list instead
// of the login reporting a failure.
TEST_F(LoginSceneTest, EmptyRoleListStillOpensTheSelection) {
    AccountScript script;
    script.roles.clear();
    script.roleCount = 0;
    AccountServer server(script);
    UseServer(server.port());
    ASSERT_NE(LogIn("admin", "pw"), nullptr);
    ASSERT_TRUE(StepUntil([&] { return Running<KuiSelPlayer>() != nullptr; }));
    EXPECT_EQ(m_nNumRole, 0);
    EXPECT_TRUE(Running<KuiSelPlayer>()->list()->items().empty());
}

// One scripted result code and the state the scene must be in after it has handled that answer.
struct AnswerCase {
    uint32_t result;
    int step;
    const char *event; // null: none
    std::string notice;
};

// The outcome depends on the result code and on whether the answer names the account that logged
// in. Result 3, for example, returns the scene to LOGIN_STEP_READY when the account matches, but
// leaves LOGIN_STEP_ACCOUNT_SENT and raises no event when it does not.
TEST_F(LoginSceneTest, LoginAnswersSetStepEventAndNotice) {
    const AnswerCase same[] = {
        {1, LOGIN_STEP_WAIT_ROLE_LIST, "screen_login__login_success", kConnectingTo},
        {2, LOGIN_STEP_ACCOUNT_SENT, "screen_login__connect_failed", kConnectFailed},
        {3, LOGIN_STEP_READY, "screen_login__wrong_username_or_password", "Tài khoản hoặc Mật khẩu không đúng"},
        {4, LOGIN_STEP_READY, "screen_login__account_is_being_used", "Tài khoản này hiện đang được sử dụng"},
        {5, LOGIN_STEP_READY, "screen_login__account_expired", "Tài khoản đã hết hạn"},
        {10, LOGIN_STEP_ACCOUNT_SENT, "screen_login__invalid_protocol_version", "Đã có bản cập nhật mới"},
        {11, LOGIN_STEP_READY, "screen_login__account_is_locked", "Tài khoản bị khóa"},
        {7, LOGIN_STEP_ACCOUNT_SENT, "screen_login__connect_failed_default", kConnectFailed},
    };
    // Rows for an answer that carries a different account. Result 2 now reports maintenance
    // instead of a failed connection, while 10 gives the same outcome in both tables.
    const AnswerCase other[] = {
        {3, LOGIN_STEP_ACCOUNT_SENT, nullptr, "Hệ thống đang bận"},
        {2, LOGIN_STEP_ACCOUNT_SENT, "screen_login__system_maintaining", "Máy chủ đang bảo trì"},
        {6, LOGIN_STEP_ACCOUNT_SENT, nullptr, "Máy chủ đang bảo trì định kỳ"},
        {10, LOGIN_STEP_ACCOUNT_SENT, "screen_login__invalid_protocol_version", "Đã có bản cập nhật mới"},
    };
    for (int pass = 0; pass < 2; ++pass) {
        // The tables hold eight and four rows and so differ in type. Copying each into a vector
        // gives both branches of the conditional one type, and the range-for keeps the temporary
        // vector alive for the whole loop.
        for (const AnswerCase &c : pass == 0 ? std::vector<AnswerCase>(std::begin(same), std::end(same))
                                             : std::vector<AnswerCase>(std::begin(other), std::end(other))) {
            SCOPED_TRACE(std::to_string(pass) + " result " + std::to_string(c.result));
            AccountScript script;
            script.loginResult = c.result;
            // Without the role list, a result of 1 rests at LOGIN_STEP_WAIT_ROLE_LIST and can be
            // checked before the selection replaces the scene.
            script.sendRoleList = false;
            if (pass == 1)
                script.echoAccount = "someone";
            AccountServer server(script);
            UseServer(server.port());
            {
                // Events left from the previous row would be counted as this row's, so the list is
                // emptied before the login, under its lock.
                std::lock_guard<std::mutex> g(m_eventLock);
                m_events.clear();
            }
            KuiLogin *login = LogIn("admin", "pw");
            ASSERT_NE(login, nullptr);
            const std::string want = "[QV1_LOGIN] account response result=" + std::to_string(c.result);
            ASSERT_TRUE(StepUntil([&] { return log.count(want) > 0; }));
            // One further step after the log line, so that the step and notice are read once the
            // answer has been handled.
            h.step();
            EXPECT_EQ(login->loginStep(), c.step);
            EXPECT_EQ(NoticeText(login), c.notice);
            if (c.event) {
                EXPECT_TRUE(HasEvent(c.event));
            }
            // No other result event than the one of the row.
            int resultEvents = 0;
            // login_pass is left out of the count because it is not a result. A row with a null
            // event must therefore count 0, and the others exactly 1.
            for (const std::string &e : Events())
                if (e.rfind("screen_login__", 0) == 0 && e != "screen_login__login_pass")
                    ++resultEvents;
            EXPECT_EQ(resultEvents, c.event ? 1 : 0) << testing::PrintToString(Events());
            // Results 2, 3 and 10 occur in both passes. An old line would end the wait for the new
            // answer at once.
            log.clear();
            // Drops this row's connection before its server goes out of scope, so the next login
            // starts without one.
            LoginClient::CloseAccount();
        }
    }
}

// The server stays silent and the answers are handed straight to AcceptNetMsg. They carry result 3
// for the right account, which would move the step to LOGIN_STEP_READY if accepted, so an
// unchanged step proves that they were dropped.
TEST_F(LoginSceneTest, MalformedAnswersAreIgnored) {
    AccountScript script;
    script.sendLoginAnswer = false;
    AccountServer server(script);
    UseServer(server.port());
    KuiLogin *login = LogIn("admin", "pw");
    ASSERT_NE(login, nullptr);
    Bytes request;
    ASSERT_TRUE(server.nextPayload(request));
    ASSERT_EQ(login->loginStep(), LOGIN_STEP_ACCOUNT_SENT);
    const std::string digest = LoginClient::Digest("pw");
    // Complete apart from its version, which is 4 where the other two messages carry 5.
    testsupport::MsgBytes version4 = testsupport::WriteAccLoginResult(3, 4, "admin", digest);
    testsupport::MsgBytes length201 = testsupport::WriteAccLoginResult(3, 5, "admin", digest);
    // Only the length stored inside the message changes. The buffer keeps its full size, so this
    // tests the stored value and not the byte count passed in.
    length201[1] = 201;
    testsupport::MsgBytes short202 = testsupport::WriteAccLoginResult(3, 5, "admin", digest);
    // The reverse case: the stored length is untouched, but the buffer ends at 202 bytes.
    short202.resize(202);
    for (const testsupport::MsgBytes &m : {version4, length201, short202}) {
        login->AcceptNetMsg(m.data(), m.size());
        h.step();
        EXPECT_EQ(login->loginStep(), LOGIN_STEP_ACCOUNT_SENT);
        EXPECT_EQ(NoticeText(login), kConnectingTo);
    }
    // No response line at all shows that the messages were rejected before their result was looked
    // at.
    EXPECT_EQ(log.count("[QV1_LOGIN] account response"), 0u);
}

// The server takes the request and hangs up. The scene has to notice the closed socket while
// waiting, tell the player and clear the connecting flag.
TEST_F(LoginSceneTest, ServerClosingBeforeTheAnswerFails) {
    AccountScript script;
    script.closeAfterLogin = true;
    AccountServer server(script);
    UseServer(server.port());
    KuiLogin *login = LogIn("admin", "pw");
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(StepUntil([&] { return HasEvent("screen_login__login_failed"); }));
    EXPECT_EQ(NoticeText(login), kConnectFailed);
    EXPECT_EQ(log.count("[QV1_LOGIN] account socket closed while waiting for response"), 1u);
    EXPECT_EQ(m_bIsClientConnecting.load(), 0);
}

// The connection is made before the fields are checked, so an empty password shows a notice while
// the socket stays open. The next press must replace that socket, not add a second one beside it.
TEST_F(LoginSceneTest, EmptyPasswordKeepsTheConnectionAndASecondPressLeavesOne) {
    AccountScript script;
    script.sendRoleList = false;
    AccountServer server(script);
    UseServer(server.port());
    KuiLogin *login = LogIn("admin", "");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(NoticeText(login), "Xin nhập vào Tài khoản và Mật khẩu");
    EXPECT_EQ(m_bIsClientConnecting.load(), 1);
    ASSERT_NE(g_pAcclient, nullptr);
    EXPECT_TRUE(g_pAcclient->IsConnected());
    // One accepted connection, although no request could be sent without a password.
    EXPECT_EQ(server.accepted(), 1);

    // Pressed again while the notice is up and the first connection still open.
    ASSERT_NE(Notice(login), nullptr);
    login->passwordBox()->setText("pw");
    login->mainLoginCallback(nullptr);
    Bytes request;
    ASSERT_TRUE(server.nextPayload(request));
    EXPECT_EQ(request.size(), kAccLoginSize);
    // The first connection was closed before the second was made.
    EXPECT_TRUE(server.waitClosedByClient(1));
    // Two were accepted in all, and the first is already closed, so one remains.
    EXPECT_EQ(server.accepted(), 2);
}

// With the refused-prefix setting cleared, the saved private address is turned down before a
// socket is tried.
TEST_F(LoginSceneTest, RefusedAddressIsClearedAndNotTried) {
    host::clearSetting(kSettingRefusedPrefixes);
    WriteCommon("LastSelServer", "ServerAddress", "192.168.1.10");
    WriteCommon("LastSelServer", "ServerName", "Local");
    WriteCommon("LastSelServer", "ServerIndex", "-1");
    KuiLogin *login = LogIn("admin", "pw");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(NoticeText(login), kConnectFailed);
    // The key stays in the file with an empty value. ReadCommon alone could not show this if it
    // also gave an empty text for a missing key.
    EXPECT_TRUE(HasCommonKey("LastSelServer", "ServerAddress"));
    EXPECT_EQ(ReadCommon("LastSelServer", "ServerAddress"), "");
    EXPECT_EQ(ReadCommon("LastSelServer", "ServerName"), "");
    // Nothing stands before the colon because the address had already been emptied when the line
    // was written.
    EXPECT_EQ(log.count("[QV1_LOGIN] account socket connect failed :5425"), 1u);
    EXPECT_EQ(m_bIsClientConnecting.load(), 0);
}

// The saved index counts across groups and skips entries without a name. Here A is 0, B is 1, C is
// 2 and Loopback is 3; counting the nameless entry would make index 3 point to C at 10.0.1.1.
TEST_F(LoginSceneTest, ServerIndexCountsOnlyWholeEntries) {
    AccountScript script;
    script.sendLoginAnswer = false;
    AccountServer server(script);
    // The list gives addresses only, so the server's port is set separately.
    host::setSetting(kSettingAccountPort, std::to_string(server.port()));
    const std::string list = testsupport::ServerListText({
        {{{"A", "10.0.0.1", ""}, {"B", "10.0.0.2", ""}}},
        {{{"", "10.0.1.0", ""}, {"C", "10.0.1.1", ""}, {"Loopback", "127.0.0.1", ""}}},
    });
    ASSERT_TRUE(testsupport::WriteFile(pak.dir().file("Settings/ServerList.ini"), list));
    // A wrong saved address shows that the list entry wins over it and that the file is corrected
    // afterwards.
    WriteCommon("LastSelServer", "ServerAddress", "10.9.9.9");
    WriteCommon("LastSelServer", "ServerIndex", "3");
    KuiLogin *login = LogIn("admin", "pw");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(log.count("[QV1_LOGIN] selected server index=3 address=127.0.0.1 source=server-list"), 1u);
    EXPECT_EQ(ReadCommon("LastSelServer", "ServerAddress"), "127.0.0.1");
    EXPECT_EQ(ReadCommon("LastSelServer", "ServerName"), "Loopback");
    EXPECT_EQ(std::string(m_ClientChoices.szServerName), "Loopback");
    EXPECT_EQ(m_ClientChoices.nServerIndex, 3);
    Bytes request;
    EXPECT_TRUE(server.nextPayload(request));
}

// Follows the remembered digest through three scenes: saved in sealed form, restored and sent
// unchanged, then given up once the player types.
TEST_F(LoginSceneTest, RememberedDigestIsSealedRestoredAndReplacedByTyping) {
    AccountScript script;
    script.sendLoginAnswer = false;
    AccountServer server(script);
    UseServer(server.port());
    const std::string digest = LoginClient::Digest("secret");
    ASSERT_NE(LogIn("admin", "secret"), nullptr);
    Bytes request;
    ASSERT_TRUE(server.nextPayload(request));
    const std::string stored = ReadCommon("LastLogin", "Y");
    EXPECT_EQ(stored.rfind(KUiBase::kSealedPrefix, 0), 0u) << stored;
    // Searches the whole file, so the clear digest may not appear under some other key either.
    EXPECT_EQ(CommonText().find(digest), std::string::npos);
    LoginClient::CloseAccount();

    // A new scene restores it, and the same digest goes out.
    KuiLogin *login = OpenLogin();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->accountBox()->text(), "admin");
    // The box holds 16 characters, so it shows only the start of the 64-character digest. The mark
    // tells the scene to send the full digest; without it these 16 characters would be hashed as
    // if they were a password.
    EXPECT_EQ(login->passwordBox()->text(), digest.substr(0, 16));
    EXPECT_TRUE(login->storedDigestMark());
    TapNode(login->loginItem());
    ASSERT_TRUE(server.nextPayload(request));
    EXPECT_EQ(TextAt(request, 39, 64), digest);
    LoginClient::CloseAccount();

    // Typing a letter makes the digest of the new text go out.
    login = OpenLogin();
    ASSERT_NE(login, nullptr);
    Type(login->passwordBox(), "x");
    EXPECT_FALSE(login->storedDigestMark());
    TapNode(login->loginItem());
    ASSERT_TRUE(server.nextPayload(request));
    // The digest is that of "x" alone, so nothing of the restored text may remain in front of the
    // typed letter.
    EXPECT_EQ(TextAt(request, 39, 64), LoginClient::Digest("x"));
}

// The flag, the tint and the saved value must change together. White goes with "1" and black with
// "0", and the first tap turns remembering off because the scene opens with it on.
TEST_F(LoginSceneTest, RememberButtonTogglesFlagAndTint) {
    KuiLogin *login = OpenLogin();
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->rememberFlag());
    const eng::Color3B white(255, 255, 255), black(0, 0, 0);
    EXPECT_EQ(login->rememberItem()->color(), white);
    TapNode(login->rememberItem());
    EXPECT_FALSE(login->rememberFlag());
    EXPECT_EQ(login->rememberItem()->color(), black);
    EXPECT_EQ(ReadCommon("LastLogin", "Z"), "0");
    TapNode(login->rememberItem());
    EXPECT_TRUE(login->rememberFlag());
    EXPECT_EQ(login->rememberItem()->color(), white);
    EXPECT_EQ(ReadCommon("LastLogin", "Z"), "1");
}

// The first login leaves a sealed digest behind, so that the second one has something to erase.
TEST_F(LoginSceneTest, NotRememberingErasesTheDigest) {
    AccountScript script;
    script.sendLoginAnswer = false;
    AccountServer server(script);
    UseServer(server.port());
    ASSERT_NE(LogIn("admin", "secret"), nullptr);
    Bytes request;
    ASSERT_TRUE(server.nextPayload(request));
    ASSERT_TRUE(HasCommonKey("LastLogin", "Y"));
    LoginClient::CloseAccount();
    // Written straight to the file, so the new scene has to take the choice from there and not
    // from a tap.
    WriteCommon("LastLogin", "Z", "0");
    KuiLogin *login = OpenLogin();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->rememberItem()->color(), eng::Color3B(0, 0, 0));
    EXPECT_EQ(login->passwordBox()->text(), "");
    Type(login->passwordBox(), "secret");
    TapNode(login->loginItem());
    ASSERT_TRUE(server.nextPayload(request));
    // The key itself is gone, not merely emptied.
    EXPECT_FALSE(HasCommonKey("LastLogin", "Y"));
}

// Typed text stops at 32 characters in the account box and 16 in the password box.
TEST_F(LoginSceneTest, TheBoxesTakeAtMostTheirStatedCharacters) {
    struct Case {
        bool password;
        size_t typed, kept;
    } cases[] = {{false, 31, 31}, {false, 32, 32}, {false, 33, 32},
                 {true, 15, 15},  {true, 16, 16},  {true, 17, 16}};
    KuiLogin *login = OpenLogin();
    ASSERT_NE(login, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.typed) + (c.password ? " in the password box" : " in the account box"));
        eng::EditBox *box = c.password ? login->passwordBox() : login->accountBox();
        // Removes the previous row's text, which would otherwise use up part of the limit.
        box->setText("");
        Type(box, std::string(c.typed, 'k'));
        EXPECT_EQ(box->text(), std::string(c.kept, 'k'));
    }
}

// An account of 32 characters fits the box but not the wire field, whose last byte is kept for the
// terminator.
TEST_F(LoginSceneTest, LongAccountIsCutOnTheWire) {
    AccountScript script;
    script.sendLoginAnswer = false;
    AccountServer server(script);
    UseServer(server.port());
    const std::string account(32, 'a');
    ASSERT_NE(LogIn(account, "pw"), nullptr);
    Bytes request;
    ASSERT_TRUE(server.nextPayload(request));
    EXPECT_EQ(TextAt(request, 7, 32), std::string(31, 'a'));
    // The field's last byte is 7 + 31 = 38. It must be zero even though the account had a
    // character for it.
    EXPECT_EQ(request[38], 0);
    // The cut affects the message only; the saved account keeps all 32 characters.
    EXPECT_EQ(ReadCommon("LastLogin", "X"), account);
}

TEST_F(LoginSceneTest, CancelAndServerButtonStopTheConnection) {
    struct Case {
        bool cancel;
        const char *scene;
    } cases[] = {{true, SceneNames::kStart}, {false, SceneNames::kServers}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scene);
        {
            std::lock_guard<std::mutex> g(m_eventLock);
            m_events.clear();
        }
        AccountScript script;
        script.sendLoginAnswer = false;
        AccountServer server(script);
        UseServer(server.port());
        KuiLogin *login = LogIn("admin", "pw");
        ASSERT_NE(login, nullptr);
        Bytes request;
        ASSERT_TRUE(server.nextPayload(request));
        // The notice hides the widgets; closing it through its button stops the connection too,
        // so the buttons are pressed by their handlers here.
        if (c.cancel)
            login->mainCancelCallback(nullptr);
        else
            login->mainChangeServerCallback(nullptr);
        EXPECT_EQ(testsupport::OpenedSceneNames().back(), c.scene);
        EXPECT_EQ(m_bIsClientConnecting.load(), 0);
        EXPECT_TRUE(server.waitClosedByClient(1));
        EXPECT_EQ(HasEvent("screen_login__canceled"), c.cancel);
    }
}

// Closing the notice ends the connection without leaving the scene. The step is not rewound: it
// stays at LOGIN_STEP_ACCOUNT_SENT.
TEST_F(LoginSceneTest, ClosingTheNoticeStopsTheConnectionAndKeepsTheStep) {
    AccountScript script;
    script.sendLoginAnswer = false;
    AccountServer server(script);
    UseServer(server.port());
    KuiLogin *login = LogIn("admin", "pw");
    ASSERT_NE(login, nullptr);
    Bytes request;
    ASSERT_TRUE(server.nextPayload(request));
    // The widgets are hidden while the notice is up and must return with its removal, or the
    // player could not press login again.
    EXPECT_FALSE(login->widgetLayer()->isVisible());
    testsupport::Tap(testsupport::LoginPoints::kNoticeBackX, testsupport::LoginPoints::kNoticeBackY);
    h.step();
    EXPECT_EQ(Notice(login), nullptr);
    EXPECT_TRUE(login->widgetLayer()->isVisible());
    EXPECT_EQ(m_bIsClientConnecting.load(), 0);
    EXPECT_EQ(login->loginStep(), LOGIN_STEP_ACCOUNT_SENT);
    EXPECT_TRUE(server.waitClosedByClient(1));
    EXPECT_EQ(Running<KuiLogin>(), login);
}

// Repeats the fixture without the notice's background picture, which makes the notice impossible
// to create.
class LoginWithoutNoticeTest : public LoginSceneTest {
protected:
    testsupport::LoginArtOptions artOptions() const override {
        testsupport::LoginArtOptions o;
        o.noticeBackground = false;
        return o;
    }
};

// A notice that cannot be built must not stop the login: the request still goes out, and the
// widgets stay visible because nothing covers them.
TEST_F(LoginWithoutNoticeTest, SceneKeepsWorkingWithoutTheNotice) {
    AccountScript script;
    script.sendLoginAnswer = false;
    AccountServer server(script);
    UseServer(server.port());
    KuiLogin *login = LogIn("admin", "pw");
    ASSERT_NE(login, nullptr);
    Bytes request;
    ASSERT_TRUE(server.nextPayload(request));
    EXPECT_EQ(Notice(login), nullptr);
    EXPECT_TRUE(login->widgetLayer()->isVisible());
    EXPECT_GE(log.count("[QV1_LOGIN] connection notice unavailable"), 1u);
    // create reports the missing picture by returning null, so its callers have to check the
    // result.
    EXPECT_EQ(KuiConnectInfo::create("x", nullptr, nullptr, nullptr), nullptr);
}

} // namespace
} // namespace logintest
