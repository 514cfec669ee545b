#include <algorithm>
#include <cstdlib>

#include "base/code_page.h"
#include "creation_fixture.h"
#include "platform/engine/menu.h"
#include "platform/engine/sprite.h"
#include "support/scene_opens.h"

namespace logintest {
namespace {

using testsupport::AccountScript;
using testsupport::AccountServer;
using testsupport::Bytes;
using testsupport::CreationPoints;
using testsupport::GameServer;
using testsupport::LoginClient;
using testsupport::LoginPoints;

constexpr uint32_t kSecondLoopback = 0x7F000002; // 127.0.0.2

// Expected for "abc" and for an empty box, before any connection is made.
const std::string kNameLength = "Tên nhân vật độ dài 6-12 ký tự";
const std::string kNameTaken = "Tên nhân vật đã có hoặc không hợp lệ";
const std::string kFull = "Máy chủ đã đầy!";

// Where a tap hits one figure only, and where it hits both.
constexpr float kMaleOnlyX = CreationPoints::kMaleX - 100;
constexpr float kFemaleOnlyX = CreationPoints::kFemaleX + 100;
// Halfway between the two figures, where both can be hit; the figure test expects the female one
// to win there.
constexpr float kBothX = (CreationPoints::kMaleX + CreationPoints::kFemaleX) / 2;

// Builds the expected create request: four head bytes, the name, a closing zero, then the place
// with its low byte first. Place 121 ends the request as 0x79 0x00, and a nine-letter name gives 4
// + 9 + 1 + 2 = 16 bytes.
Bytes CreateRequest(int sex, int series, const std::string &name, int place) {
    Bytes b{0x21, static_cast<uint8_t>(sex), static_cast<uint8_t>(series), 0};
    b.reserve(b.size() + name.size() + 3); // GCC 12 otherwise warns of a copy past the first block
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    b.push_back(static_cast<uint8_t>(place));
    b.push_back(static_cast<uint8_t>(place >> 8));
    return b;
}

// Adds the steps the creation tests share. Helpers that return a scene can return null, so callers
// assert on the result before using it.
class NewPlayerTest : public CreationSceneTest {
protected:
    // The record the login left: account server 127.0.0.1 at the server's port, saved address.
    void Logged(uint16_t port) {
        UseServer(port);
        LoginClient::Choose(port, kAccount, LoginClient::Digest(kPassword));
    }
    // One frame is stepped before the running scene is looked up; null means that the creation
    // scene is not the one running.
    KuiNewPlayer *Open() {
        g_OpenScene(SceneNames::kCreate);
        h.step();
        return Running<KuiNewPlayer>();
    }
    void TapAt(float x, float y) {
        testsupport::Tap(x, y);
        h.step();
    }
    void CloseNotice() { TapAt(LoginPoints::kNoticeBackX, LoginPoints::kNoticeBackY); }
    // The next payload the server recorded, stepping frames while it comes.
    bool NextPayload(testsupport::LoginPeerServer &server, Bytes &out) {
        // The short wait of 1 keeps a poll from holding up the frames that make the client send
        // the payload.
        return StepUntil([&] { return server.nextPayload(out, 1); });
    }
    bool WaitNotice(KuiNewPlayer *s, const std::string &text) {
        return StepUntil([&] { return NoticeText(s) == text; });
    }
    // A name typed, a series pressed, optionally a figure tapped, then enter.
    KuiNewPlayer *Fill(const std::string &name, int series, float tapX = 0) {
        KuiNewPlayer *s = Open();
        EXPECT_NE(s, nullptr);
        if (!s)
            return nullptr;
        Type(s->nameBox(), name);
        // The series goes before the figure tap because it decides which figures are visible, and
        // a hidden figure ignores the tap. With series 2, for instance, a later tap on the male
        // figure changes nothing.
        TapNode(s->seriesItem(series));
        // Zero stands for no tap, which leaves the sex that the series press produced.
        if (tapX > 0)
            TapAt(tapX, CreationPoints::kFigureY);
        TapNode(s->enterItem());
        return s;
    }

    const std::string kAccount = "admin";
    const std::string kPassword = "pw";
};

// Follows one creation from the filled form to the main scene. The account server's notice carries
// the second address and the game server's port, so the final login has to arrive at the other
// server.
TEST_F(NewPlayerTest, WholeRoadFromCreationToTheMainScene) {
    GameServer game(20000, kSecondLoopback);
    ASSERT_TRUE(game.listening());
    AccountScript script;
    // The account starts with no roles.
    script.roles = {};
    script.noticePort = game.port();
    script.noticeAddress = kSecondLoopback;
    AccountServer server(script);
    Logged(server.port());
    // Set before Fill, since the scene takes its native place from this global when it opens. The
    // value 121 reaches the create request unchanged.
    nNativePlaceId = NATIVE_PLACE_121;

    KuiNewPlayer *s = Fill("Kiemkhach", 3, kFemaleOnlyX);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->sex(), KuiNewPlayer::SEX_FEMALE);
    Bytes login;
    ASSERT_TRUE(NextPayload(server, login));
    ASSERT_EQ(login.size(), kAccLoginSize);
    unsigned char expected[kAccLoginSize];
    // The expected login is built from the same account and digest that Logged stored, so the
    // comparison covers every byte of the packet.
    g_BuildAccLogin(expected, kAccount.c_str(), LoginClient::Digest(kPassword).c_str(), nullptr);
    EXPECT_EQ(login, Bytes(expected, expected + kAccLoginSize));
    // These offsets must hold zero in the received packet itself; the index is printed so that a
    // failure tells which one does not.
    for (size_t i : {120u, 150u, 166u, 190u, 194u, 202u})
        EXPECT_EQ(login[i], 0) << i;

    Bytes create;
    ASSERT_TRUE(NextPayload(server, create));
    // Sex 1 comes from the tap on the female figure, which series 3 leaves visible.
    EXPECT_EQ(create, CreateRequest(1, 3, "Kiemkhach", 121));
    EXPECT_EQ(create.size(), 7u + 9u);
    // The new name is saved under the same key the selection scene reads to choose its first
    // selected role.
    EXPECT_EQ(ReadCommon("LastSelPlayer", "X"), "Kiemkhach");

    Bytes gameLogin;
    ASSERT_TRUE(NextPayload(game, gameLogin));
    // The game login is its message id, the ticket handed out by the account server, and zeros up
    // to the fixed size.
    Bytes expectedLogin{C2S_GAME_LOGIN};
    expectedLogin.insert(expectedLogin.end(), script.ticket, script.ticket + kLoginTicketSize);
    expectedLogin.resize(kGameLoginSize, 0);
    EXPECT_EQ(gameLogin, expectedLogin);
    // No sleep is recorded on this road, unlike the road through role selection, which expects
    // one.
    EXPECT_TRUE(Sleeps().empty());
    EXPECT_EQ(NoticeText(s), "Dang dang nhap vao tro choi");
    ASSERT_TRUE(StepUntil([&] { return Opened(SceneNames::kMain); }));
    EXPECT_EQ(s->loginStep(), LOGIN_STEP_ENTERED);
    EXPECT_EQ(s->failMark(), KuiNewPlayer::FAIL_NONE);
    // Once the main scene opens the account client is gone, while the game client stays for play.
    EXPECT_EQ(g_pAcclient, nullptr);
    EXPECT_NE(g_pClient, nullptr);

    // No captured line holds the account or the digest.
    for (const std::string &line : log.lines()) {
        EXPECT_EQ(line.find(kAccount), std::string::npos) << line;
        EXPECT_EQ(line.find(LoginClient::Digest(kPassword)), std::string::npos) << line;
    }
}

// A silent server holds the client at the account-sent step, so the create stays pending and a
// second call can be made. Both requests come from the same kept record and must match byte for
// byte.
TEST_F(NewPlayerTest, ReloginRequestIsTheSameEveryTime) {
    AccountScript script;
    script.sendLoginAnswer = false;
    AccountServer server(script);
    Logged(server.port());
    KuiNewPlayer *s = Open();
    ASSERT_NE(s, nullptr);
    Bytes first, second;
    ASSERT_TRUE(s->ReconnectGatewayForCreate());
    EXPECT_TRUE(s->pendingCreate());
    EXPECT_EQ(s->loginStep(), LOGIN_STEP_ACCOUNT_SENT);
    // Taken before the second call, so that the first payload cannot be mistaken for the second.
    ASSERT_TRUE(server.nextPayload(first));
    ASSERT_TRUE(s->ReconnectGatewayForCreate());
    ASSERT_TRUE(server.nextPayload(second));
    EXPECT_EQ(first.size(), kAccLoginSize);
    EXPECT_EQ(first, second);

    // Without a kept account there is nothing to log in with.
    std::memset(m_ClientChoices.Account, 0xFF, sizeof(m_ClientChoices.Account));
    // An account field filled with 0xFF counts as no account, and the call reports failure.
    EXPECT_FALSE(s->ReconnectGatewayForCreate());
}

// Each case plays the road up to the create request (or its absence).
TEST_F(NewPlayerTest, CreateRequestFollowsSeriesSexNameAndPlace) {
    // A tapX of 0 means no figure is tapped. The expected sex and place are read just for rows
    // with sent true, so the zeros in the other rows carry no meaning.
    struct Case {
        const char *what;
        std::string name;
        int series;
        float tapX;
        int native;
        int serverIndex;
        bool sent;
        int sex, place;
        bool femaleHidden, maleHidden;
    };
    // Native place 7 is replaced by 53, while 20 and 53 pass through. Series 0 hides the female
    // figure, so the tap on it leaves sex 0; series 2 hides the male one and gives sex 1 without a
    // tap. The two-letter name has six bytes and gets past the check made before connecting, yet
    // no create request follows.
    const Case cases[] = {
        {"native place 7", "Kiemkhach", 3, kMaleOnlyX, 7, 0, true, 0, 53, false, false},
        {"series 0 after the female figure", "Kiemkhach", 0, kFemaleOnlyX, 20, 0, true, 0, 20, true, false},
        {"series 2", "Kiemkhach", 2, 0, 53, 0, true, 1, 53, false, true},
        {"two letters of three bytes each", "ồồ", 1, 0, 53, 0, false, 0, 0, false, false},
        {"server index -1", "Kiemkhach", 1, 0, 53, -1, false, 0, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AccountServer server(AccountScript{});
        Logged(server.port());
        // Written after Logged and before Fill, so the scene opens with the values of this case.
        m_ClientChoices.nServerIndex = c.serverIndex;
        nNativePlaceId = c.native;
        KuiNewPlayer *s = Fill(c.name, c.series, c.tapX);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->femaleFigure()->isVisible(), !c.femaleHidden);
        EXPECT_EQ(s->maleFigure()->isVisible(), !c.maleHidden);
        Bytes login, create;
        // The login arrives in every case, including those where the create request is then held
        // back.
        ASSERT_TRUE(NextPayload(server, login));
        if (c.sent) {
            ASSERT_TRUE(NextPayload(server, create));
            EXPECT_EQ(create, CreateRequest(c.sex, c.series, c.name, c.place));
        } else {
            EXPECT_TRUE(WaitNotice(s, "Ket noi may chu that bai"));
            // The longer wait gives a wrongly sent create request time to arrive before its
            // absence is accepted.
            EXPECT_FALSE(server.nextPayload(create, 300));
        }
        // Both connections are globals and would otherwise carry over into the next case.
        testsupport::LoginClient::CloseAccount();
        testsupport::LoginClient::DropGame();
    }
}

// Three letters fall below the minimum of six, so the form answers with a notice and no account
// client is made. Closing that notice keeps the same scene running, unlike the refusals that lead
// back to the login scene.
TEST_F(NewPlayerTest, ShortNameIsRefusedBeforeAnyConnection) {
    AccountServer server(AccountScript{});
    Logged(server.port());
    KuiNewPlayer *s = Fill("abc", 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(NoticeText(s), kNameLength);
    EXPECT_EQ(g_pAcclient, nullptr);
    CloseNotice();
    EXPECT_EQ(Notice(s), nullptr);
    EXPECT_EQ(Running<KuiNewPlayer>(), s);
    EXPECT_FALSE(Opened(SceneNames::kLogin));
    // An empty box gives the same notice.
    TapNode(s->enterItem());
    EXPECT_EQ(NoticeText(s), kNameLength);
    // The server's own count confirms that neither press connected.
    EXPECT_EQ(server.accepted(), 0);
}

TEST_F(NewPlayerTest, RefusalsShowTheirNoticeAndClosingLeaves) {
    struct Case {
        const char *what;
        AccountScript script;
        std::string notice;
        int step, mark;
        bool leaves;
    };
    AccountScript taken;
    taken.createResult = 0;
    AccountScript refused;
    refused.loginResult = 3;
    AccountScript full;
    full.noticeResult = SELECT_ROLE_FULL;
    const Case cases[] = {
        {"create answer 0", taken, kNameTaken, LOGIN_STEP_ROLE_LIST_READY, KuiNewPlayer::FAIL_ROLE_REFUSED, true},
        {"login answer 3", refused, "Ket noi may chu that bai", LOGIN_STEP_ROLE_LIST_READY, 0, false},
        {"notice result 3", full, kFull, LOGIN_STEP_WAIT_GAME_LOGIN, KuiNewPlayer::FAIL_SERVER_FULL, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AccountServer server(c.script);
        Logged(server.port());
        KuiNewPlayer *s = Fill("Kiemkhach", 1);
        ASSERT_NE(s, nullptr);
        s->retain();
        EXPECT_TRUE(WaitNotice(s, c.notice));
        EXPECT_EQ(s->loginStep(), c.step);
        EXPECT_EQ(s->failMark(), c.mark);
        EXPECT_FALSE(s->pendingCreate());
        CloseNotice();
        EXPECT_EQ(Opened(SceneNames::kLogin), c.leaves);
        s->release();
        testsupport::LoginClient::CloseAccount();
        testsupport::LoginClient::DropGame();
        testsupport::ClearSceneTable();
        RegisterLoginScenes();
        g_RegisterCreationScenes();
    }
}

// Series 0 shows the male figure alone, series 2 the female alone, and series 4 both. A press on a
// series settles the visible figures, and a tap then picks a sex among them.
TEST_F(NewPlayerTest, FiguresFollowTheSeriesAndTheTouchedSex) {
    KuiNewPlayer *s = Open();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->maleFigure(), nullptr);
    ASSERT_NE(s->femaleFigure(), nullptr);
    EXPECT_EQ(s->maleFigure()->tag(), KuiNewPlayer::TAG_MALE);
    EXPECT_EQ(s->femaleFigure()->tag(), KuiNewPlayer::TAG_FEMALE);
    EXPECT_EQ(s->nameBox()->tag(), KuiNewPlayer::TAG_NAME_BOX);
    // Series 0 at the start: male, the female figure hidden.
    EXPECT_EQ(s->series(), 0);
    EXPECT_EQ(s->sex(), KuiNewPlayer::SEX_MALE);
    EXPECT_FALSE(s->femaleFigure()->isVisible());
    EXPECT_TRUE(s->seriesItem(0)->isSelected());

    TapNode(s->seriesItem(4));
    EXPECT_EQ(s->series(), 4);
    EXPECT_TRUE(s->seriesItem(4)->isSelected());
    EXPECT_FALSE(s->seriesItem(0)->isSelected());
    EXPECT_TRUE(s->femaleFigure()->isVisible() && s->maleFigure()->isVisible());
    const std::vector<std::string> ops = shell.Named("OperationRequest");
    // Exact strings are counted, so a repeated request fails the test just as a missing one does.
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "OperationRequest 22 0 1"), 1);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "OperationRequest 22 0 4"), 1);

    TapAt(kBothX, CreationPoints::kFigureY);
    EXPECT_EQ(s->sex(), KuiNewPlayer::SEX_FEMALE);
    TapAt(kMaleOnlyX, CreationPoints::kFigureY);
    EXPECT_EQ(s->sex(), KuiNewPlayer::SEX_MALE);
    // The chosen figure greets: its select animation, made here, keeps its last frame.
    eng::Animation *pSelect = eng::AnimationCache::instance().animationByName("4_0_1");
    // The name reads as series, sex, action: 4_0_1 is series 4, male, select. Not restoring the
    // original frame is what leaves the last frame on show.
    ASSERT_NE(pSelect, nullptr);
    EXPECT_FALSE(pSelect->restoreOriginalFrame());
    ASSERT_NE(eng::AnimationCache::instance().animationByName("4_1_2"), nullptr);

    TapNode(s->seriesItem(2));
    EXPECT_EQ(s->sex(), KuiNewPlayer::SEX_FEMALE);
    EXPECT_FALSE(s->maleFigure()->isVisible());
    // A hidden figure takes no touch.
    TapAt(kMaleOnlyX, CreationPoints::kFigureY);
    EXPECT_EQ(s->sex(), KuiNewPlayer::SEX_FEMALE);
}

// Needs both connections open at once, so the game client is connected by hand and its flag is set
// here, while the account side goes through the scene.
TEST_F(NewPlayerTest, CancelResetsThePlacesAndDropsBothConnections) {
    AccountScript script;
    script.sendLoginAnswer = false; // the server then waits for the client to close
    AccountServer server(script);
    Logged(server.port());
    GameServer game;
    CGameClient *pGame = g_InitGameClient();
    ASSERT_TRUE(pGame && pGame->ConnectTo("127.0.0.1", game.port()) && pGame->Startup() == 1);
    m_bIsGameSevConnecting = 1;
    // Two different places are set, neither expected to survive, so a reset of just one of them
    // would show.
    nPlaceId = NATIVE_PLACE_20;
    nNativePlaceId = NATIVE_PLACE_121;
    KuiNewPlayer *s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->nativePlace(), NATIVE_PLACE_121);
    ASSERT_TRUE(s->ReconnectGatewayForCreate());
    Bytes login;
    // The login must have reached the server before cancelling; otherwise there might be no
    // connection whose closing could be seen.
    ASSERT_TRUE(server.nextPayload(login));
    TapNode(s->cancelItem());
    EXPECT_EQ(nPlaceId, NATIVE_PLACE_DEFAULT);
    EXPECT_EQ(nNativePlaceId, NATIVE_PLACE_DEFAULT);
    EXPECT_EQ(m_bIsClientConnecting.load(), 0);
    EXPECT_EQ(m_bIsGameSevConnecting.load(), 0);
    EXPECT_EQ(g_pClient, nullptr);
    EXPECT_TRUE(server.waitClosedByClient(1));
    EXPECT_TRUE(Opened(SceneNames::kLogin));
}

// Opens the scene twice, first without the text file and then with it, because the texts are
// loaded with the scene. Titles outside 0 to 4 give an empty string, and the titles also name the
// sections of the file.
TEST_F(NewPlayerTest, SeriesTextsComeEncodedFromTheirFile) {
    EXPECT_STREQ(PROP_GetTitleString(0), "Gold");
    EXPECT_STREQ(PROP_GetTitleString(4), "Earth");
    EXPECT_STREQ(PROP_GetTitleString(5), "");
    EXPECT_STREQ(PROP_GetTitleString(-1), "");
    {
        KuiNewPlayer *s = Open();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->description()->string(), "");
        EXPECT_EQ(s->seriesText(3).nLength, 0);
    }
    // The file name is built in GBK bytes, not in the UTF-8 of this source.
    const std::string path = root() + "/Ui/" + utf2gbk("五行") + ".ini";
    // Longer than a series text can hold, so the Fire entry must be cut to PROP_TEXT_MAX.
    const std::string over(600, 'x');
    ASSERT_TRUE(testsupport::WriteFile(path, testsupport::IniText({{"Gold", {{"PropText", "<color=red>Kim<color>"}}},
                                                                   {"Fire", {{"PropText", over}}}})));
    KuiNewPlayer *s = Open();
    ASSERT_NE(s, nullptr);
    const KuiNewPlayer::KSeriesText &gold = s->seriesText(0);
    // The colour tags are turned into codes, so no '<' remains while the word between them does.
    // The string is made with nLength, so the check covers exactly the stored length.
    EXPECT_EQ(std::string(gold.szText, gold.nLength).find('<'), std::string::npos);
    EXPECT_NE(std::string(gold.szText, gold.nLength).find("Kim"), std::string::npos);
    EXPECT_EQ(s->seriesText(3).nLength, KuiNewPlayer::PROP_TEXT_MAX);
    // Series 1 has no section in the file and keeps length 0.
    EXPECT_EQ(s->seriesText(1).nLength, 0);
    // The description shows series 0, the one selected when the scene opens.
    EXPECT_NE(s->description()->string().find("Kim"), std::string::npos);
    EXPECT_EQ(s->description()->string().find('<'), std::string::npos);
}

} // namespace
} // namespace logintest
