/*
 * Builds the start screen in two stages: init() puts up the background and a loading text, then
 * the first update() runs initScene(), which does the heavy work once. That step starts the core
 * if it is not running yet, applies the frame rate and volumes, starts music, preloads interface
 * sounds, and adds the menu and the leaf animation. The core's running state lives in the globals
 * g_bInitCore and g_pCoreShell, so a later start scene finds it already up. The menu callbacks
 * then open the next scene, hand an address to the host, or release the core and end the director.
 */
#include "app/init_scene.h"

#include <cstdio>
#include <cstring>

#include "app/server_list.h"
#include "ui/base/spr_frames.h"
#include "base/code_page.h"
#include "base/ini_file.h"
#include "base/wall_clock.h"
#include "core/world/client_callback.h"
#include "core/world/core_init.h"
#include "core/world/core_option.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/sound.h"
#include "net/client_globals.h"
#include "net/net_client_link.h"
#include "platform/engine/animation.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/host/app_event.h"
#include "platform/host/host.h"
#include "platform/host/log.h"
#include "platform/host/settings.h"
#include "ui/base/emoji_request.h"
#include "ui/base/frame_rate.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/scene_table.h"
#include "ui/base/ui_base.h"

namespace {

// Forwards to the global core functions; the interface lets a caller of create() put another core
// in their place.
class RealCoreEntries : public iCoreEntries {
public:
    iCoreShell *GetShell() override { return CoreGetShell(); }
    int Release() override { return g_ReleaseCore(); }
};

const char *const kTag = "KuiInit";

std::string Drawn(const char *utf8) {
    return tcvn2utf8(g_Utf8ToTcvn(utf8).c_str(), 1);
}

void PlaceFromLayout(eng::Node *pNode, const char *pSection) {
    ApplyLayoutToNode(pNode, KuiInit::kLayoutFile, pSection);
}

} // namespace

// The function-local static is built on the first call and lives until exit, so the returned
// reference stays valid for the scenes that keep it.
iCoreEntries &g_RealCoreEntries() {
    static RealCoreEntries s_core;
    return s_core;
}

eng::Scene *KuiInit::scene(iCoreEntries *core) {
    return g_SceneWithLayer([core] { return create(core); });
}

// A null core leaves m_pCore at its default. The pointer is stored without ownership and used
// again by initScene() and the quit button, so it must outlive the layer.
KuiInit *KuiInit::create(iCoreEntries *core) {
    KuiInit *p = new KuiInit();
    if (core)
        p->m_pCore = core;
    if (!p->init()) {
        p->release();
        return nullptr;
    }
    p->autorelease();
    return p;
}

bool KuiInit::init() {
    if (!eng::Layer::init())
        return false;
    // A missing background or label is not fatal: the scene goes on without it, and later code
    // tests m_pLabel before using it.
    if (eng::Sprite *bg = eng::Sprite::create(kBackground)) {
        PlaceFromLayout(bg, "Background");
        ApplyLayoutScaleToScreen(bg, kLayoutFile, "Background");
        addChild(bg, 0);
    }
    static const std::string s_loading = Drawn("Đang khởi tạo dữ liệu");
    m_pLabel = eng::Label::create(s_loading, kBoldFont, LABEL_FONT_SIZE);
    if (m_pLabel) {
        PlaceFromLayout(m_pLabel, "Loading_Text");
        m_pLabel->setColor(eng::Color3B(0, 255, 0));
        addChild(m_pLabel, 1);
    }
    scheduleUpdate();
    m_bFirstFrameDone = false;
    logAppEvent("screen_main_menu", 0, 0);
    return true;
}

void KuiInit::update(float) {
    if (m_bFirstFrameDone)
        return;
    // Set before the call, so initScene() cannot run twice; the update stays scheduled and returns
    // early on later frames.
    m_bFirstFrameDone = true;
    initScene();
}

// Runs its body once per started core. The connection has to be installed before the shell is
// fetched, and the shell before the options are pushed into the core.
void KuiInit::StartCore(iCoreEntries &core) {
    if (g_bInitCore)
        return;
    // The core reaches the game connection through the link; without it every message of the
    // game server goes to the stand-in and the world is never entered.
    g_InstallNetClient();
    g_pCoreShell = core.GetShell();
    if (g_pCoreShell) {
        g_pCoreShell->SetRepresentAreaSize(static_cast<int>(visibleSize.width), static_cast<int>(visibleSize.height));
        g_pCoreShell->SetCallDataChangedNofify(&g_ClientCallback);
    }
    if (KIniFile *pIni = g_UiBase.GetCommSettingFile()) {
        // Copies each saved option into the core by index, so the option numbers in the settings
        // reader and in the core have to agree.
        for (int i = 0; i < KUiBase::OPTION_COUNT; ++i)
            SetCoreOption(i, KUiBase::ReadOption(pIni, i));
        g_UiBase.CloseCommSettingFile(false);
    }
    // Set even when GetShell() returned null, which is why initScene() tests g_pCoreShell again
    // before using it.
    g_bInitCore = true;
}

void KuiInit::initScene() {
    // 1.
    StartCore(*m_pCore);
    // 2. the frame rate, on every start scene
    int mode = 0;
    if (KIniFile *pIni = g_UiBase.GetCommSettingFile()) {
        mode = KUiBase::ReadFrameRateMode(pIni);
        g_UiBase.CloseCommSettingFile(false);
    }
    G1FrameRate::Instance().SetMode(mode);
    // Comes after StartCore() so that this value wins over one loaded from the saved options.
    SetCoreOption(CORE_OPTION_ANIMATED_BUILDINGS, 0);
    // 3. volumes and the title music
    if (g_pSound) {
        // Options hold whole percents while the sound object takes a fraction: 80 becomes 0.8.
        g_pSound->setMusicVolume(GetCoreOption(CORE_OPTION_MUSIC_VOLUME) * 0.01f);
        g_pSound->setEffectsVolume(GetCoreOption(CORE_OPTION_EFFECT_VOLUME) * 0.01f);
        char music[64];
        // Picks one of three tracks from the clock: at second 7, 7 % 3 + 1 is 2, giving
        // music/music002.mp3.
        std::snprintf(music, sizeof(music), "music/music%03d.mp3", static_cast<int>(g_WallClockSeconds() % 3) + 1);
        g_PlayBackgroundMusic(music, true);
    }
    preloadSFX();
    // 4. interface sound 1
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, 0, 1);
    // 5.
    m_nTextureWidth = m_nTextureHeight = 0;
    m_bIsPlayerInGame = 0;
    setTouchMode(eng::TouchMode::OneByOne);
    setTouchEnabled(true);
    // 6.
    g_RequestEmojiCatalogue();
    // 7. the four buttons form a menu only when all of them load
    struct ButtonRow {
        const char *sprite;
        const char *section;
        void (KuiInit::*callback)(eng::Ref *);
    };
    static const ButtonRow kButtons[] = {
        {kLoginSprite, "Btn_Login", &KuiInit::mainLoginCallback},
        {kWebsiteSprite, "Btn_Website", &KuiInit::mainWebsiteCallback},
        {kRegisterSprite, "Btn_Register", &KuiInit::mainRegisterCallback},
        {kQuitSprite, "Btn_Quit", &KuiInit::mainQuitCallback},
    };
    std::vector<eng::MenuItem *> items;
    for (const ButtonRow &row : kButtons) {
        const std::vector<eng::Texture *> frames = g_LoadSprFrames(row.sprite, &m_nTextureWidth, &m_nTextureHeight);
        // One sprite without frames ends the loop, which leaves fewer than four items and
        // therefore no menu at all.
        if (frames.empty())
            break;
        // A sprite with fewer than three frames reuses frame 0 for the states it lacks, so the
        // index never runs past the list.
        auto frame = [&](size_t i) -> eng::Node * {
            eng::Texture *t = frames[i < frames.size() ? i : 0];
            return eng::Sprite::createWithTexture(t);
        };
        auto callback = row.callback;
        eng::MenuItemSprite *item = eng::MenuItemSprite::create(
            frame(0), frame(1), frame(2), [this, callback](eng::Ref *sender) { (this->*callback)(sender); });
        if (!item)
            break;
        PlaceFromLayout(item, row.section);
        item->setScale(static_cast<float>(KuiLayout::Float(kLayoutFile, row.section, "Scale")));
        items.push_back(item);
    }
    // The old menu goes away even when the new set is incomplete, so two menus never overlap.
    if (m_pMenu) {
        m_pMenu->removeFromParent(true);
        m_pMenu = nullptr;
    }
    // This number must match the rows of kButtons; a fifth row alone would make the test fail and
    // hide the menu.
    if (items.size() == 4) {
        m_pMenu = eng::Menu::create();
        for (eng::MenuItem *item : items)
            m_pMenu->addChild(item);
        m_pMenu->alignItemsVerticallyWithPadding(
            static_cast<float>(KuiLayout::Float(kLayoutFile, "Main_Menu", "VerticalPadding")));
        PlaceFromLayout(m_pMenu, "Main_Menu");
        addChild(m_pMenu, 2, TAG_MENU);
    }
    // 8. the leaf
    const std::vector<eng::Texture *> leaf = g_LoadSprFrames(kLeafSprite, &m_nTextureWidth, &m_nTextureHeight);
    if (!leaf.empty()) {
        m_pLeaf = eng::Sprite::createWithTexture(leaf[0]);
        if (m_pLeaf) {
            PlaceFromLayout(m_pLeaf, "Leaf_Effect");
            addChild(m_pLeaf, 2, TAG_LEAF);
            eng::Animation *animation = eng::Animation::create();
            // Each frame's rectangle covers its whole texture, so frames of different sizes are
            // shown uncropped.
            for (eng::Texture *t : leaf)
                animation->addSpriteFrameWithTexture(t,
                                                     eng::Rect(0, 0, t->contentSize().width, t->contentSize().height));
            animation->setDelayPerUnit(0.1f);
            animation->setLoops(-1);
            animation->setRestoreOriginalFrame(true);
            if (eng::Animate *animate = eng::Animate::create(animation))
                m_pLeaf->runAction(eng::Sequence::create({animate, eng::CallFunc::create([this] { finish(); })}));
        }
    }
    // 9.
    if (m_pLabel) {
        // Reuses the loading label for the version. The number is appended while the text is in
        // TCVN, then the whole line is converted back to UTF-8 for drawing.
        char text[128];
        std::snprintf(text, sizeof(text), "%s%d", g_Utf8ToTcvn("Số hiệu phiên bản: ").c_str(), VERSION_NUMBER);
        m_pLabel->setString(tcvn2utf8(text, 1));
    }
}

// Turns a table name into a package path, or an empty string when it is not an interface sound.
// For example, \Data\Sound\Select\A.wav is lowered to /data/sound/select/a.wav, loses the leading
// slash and data/, and comes out as pak:sound/select/a.wav.
std::string KuiInit::SoundPakName(const char *pName) {
    if (!pName)
        return std::string();
    // A bounded copy: table names are short, anything longer is not an interface sound.
    char name[256];
    size_t n = 0;
    for (; pName[n] && n < sizeof(name) - 1; ++n) {
        char c = pName[n];
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        name[n] = c;
    }
    // The copy stopped before the end of the name, so 255 characters still pass and 256 are
    // refused rather than cut short.
    if (pName[n])
        return std::string();
    name[n] = 0;
    const char *p = name;
    while (*p == '/')
        ++p;
    // The order matters: assets/data/sound/x loses both prefixes, while data/assets/sound/x keeps
    // assets/ and is refused below.
    if (!std::strncmp(p, "assets/", 7))
        p += 7;
    if (!std::strncmp(p, "data/", 5))
        p += 5;
    // Refusing ".." and ':' keeps the result under sound/ and with a single pak: prefix.
    if (std::strncmp(p, "sound/", 6) || std::strstr(p, "..") || std::strchr(p, ':'))
        return std::string();
    return std::string("pak:") + p;
}

void KuiInit::preloadSFX(const std::vector<std::string> &names, const std::function<void(const char *)> &queue) {
    for (const std::string &name : names) {
        std::string pak = SoundPakName(name.c_str());
        // Both prefixes are 17 characters long, and the length must change with the text. Refused
        // names arrive as an empty string, which simply fails both comparisons.
        if (!pak.compare(0, 17, "pak:sound/select/") || !pak.compare(0, 17, "pak:sound/sound_i")) {
            // The normalised path serves only as a filter; the queue or the preloader receives the
            // name as the table spells it.
            if (queue)
                queue(name.c_str());
            else
                g_PreloadEffect(name.c_str());
        }
    }
}

void KuiInit::preloadSFX() {
    int count = 0;
    const KSoundLength *table = g_GetSoundLengthTable(count);
    std::vector<std::string> names;
    // A null table gives an empty list, and so nothing is preloaded.
    for (int i = 0; table && i < count; ++i)
        names.push_back(table[i].pName);
    preloadSFX(names, nullptr);
}

std::string KuiInit::ReadAccountApiUrl() {
    KServerList list;
    list.Load();
    char url[KServerList::ACCOUNT_API_URL_MAX + 1];
    list.ReadAccountApiUrl(url, sizeof(url));
    // The player enters account data on that page: never over plain text.
    if (std::strncmp(url, "https://", 8) != 0)
        return std::string();
    return url;
}

void KuiInit::mainLoginCallback(eng::Ref *) {
    // -1 stands for no remembered server, whether the settings file or the key is absent, and
    // leads to the server list; index 0 is a real choice and goes straight to login.
    int index = -1;
    if (KIniFile *pIni = g_UiBase.GetCommSettingFile()) {
        pIni->GetInteger("LastSelServer", "ServerIndex", -1, &index);
        g_UiBase.CloseCommSettingFile(false);
    }
    g_OpenScene(index != -1 ? SceneNames::kLogin : SceneNames::kServers);
}

void KuiInit::mainWebsiteCallback(eng::Ref *) {
    std::string url = host::setting(kSettingWebsiteUrl, "");
    if (url.empty()) {
        host::log(host::LogLevel::Info, kTag, "no web site address is set");
        return;
    }
    host::current().openURL(url.c_str());
}

void KuiInit::mainRegisterCallback(eng::Ref *) {
    std::string url = ReadAccountApiUrl();
    if (url.empty()) {
        host::log(host::LogLevel::Warn, kTag, "Account registration API is missing from ServerList.ini");
        return;
    }
    host::current().openAccountRegistration(url.c_str());
}

void KuiInit::mainQuitCallback(eng::Ref *) {
    // The core is released before the director ends, and only if StartCore() has run.
    if (g_bInitCore)
        m_pCore->Release();
    eng::Director::instance().end();
}
