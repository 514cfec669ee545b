#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/layer.h"

class iCoreShell;
namespace eng {
class Label;
class Menu;
class Scene;
class Sprite;
} // namespace eng

// The core's start and end as the start scene reaches them.
class iCoreEntries {
public:
    virtual ~iCoreEntries() = default;
    virtual iCoreShell *GetShell() = 0;
    virtual int Release() = 0;
};

// The real core: CoreGetShell and g_ReleaseCore.
iCoreEntries &g_RealCoreEntries();

// The start scene: title background, status text, the four buttons (login, web site,
// registration, quit) and the leaf animation. Its first frame starts the core once per
// process and applies the saved options and frame rate. Main thread only.
class KuiInit : public eng::Layer {
public:
    static constexpr const char *kLayoutFile = "scene_init.ini";
    static constexpr const char *kBackground = "ui/download/bg.jpg";
    static constexpr const char *kBoldFont = "fonts/SanFranciscoText-BoldG2.otf";
    // UTF-8 forms of the GBK archive paths.
    static constexpr const char *kLoginSprite = "\\Spr\\Ui3\\登入界面\\登入开始游戏按钮\\login.spr";
    static constexpr const char *kWebsiteSprite = "\\Spr\\Ui3\\登入界面\\登入开始游戏按钮\\website.spr";
    static constexpr const char *kRegisterSprite = "\\Spr\\Ui3\\登入界面\\登入开始游戏按钮\\register.spr";
    static constexpr const char *kQuitSprite = "\\Spr\\Ui3\\登入界面\\登入开始游戏按钮\\quit.spr";
    static constexpr const char *kLeafSprite = "\\Spr\\Ui3\\登入界面\\界面小动画\\叶子飘过.spr";
    // The host setting of the web-site button's address (empty: the button only logs).
    static constexpr const char *kSettingWebsiteUrl = "app.website_url";
    enum { VERSION_NUMBER = 2024, LABEL_FONT_SIZE = 20 };
    enum { TAG_MENU = 100, TAG_LEAF = 101 };

    // The scene reaches the core through core (the real one when null), which outlives it.
    static eng::Scene *scene(iCoreEntries *core = nullptr);
    static KuiInit *create(iCoreEntries *core = nullptr);

    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override { return true; }

    void initScene();
    // The core's start and its saved options, once per process (g_bInitCore).
    static void StartCore(iCoreEntries &core = g_RealCoreEntries());
    void mainLoginCallback(eng::Ref *pSender);
    void mainWebsiteCallback(eng::Ref *pSender);
    void mainRegisterCallback(eng::Ref *pSender);
    void mainQuitCallback(eng::Ref *pSender);
    void finish() {}

    eng::Label *label() const { return m_pLabel; }
    eng::Menu *menu() const { return m_pMenu; }
    eng::Sprite *leaf() const { return m_pLeaf; }

    // Queues the interface sounds among the names (the sound-length table's, in key order), each
    // as stored, through queue (g_PreloadEffect when empty).
    static void preloadSFX(const std::vector<std::string> &names, const std::function<void(const char *)> &queue);
    static void preloadSFX();
    // The archive form "pak:sound/..." of a table name, or empty when it maps outside "sound/".
    static std::string SoundPakName(const char *pName);
    // The registration address of the server list: "https://" only; empty otherwise.
    static std::string ReadAccountApiUrl();

private:
    iCoreEntries *m_pCore = &g_RealCoreEntries();
    eng::Label *m_pLabel = nullptr;
    eng::Menu *m_pMenu = nullptr;
    eng::Sprite *m_pLeaf = nullptr;
    bool m_bFirstFrameDone = false;
    int m_nTextureWidth = 0;
    int m_nTextureHeight = 0;
};
