// The account server's answers into the real login, selection and creation scenes, headless on
// the engine: each answer goes to the running scene's own arrival, one frame after each, while
// the player's moves follow the road (account and password typed and login pressed; enter on the
// selection once it shows roles; a name, a series and enter on the creation). No finding, no hang,
// and a game connection is only ever made to the loopback game server.
//
// Input: frames of an id byte, a uint16 length (little-endian) and the message's bytes after the
// id, as the development server records what it sends. An id outside the account answers picks
// one of them. With a create answer among them the road is the creation (after a login whose
// record is kept; the series from the input's length), else the login and then the selection. A
// role notice always names 127.0.0.1 and the loopback game server's port.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/creation_scenes.h"
#include "app/login_scene.h"
#include "app/login_scenes.h"
#include "app/new_player.h"
#include "app/sel_player.h"
#include "base/get_ini_data.h"
#include "base/image_store.h"
#include "base/ini_file.h"
#include "net/account_messages.h"
#include "net/client_globals.h"
#include "net/fuzz_net_client.h"
#include "platform/engine/director.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/ref.h"
#include "platform/host/log.h"
#include "platform/host/settings.h"
#include "support/core_shell_fake.h"
#include "support/creation_kit.h"
#include "support/data_root.h"
#include "support/engine_harness.h"
#include "support/login_client.h"
#include "support/login_kit.h"
#include "support/login_servers.h"
#include "support/sprite_pak.h"
#include "support/touches.h"
#include "ui/base/game_globals.h"
#include "ui/base/scene_table.h"
#include "ui/base/ui_base.h"

namespace {

using testsupport::LoginClient;

[[noreturn]] void Fail(const char *why) {
    std::fprintf(stderr, "login scenes: %s\n", why);
    std::abort();
}

// The sample world's accounts (the password is the account's name), so that the answers the
// development server recorded for them are taken.
const std::string kLoginAccount = "tester";
const std::string kCreateAccount = "newbie";
const std::string kRoleName = "Hoa Mai"; // the name the creation road types
constexpr uint8_t kAnswers[] = {S2C_ACC_LOGIN_RESULT, S2C_ACC_ROLE_LIST, S2C_ACC_CREATE_ROLE_RESULT,
                                S2C_ACC_SELECT_ROLE_RESULT};
// The role notice's address and port (see the account writers).
constexpr size_t kNoticeAddressAt = 53, kNoticePortAt = 57, kNoticeSize = 59;
constexpr int kMaxAnswers = 16;

struct Place {
    testsupport::EngineHarness h{256, 144, 1280, 720};
    testsupport::SpritePak pak;
    testsupport::FakeCoreShell shell;
    // Reads the login request and answers nothing: the answers come from the input.
    testsupport::AccountServer account{[] {
                                           testsupport::AccountScript s;
                                           s.sendLoginAnswer = false;
                                           return s;
                                       }(),
                                       3600000};
    testsupport::GameServer game{3600000};
};

class NoLoginWait : public iGameLoginWait {
public:
    void wait(unsigned int) override {}
};

Place &Start() {
    static Place *s_pPlace = [] {
        host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {});
        auto *p = new Place; // lives for the process
        if (!p->h.ok())
            Fail("no GL context");
        if (!p->account.listening() || !p->game.listening())
            Fail("no loopback servers");
        const std::string root = p->pak.dir().path();
        testsupport::UseDataRoot(root);
        testsupport::LayoutTable layouts = testsupport::LoginLayouts();
        testsupport::MergeLayouts(layouts, testsupport::CreationLayouts());
        if (!testsupport::WriteLayoutFiles(root, layouts) || !testsupport::AddLoginArt(p->pak) ||
            !testsupport::AddCreationArt(p->pak) || !p->pak.Open())
            Fail("cannot write the scenes' fixtures");
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
        g_UiBase.Init();
        visibleSize = eng::Size(1280, 720);
        g_pCoreShell = &p->shell;
        host::setSetting(kSettingRefusedPrefixes, "");
        host::setSetting(kSettingAccountPort, std::to_string(p->account.port()));
        g_ClearSceneFactories();
        g_RegisterLoginScenes();
        static NoLoginWait s_noWait;
        g_RegisterSceneFactory(SceneNames::kSelect, [] { return KuiSelPlayer::scene(&s_noWait); });
        g_RegisterCreationScenes();
        return p;
    }();
    return *s_pPlace;
}

// No connection, no record of a login, the saved server the loopback account server.
void PutBack(Place &p) {
    LoginClient::CloseAccount();
    LoginClient::DropGame();
    // what the servers recorded of the last input
    testsupport::Bytes sent;
    while (p.account.nextPayload(sent, 0) || p.game.nextPayload(sent, 0)) {
    }
    m_bIsClientConnecting = 0;
    m_bIsGameSevConnecting = 0;
    m_bIsPlayerInGame = 0;
    std::memset(&m_ClientChoices, 0, sizeof(m_ClientChoices));
    std::memset(m_RoleList, 0, sizeof(m_RoleList));
    m_nNumRole = 0;
    nPlaceId = NATIVE_PLACE_DEFAULT;
    nNativePlaceId = NATIVE_PLACE_DEFAULT;
    if (KIniFile *ini = g_UiBase.GetCommSettingFile()) {
        ini->WriteString("LastSelServer", "ServerAddress", "127.0.0.1");
        ini->WriteString("LastSelServer", "ServerIndex", "0");
        ini->EraseKey("LastSelPlayer", "X");
        g_UiBase.CloseCommSettingFile(true);
    }
}

template <class T> T *Running() {
    eng::Scene *s = eng::Director::instance().runningScene();
    if (!s)
        return nullptr;
    for (eng::Node *c : s->children())
        if (T *p = dynamic_cast<T *>(c))
            return p;
    return nullptr;
}

void TapNode(Place &p, const eng::Node *n) {
    if (!n)
        return;
    const eng::Size size = n->contentSize();
    const eng::Vec2 c = n->convertToWorldSpace(eng::Vec2(size.width / 2, size.height / 2));
    testsupport::Tap(c.x, c.y);
    p.h.step();
}

void Type(Place &p, eng::EditBox *box, const std::string &text) {
    if (!box)
        return;
    TapNode(p, box);
    testsupport::EngineHarness::typeText(text);
    testsupport::EngineHarness::pressReturn();
    p.h.step();
}

void Open(Place &p, const char *pName) {
    g_OpenScene(pName);
    p.h.step();
}

// The login typed and pressed: the request is out and the scene waits for its answer.
void LogIn(Place &p) {
    Open(p, SceneNames::kLogin);
    KuiLogin *login = Running<KuiLogin>();
    if (!login)
        Fail("no login scene");
    Type(p, login->accountBox(), kLoginAccount);
    Type(p, login->passwordBox(), kLoginAccount);
    TapNode(p, login->loginItem());
}

// The creation filled as a player does; its enter logs in again with the kept record.
void Create(Place &p, int nSeries) {
    LoginClient::Choose(p.account.port(), kCreateAccount, LoginClient::Digest(kCreateAccount));
    Open(p, SceneNames::kCreate);
    KuiNewPlayer *s = Running<KuiNewPlayer>();
    if (!s)
        Fail("no creation scene");
    Type(p, s->nameBox(), kRoleName);
    TapNode(p, s->seriesItem(nSeries));
    TapNode(p, s->enterItem());
}

// The answer to the running scene's own arrival, as the account connection hands it over.
void Arrive(const std::vector<uint8_t> &m) {
    if (KuiLogin *s = Running<KuiLogin>())
        s->AcceptNetMsg(m.data(), m.size());
    else if (KuiSelPlayer *s = Running<KuiSelPlayer>())
        s->AcceptNetMsg(m.data(), m.size());
    else if (KuiNewPlayer *s = Running<KuiNewPlayer>())
        s->AcceptNetMsg(m.data(), m.size());
}

// The selection's enter, once, when it shows roles.
void PressEnterOnce(Place &p, bool &bPressed) {
    KuiSelPlayer *s = Running<KuiSelPlayer>();
    if (bPressed || !s || s->loginStep() != LOGIN_STEP_ROLE_LIST_READY || !s->enterItem() || m_nNumRole <= 0)
        return;
    bPressed = true;
    TapNode(p, s->enterItem());
}

// The input's answers, whole as the connection would hand them over.
std::vector<std::vector<uint8_t>> Answers(const uint8_t *pData, size_t nSize, uint16_t nGamePort) {
    std::vector<std::vector<uint8_t>> out;
    size_t at = 0;
    while (out.size() < static_cast<size_t>(kMaxAnswers) && at + 3 <= nSize) {
        uint8_t nId = pData[at];
        if (std::find(std::begin(kAnswers), std::end(kAnswers), nId) == std::end(kAnswers))
            nId = kAnswers[nId % sizeof(kAnswers)];
        const size_t nBody = std::min(static_cast<size_t>(pData[at + 1] | pData[at + 2] << 8), nSize - at - 3);
        at += 3;
        std::vector<uint8_t> m(1 + nBody);
        m[0] = nId;
        std::memcpy(m.data() + 1, pData + at, nBody);
        at += nBody;
        if (nId == S2C_ACC_SELECT_ROLE_RESULT && m.size() >= kNoticeSize) {
            const uint8_t loopback[4] = {127, 0, 0, 1};
            std::memcpy(m.data() + kNoticeAddressAt, loopback, sizeof(loopback));
            m[kNoticePortAt] = static_cast<uint8_t>(nGamePort & 0xFF);
            m[kNoticePortAt + 1] = static_cast<uint8_t>(nGamePort >> 8);
        }
        out.push_back(std::move(m));
    }
    return out;
}

} // namespace

// The scenes and the servers persist between inputs by design, so an input's allocation count
// never balances and every input would pay a whole-heap leak scan.
extern "C" int LLVMFuzzerInitialize(int *pArgc, char ***pArgv) {
    return nettest::TurnOffPerInputLeakScan(pArgc, pArgv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize) {
    Place &p = Start();
    const std::vector<std::vector<uint8_t>> answers = Answers(pData, nSize, p.game.port());
    if (answers.empty())
        return 0;
    PutBack(p);
    const bool bCreate = std::any_of(answers.begin(), answers.end(),
                                     [](const std::vector<uint8_t> &m) { return m[0] == S2C_ACC_CREATE_ROLE_RESULT; });
    if (bCreate)
        Create(p, static_cast<int>(nSize % KuiNewPlayer::SERIES_COUNT));
    else
        LogIn(p);
    bool bPressed = false;
    for (const std::vector<uint8_t> &m : answers) {
        Arrive(m);
        p.h.step();
        PressEnterOnce(p, bPressed);
    }
    eng::drainAutoreleasePool();
    return 0;
}
