#pragma once

// The fixture of the login and selection scene tests: the real engine on EGL, the layouts and
// art of the login kit in a real pak, the facade fake, the loopback servers' settings, and
// every shared record and connection reset after each test.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/login_scene.h"
#include "app/login_scenes.h"
#include "app/sel_player.h"
#include "base/get_ini_data.h"
#include "base/image_store.h"
#include "base/ini_file.h"
#include "core/world/ru_image.h"
#include "net/account_messages.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "platform/engine/animation.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/label.h"
#include "platform/engine/menu_item.h"
#include "platform/host/app_event.h"
#include "platform/host/settings.h"
#include "support/core_shell_fake.h"
#include "support/game_test.h"
#include "support/log_capture.h"
#include "support/login_client.h"
#include "support/login_kit.h"
#include "support/login_servers.h"
#include "support/scene_opens.h"
#include "support/touches.h"
#include "ui/base/connect_info.h"
#include "ui/base/game_globals.h"
#include "ui/base/scene_table.h"
#include "ui/base/ui_base.h"

namespace logintest {

inline std::vector<unsigned> &Sleeps() {
    static std::vector<unsigned> s;
    return s;
}
// The selection scene's game-login wait, recorded and passed at once.
class RecordedLoginWait : public iGameLoginWait {
public:
    void wait(unsigned int uMicros) override { Sleeps().push_back(uMicros); }
};

// The login scenes, the selection waiting on the recorder.
inline void RegisterLoginScenes() {
    static RecordedLoginWait s_wait;
    g_RegisterLoginScenes();
    g_RegisterSceneFactory(SceneNames::kSelect, [] { return KuiSelPlayer::scene(&s_wait); });
}

class LoginSceneTest : public testsupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        const std::string root = pak.dir().path();
        testsupport::UseDataRoot(root);
        ASSERT_TRUE(testsupport::WriteLayoutFiles(root, testsupport::LoginLayouts()));
        ASSERT_TRUE(testsupport::AddLoginArt(pak, artOptions()));
        ASSERT_TRUE(pak.Open());
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
        eng::AnimationCache::instance().removeAllAnimations();
        g_UiBase.Init();
        visibleSize = eng::Size(1280, 720);
        g_pCoreShell = &shell;
        host::setSetting(kSettingRefusedPrefixes, "");
        g_LoginFiller().m_uState = 7;
        Sleeps().clear();
        host::setAppEventRecorder([this](const std::string &name, int64_t, int64_t) {
            std::lock_guard<std::mutex> g(m_eventLock);
            m_events.push_back(name);
        });
        testsupport::ClearSceneTable();
        RegisterLoginScenes();
        std::memset(&m_ClientChoices, 0, sizeof(m_ClientChoices));
        m_nNumRole = 0;
    }
    void TearDown() override {
        testsupport::LoginClient::CloseAccount();
        testsupport::LoginClient::DropGame();
        m_bIsClientConnecting = 0;
        m_bIsGameSevConnecting = 0;
        m_bIsPlayerInGame = 0;
        std::memset(&m_ClientChoices, 0, sizeof(m_ClientChoices));
        std::memset(m_RoleList, 0, sizeof(m_RoleList));
        m_nNumRole = 0;
        testsupport::ClearSceneTable();
        host::setAppEventRecorder({});
        host::clearSetting(kSettingRefusedPrefixes);
        host::clearSetting(kSettingAccountPort);
        g_pCoreShell = nullptr;
        visibleSize = eng::Size();
        eng::AnimationCache::instance().removeAllAnimations();
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
        pak.Close();
        GameTest::TearDown();
    }
    virtual testsupport::LoginArtOptions artOptions() const { return {}; }

    // --- the common settings file ---
    void WriteCommon(const char *section, const char *key, const std::string &value) {
        KIniFile *ini = g_UiBase.GetCommSettingFile();
        ASSERT_NE(ini, nullptr);
        ini->WriteString(section, key, value.c_str());
        // Writers close with true and readers with false, so only WriteCommon asks for the file to
        // be saved.
        g_UiBase.CloseCommSettingFile(true);
    }
    std::string ReadCommon(const char *section, const char *key) {
        KIniFile *ini = g_UiBase.GetCommSettingFile();
        // Zeroed, so a missing file reads as an empty string. Longer values are limited by the 512
        // bytes, terminator included.
        char sz[512] = {};
        if (ini)
            ini->GetString(section, key, "", sz, sizeof(sz));
        g_UiBase.CloseCommSettingFile(false);
        return sz;
    }
    bool HasCommonKey(const char *section, const char *key) {
        KIniFile *ini = g_UiBase.GetCommSettingFile();
        char sz[512] = {};
        // The default "\x01" tells a missing key from an empty one: a key saved as "" gives "" and
        // counts as present, while a missing key gives the default back and does not.
        const bool has = ini && ini->GetString(section, key, "\x01", sz, sizeof(sz)) && std::strcmp(sz, "\x01") != 0;
        g_UiBase.CloseCommSettingFile(false);
        return has;
    }
    std::string CommonText() {
        std::string text;
        if (KIniFile *ini = g_UiBase.GetCommSettingFile())
            ini->SaveToText(text);
        g_UiBase.CloseCommSettingFile(false);
        return text;
    }
    // The saved server: 127.0.0.1 at the server's port, from the saved address.
    void UseServer(uint16_t port) {
        host::setSetting(kSettingAccountPort, std::to_string(port));
        WriteCommon("LastSelServer", "ServerAddress", "127.0.0.1");
        WriteCommon("LastSelServer", "ServerIndex", "-1");
    }

    // --- scenes ---
    template <class T> T *Running() {
        eng::Scene *s = h.director().runningScene();
        if (!s)
            return nullptr;
        for (eng::Node *c : s->children())
            if (T *p = dynamic_cast<T *>(c))
                return p;
        return nullptr;
    }
    KuiLogin *OpenLogin() {
        g_OpenScene(SceneNames::kLogin);
        h.step();
        return Running<KuiLogin>();
    }
    static eng::Vec2 Center(const eng::Node *n) {
        const eng::Size s = n->contentSize();
        return n->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2));
    }
    void TapNode(const eng::Node *n) {
        const eng::Vec2 c = Center(n);
        testsupport::Tap(c.x, c.y);
        h.step();
    }
    void Type(eng::EditBox *box, const std::string &text) {
        TapNode(box);
        ASSERT_TRUE(box->isEditing());
        testsupport::EngineHarness::typeText(text);
        testsupport::EngineHarness::pressReturn();
        h.step();
    }
    static KuiConnectInfo *Notice(eng::Node *layer) {
        return layer ? dynamic_cast<KuiConnectInfo *>(layer->childByTag(KuiConnectInfo::CALLER_TAG)) : nullptr;
    }
    static std::string NoticeText(eng::Node *layer) {
        KuiConnectInfo *n = Notice(layer);
        return n && n->label() ? n->label()->string() : std::string();
    }
    // Frames until pred holds, at most ms of wall time.
    bool StepUntil(const std::function<bool()> &pred, int ms = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            h.step();
            if (pred())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return pred();
    }
    bool Opened(const std::string &name) const { return testsupport::OpenedSceneCount(name) > 0; }
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> g(m_eventLock);
        return m_events;
    }
    bool HasEvent(const std::string &name) {
        for (const std::string &e : Events())
            if (e == name)
                return true;
        return false;
    }
    // Types and presses login on a new login scene.
    KuiLogin *LogIn(const std::string &account, const std::string &password) {
        KuiLogin *login = OpenLogin();
        EXPECT_NE(login, nullptr);
        if (!login)
            return nullptr;
        if (!account.empty())
            Type(login->accountBox(), account);
        if (!password.empty())
            Type(login->passwordBox(), password);
        TapNode(login->loginItem());
        return login;
    }
    static std::string TextAt(const testsupport::Bytes &b, size_t at, size_t n) {
        std::string s;
        for (size_t i = at; i < at + n && i < b.size() && b[i]; ++i)
            s += static_cast<char>(b[i]);
        return s;
    }

    testsupport::SpritePak pak;
    testsupport::FakeCoreShell shell;
    testsupport::LogCapture log;
    // Guards m_events, which the recorder fills and Events() copies.
    std::mutex m_eventLock;
    std::vector<std::string> m_events;
};

} // namespace logintest
