/*
 * Runs the role creation scene and the exchange that creates the role and enters the game.
 * Pressing enter stores the name and logs the stored account in again; update then drains the
 * answers into AcceptNetMsg, which picks a handler by m_nStep: login result, role list, create
 * result, game login notice. The create request goes out from the role list handler while
 * m_bPendingCreate is set. After the game login is sent, draw hands over to the main scene. The
 * figures, their animations and the request all depend on m_nSeries and the chosen sex.
 */
#include "app/new_player.h"


#include <cstring>
#include <string>
#include <vector>

#include "app/login_drain.h"
#include "app/sel_player.h"
#include "base/code_page.h"
#include "base/encode_text.h"
#include "base/ini_file.h"
#include "base/secret_settings.h"
#include "base/sprintf.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "platform/engine/action.h"
#include "platform/engine/animation.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/sprite_frame.h"
#include "platform/host/log.h"
#include "ui/base/connect_info.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/game_globals.h"
#include "ui/base/kui_callback.h"
#include "ui/base/layout.h"
#include "ui/base/scene_table.h"
#include "ui/base/spr_frames.h"
#include "ui/base/ui_base.h"

namespace {

const char *const kFile = KuiNewPlayer::kLayoutFile;
const char *const kLogTag = "QV1_CREATE";
const char *const kFont = "fonts/SanFranciscoText-BoldG2.otf";
const char *const kLastSelPlayer = "LastSelPlayer";
const char *const kLastSelServer = "LastSelServer";

constexpr auto kNameLength = g_MakeTcvn("Tên nhân vật độ dài 6-12 ký tự");
constexpr auto kEnterName = g_MakeTcvn("Xin nhập vào tên nhân vật");
constexpr auto kConnectFailed = g_MakeTcvn("Kết nối máy chủ thất bại");
constexpr auto kNameTaken = g_MakeTcvn("Tên nhân vật đã có hoặc không hợp lệ");
constexpr auto kMaintenance = g_MakeTcvn("Máy chủ đang bảo trì!");
constexpr auto kFull = g_MakeTcvn("Máy chủ đã đầy!");
// Stops the build if exact() is false for one of the notices converted above.
static_assert(kNameLength.exact() && kEnterName.exact() && kConnectFailed.exact() && kNameTaken.exact() &&
              kMaintenance.exact() && kFull.exact());
const char *const kConnecting = "Dang ket noi den may chu";
const char *const kCreating = "Dang tao nhan vat";
const char *const kLinkFailed = "Ket noi may chu that bai";
const char *const kEntering = "Dang dang nhap vao tro choi";

const char *const kPanelSprite = "\\Spr\\Ui3\\登入界面\\登陆界面_7_角色名.spr";
const char *const kEnterSprite = "\\Spr\\Ui3\\登入界面\\新建角色按钮\\登陆界面_7_确定.spr";
const char *const kCancelSprite = "\\Spr\\Ui3\\登入界面\\新建角色按钮\\登陆界面_7_取消.spr";
const char *const kSeriesBackdrop = "\\Spr\\Ui3\\登入界面\\新建角色按钮\\登陆界面_7_选择人物.spr";
// Indexed by series number, in the same order as kSeriesTitles; the index also becomes the menu
// item's tag.
const char *const kSeriesSprites[KuiNewPlayer::SERIES_COUNT] = {
    "\\Spr\\Ui3\\登入界面\\新建角色按钮\\登陆界面_7_金.spr", "\\Spr\\Ui3\\登入界面\\新建角色按钮\\登陆界面_7_木.spr",
    "\\Spr\\Ui3\\登入界面\\新建角色按钮\\登陆界面_7_水.spr", "\\Spr\\Ui3\\登入界面\\新建角色按钮\\登陆界面_7_火.spr",
    "\\Spr\\Ui3\\登入界面\\新建角色按钮\\登陆界面_7_土.spr",
};
const char *const kBackgroundPicture = "loginbg_2-9.jpg";
const char *const kLeafSprite = "\\Spr\\Ui3\\登入界面\\界面小动画\\叶子飘过.spr";

// These double as the section names loadSeriesTexts looks up, so a changed title no longer finds
// its text.
const char *const kSeriesTitles[KuiNewPlayer::SERIES_COUNT] = {"Gold", "Wood", "Water", "Fire", "Earth"};

// The account and digest of a re-login never outlive it.
struct KSecretWipe {
    // Points at a buffer it does not own. Declare it after that buffer: locals are destroyed in
    // reverse order, so the wipe runs on every return while the buffer still exists.
    void *p;
    size_t n;
    ~KSecretWipe() { g_WipeSecret(p, n); }
};

} // namespace

const char *PROP_GetTitleString(int nSeries) {
    // Out of range gives an empty string rather than null, so the result can be used as a section
    // name unchecked.
    if (nSeries < 0 || nSeries >= KuiNewPlayer::SERIES_COUNT)
        return "";
    return kSeriesTitles[nSeries];
}

eng::Scene *KuiNewPlayer::scene() {
    return g_SceneWithLayer([] { return create(); });
}

KuiNewPlayer *KuiNewPlayer::create() {
    return eng::createObject<KuiNewPlayer>();
}

KuiNewPlayer::KuiNewPlayer() {
    m_nNativePlace = nNativePlaceId;
    loadSeriesTexts();
}

void KuiNewPlayer::loadSeriesTexts() {
    // The zero fill comes before the load, so a missing file leaves every description empty
    // instead of undefined.
    std::memset(m_SeriesTexts, 0, sizeof(m_SeriesTexts));
    KIniFile ini;
    if (!ini.Load(utf2gbk(kSeriesFile).c_str()))
        return;
    for (int i = 0; i < SERIES_COUNT; ++i) {
        KSeriesText &t = m_SeriesTexts[i];
        ini.GetString(PROP_GetTitleString(i), "PropText", "", t.szText, static_cast<int>(sizeof(t.szText)));
        // Forces an end to the text before strlen measures it.
        t.szText[PROP_TEXT_MAX] = 0;
        // The text is encoded in place and the new length returned. A length outside 0 to
        // PROP_TEXT_MAX becomes 0, which keeps the terminator written below inside the buffer and
        // shows an empty description.
        t.nLength = TEncodeText(t.szText, static_cast<int>(std::strlen(t.szText)));
        if (t.nLength < 0 || t.nLength > PROP_TEXT_MAX)
            t.nLength = 0;
        t.szText[t.nLength] = 0;
    }
}

// Null for a number out of range, and also for a series whose sprite could not be loaded in init.
eng::MenuItem *KuiNewPlayer::seriesItem(int nSeries) const {
    return nSeries >= 0 && nSeries < SERIES_COUNT ? m_pSeries[nSeries] : nullptr;
}

// Builds the scene from sprites and the layout file. Missing pictures are tolerated: their node is
// left out and the later code checks the pointers. Failure is returned just when the base layer or
// the widget layer cannot be made.
bool KuiNewPlayer::init() {
    if (!eng::Layer::init())
        return false;
    setTouchMode(eng::TouchMode::AllAtOnce);
    setTouchEnabled(true);
    scheduleUpdate();
    // Controls and figures are gathered under this layer, which joins the scene near the end of
    // init; showConnectInfo passes it on as one node. The background and the leaf are added to the
    // scene layer directly.
    m_pWidgets = eng::Layer::create();
    if (!m_pWidgets)
        return false;

    if (eng::Sprite *pPanel = g_CreateSprFrameSprite(kPanelSprite)) {
        ApplyLayoutToNode(pPanel, kFile, "Panel");
        m_pWidgets->addChild(pPanel);
    }
    eng::MenuItemSprite *pEnter = g_CreateSprMenuItem(kEnterSprite, 0, 1, 2);
    eng::MenuItemSprite *pCancel = g_CreateSprMenuItem(kCancelSprite, 0, 1, 2);
    // The two buttons come as a pair: if either sprite is missing, no menu is made and neither
    // button appears.
    if (pEnter && pCancel) {
        pEnter->setCallback([this](eng::Ref *s) { mainEnterCallback(s); });
        pCancel->setCallback([this](eng::Ref *s) { mExit(s); });
        if (eng::Menu *pMenu = eng::Menu::create({pEnter, pCancel})) {
            m_pEnter = pEnter;
            m_pCancel = pCancel;
            pMenu->alignItemsHorizontallyWithPadding(
                static_cast<float>(KuiLayout::Float(kFile, "Menu", "HorizontalPadding")));
            ApplyLayoutToNode(pMenu, kFile, "Menu");
            m_pWidgets->addChild(pMenu);
        }
    }
    if (eng::Sprite *pBackground = eng::Sprite::create(kBackgroundPicture)) {
        ApplyLayoutToNode(pBackground, kFile, "Background");
        ApplyLayoutScaleToScreen(pBackground, kFile, "Background");
        addChild(pBackground, Z_BACKGROUND);
    }
    if (eng::Sprite *pLeaf = g_CreateLoopingSprSprite(kLeafSprite, FRAME_SECONDS)) {
        ApplyLayoutToNode(pLeaf, kFile, "Leaf_Effect");
        addChild(pLeaf, Z_LEAF);
    }

    if (eng::Sprite *pBackdrop = g_CreateSprFrameSprite(kSeriesBackdrop)) {
        ApplyLayoutToNode(pBackdrop, kFile, "Series_Background");
        m_pWidgets->addChild(pBackdrop);
    }
    std::vector<eng::MenuItemSprite *> series;
    for (int i = 0; i < SERIES_COUNT; ++i) {
        eng::MenuItemSprite *pItem = g_CreateSprMenuItem(kSeriesSprites[i], 0, 1, 2);
        if (!pItem)
            continue;
        // The tag carries the series number back to mSellistCallBack. Positions would not do,
        // because failed items are skipped: if item 1 is missing, item 2 is second in the menu but
        // still has tag 2.
        pItem->setTag(i);
        pItem->setCallback([this](eng::Ref *s) { mSellistCallBack(s); });
        m_pSeries[i] = pItem;
        series.push_back(pItem);
    }
    if (!series.empty()) {
        if (eng::Menu *pMenu = eng::Menu::create()) {
            for (eng::MenuItemSprite *pItem : series)
                pMenu->addChild(pItem, 0, pItem->tag());
            pMenu->alignItemsVerticallyWithPadding(
                static_cast<float>(KuiLayout::Float(kFile, "Series_Menu", "VerticalPadding")));
            ApplyLayoutToNode(pMenu, kFile, "Series_Menu");
            m_pWidgets->addChild(pMenu);
        }
        // Sets the highlight directly rather than through the callback, so opening the scene plays
        // no series sound and restarts no animation.
        if (m_pSeries[0])
            m_pSeries[0]->selected();
    }

    const std::string gbkBase = utf2gbk(KuiSelPlayer::kFigureBase);
    // Each row names the member its sprite is stored in, so one loop makes both figures. The male
    // starts from the idle pictures, the female from the standing ones.
    struct FigureRow {
        int nSex, nAction, nTag;
        const char *pSection;
        eng::Sprite **ppFigure;
    } figures[] = {
        {SEX_MALE, ACTION_IDLE, TAG_MALE, "Role_Male", &m_pMale},
        {SEX_FEMALE, ACTION_STAND, TAG_FEMALE, "Role_Female", &m_pFemale},
    };
    for (const FigureRow &f : figures) {
        const std::vector<eng::Texture *> frames =
            g_LoadPakSprFrames(KuiSelPlayer::GetRoleImageName(gbkBase.c_str(), f.nSex, m_nSeries, f.nAction));
        if (frames.empty())
            continue;
        // The first frame alone gives the still picture; the animations are loaded separately by
        // creatSpranimation.
        if (eng::Sprite *pFigure = eng::Sprite::createWithTexture(frames[0])) {
            ApplyLayoutToNode(pFigure, kFile, f.pSection);
            m_pWidgets->addChild(pFigure, 0, f.nTag);
            *f.ppFigure = pFigure;
        }
    }
    // Construction: the male figure greets, the female one stands.
    if (m_pMale)
        if (eng::Animation *pAnim = creatSpranimation(SEX_MALE, ACTION_SELECT, 1)) {
            eng::Animate *pAnimate = eng::Animate::create(pAnim);
            // Runs when the single pass has ended. Without it the male figure would stay on the
            // last frame instead of going on to its idle loop.
            eng::CallFunc *pDone = eng::CallFunc::create([this] { finish(); });
            if (pAnimate && pDone)
                m_pMale->runAction(eng::Sequence::create({pAnimate, pDone}));
        }
    if (m_pFemale)
        if (eng::Animation *pAnim = creatSpranimation(SEX_FEMALE, ACTION_STAND, -1))
            if (eng::Animate *pAnimate = eng::Animate::create(pAnim))
                m_pFemale->runAction(pAnimate);
    // Needs the figures to exist, since it sets their visibility as well as the sex.
    showSeries();

    m_pNameBox = eng::EditBox::create(eng::Size(112, 24));
    if (m_pNameBox) {
        m_pNameBox->setFontColor(eng::Color3B(255, 255, 255));
        m_pNameBox->setFontSize(24);
        // This is the box's own limit; mainEnterCallback still checks the length in bytes.
        m_pNameBox->setMaxLength(NAME_BOX_CHARS);
        m_pNameBox->setInputMode(eng::EditBoxInputMode::Any);
        m_pNameBox->setReturnType(2);
        m_pNameBox->setInputFlag(2);
        ApplyLayoutToNode(m_pNameBox, kFile, "RoleName_Edit");
        m_pWidgets->addChild(m_pNameBox, 0, TAG_NAME_BOX);
    }
    // The ini text is kept in TCVN and converted to UTF-8 for the label, here and again at each
    // change of series.
    m_pDesc = eng::Label::create(tcvn2utf8(m_SeriesTexts[m_nSeries].szText, 1), kFont, 12, eng::Size(650, 120),
                                 eng::TextHAlignment::Left);
    if (m_pDesc) {
        m_pDesc->setColor(eng::Color3B(0, 255, 0));
        m_pDesc->setAnchorPoint(KuiLayout::Point(kFile, "KuiNewPlayer.AutoLayout.Anchor.422.0", "AnchorPoint"));
        ApplyLayoutToNode(m_pDesc, kFile, "Property_Text");
        m_pWidgets->addChild(m_pDesc);
    }
    addChild(m_pWidgets, Z_WIDGETS);
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, 0, SOUND_OPEN);
    return true;
}

// Applies the series rule: gold is male only, water is female only, and the other series show both
// figures and keep the current sex. Going from gold to water to wood therefore ends with both
// visible and the female chosen.
void KuiNewPlayer::showSeries() {
    switch (m_nSeries) {
    case SERIES_GOLD:
        m_nSex = SEX_MALE;
        break;
    case SERIES_WATER:
        m_nSex = SEX_FEMALE;
        break;
    default:
        break;
    }
    if (m_pMale)
        m_pMale->setVisible(m_nSeries != SERIES_WATER);
    if (m_pFemale)
        m_pFemale->setVisible(m_nSeries != SERIES_GOLD);
}

// Returns the animation for the current series with the given sex and action, building it from the
// pak pictures on first use and caching it by name. The result is null for a series out of range,
// an empty file name or a failed creation, so callers must check it.
eng::Animation *KuiNewPlayer::creatSpranimation(int nSex, int nAction, int nLoops) {
    if (m_nSeries < 0 || m_nSeries > SERIES_MAX)
        return nullptr;
    // Comes before the cache lookup, so the select sound is requested on each call and not just on
    // the one that builds the animation.
    if (nAction == ACTION_SELECT && g_pCoreShell)
        if (const char *pSound = KuiSelPlayer::SelectSound(m_nSeries, nSex))
            g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, reinterpret_cast<uintptr_t>(pSound), 0);
    char szName[64];
    // Series 3, sex 1 and action 2 give "3_1_2". The loop count is not part of the key, so an
    // action must be requested with the same count everywhere: 1 for select, -1 for idle and
    // stand. A different count would be ignored once the entry is cached.
    t_snprintf(szName, sizeof(szName), "%d_%d_%d", m_nSeries, nSex, nAction);
    if (eng::Animation *pCached = eng::AnimationCache::instance().animationByName(szName))
        return pCached;
    const std::string file =
        KuiSelPlayer::GetRoleImageName(utf2gbk(KuiSelPlayer::kFigureBase).c_str(), nSex, m_nSeries, nAction);
    if (file.empty())
        return nullptr;
    std::vector<eng::SpriteFrame *> frames;
    for (eng::Texture *t : g_LoadPakSprFrames(file))
        frames.push_back(eng::SpriteFrame::create(t));
    eng::Animation *pAnim = eng::Animation::create(frames, FRAME_SECONDS, nLoops);
    if (!pAnim)
        return nullptr;
    // Keeps the last frame on show after the select pass, so the first picture does not flash up
    // before finish() starts the idle loop.
    pAnim->setRestoreOriginalFrame(false);
    eng::AnimationCache::instance().addAnimation(pAnim, szName);
    return pAnim;
}

// Restarts both figures after a change of series or sex: the chosen one plays the select action
// once and then calls finish(), the other one loops its standing action.
void KuiNewPlayer::playFigures() {
    eng::Sprite *pChosen = m_nSex == SEX_FEMALE ? m_pFemale : m_pMale;
    eng::Sprite *pOther = m_nSex == SEX_FEMALE ? m_pMale : m_pFemale;
    if (pChosen) {
        // An earlier sequence must not go on beside the new one: it would compete for the sprite's
        // picture, and its finish() would add an idle loop on top.
        pChosen->stopAllActions();
        eng::Animation *pAnim = creatSpranimation(m_nSex, ACTION_SELECT, 1);
        eng::Animate *pAnimate = pAnim ? eng::Animate::create(pAnim) : nullptr;
        eng::CallFunc *pDone = eng::CallFunc::create([this] { finish(); });
        if (pAnimate && pDone)
            pChosen->runAction(eng::Sequence::create({pAnimate, pDone}));
    }
    // Done even when showSeries has hidden this figure, so it is already moving if a later series
    // shows it again.
    if (pOther) {
        pOther->stopAllActions();
        const int nOtherSex = m_nSex == SEX_FEMALE ? SEX_MALE : SEX_FEMALE;
        if (eng::Animation *pAnim = creatSpranimation(nOtherSex, ACTION_STAND, -1))
            if (eng::Animate *pAnimate = eng::Animate::create(pAnim))
                pOther->runAction(pAnimate);
    }
}

// Starts the endless idle loop on the chosen figure. It reads m_nSex when it runs, not when the
// sequence was built. Nothing has to be stopped first, as this call is the last step of its
// sequence.
void KuiNewPlayer::finish() {
    eng::Sprite *pChosen = m_nSex == SEX_FEMALE ? m_pFemale : m_pMale;
    eng::Animation *pAnim = creatSpranimation(m_nSex, ACTION_IDLE, -1);
    if (pChosen && pAnim)
        if (eng::Animate *pAnimate = eng::Animate::create(pAnim))
            pChosen->runAction(pAnimate);
}

void KuiNewPlayer::mSellistCallBack(eng::Ref *pSender) {
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, 0, SOUND_SERIES);
    eng::MenuItem *pPressed = dynamic_cast<eng::MenuItem *>(pSender);
    if (!pPressed)
        return;
    // Makes the separate menu items act as one choice: the pressed one stays highlighted and the
    // others are released.
    for (eng::MenuItem *pItem : m_pSeries)
        if (pItem) {
            if (pItem == pPressed)
                pItem->selected();
            else
                pItem->unselected();
        }
    const int nTag = pPressed->tag();
    // The tag becomes an index into m_SeriesTexts and part of the picture names, so a value out of
    // range must not reach m_nSeries.
    if (nTag < 0 || nTag > SERIES_MAX)
        return;
    m_nSeries = nTag;
    // showSeries has to come first: it may change m_nSex, which playFigures uses to decide who
    // plays the select action. Choosing water while male is set must animate the female figure.
    showSeries();
    playFigures();
    if (m_pDesc)
        m_pDesc->setString(tcvn2utf8(m_SeriesTexts[m_nSeries].szText, 1));
}

void KuiNewPlayer::ccTouchesEnded(eng::TouchSet *pTouches, eng::TouchEvent *) {
    eng::Touch *pTouch = pTouches ? pTouches->anyObject() : nullptr;
    if (!pTouch)
        return;
    const eng::Vec2 at = pTouch->location();
    auto hit = [&at](const eng::Sprite *pFigure) {
        // A hidden figure cannot be hit, so a touch never picks the sex that gold or water rules
        // out.
        if (!pFigure || !pFigure->isVisible() || !pFigure->parent())
            return false;
        // The figure's position is relative to its parent while the touch is in world coordinates,
        // so it is converted before the box is centred on it. A centre at x 300 with a width of
        // 100 would cover 250 to 350.
        const eng::Vec2 c = pFigure->parent()->convertToWorldSpace(pFigure->position());
        return eng::Rect(c.x - FIGURE_HIT_WIDTH / 2.0f, c.y - FIGURE_HIT_HEIGHT / 2.0f, FIGURE_HIT_WIDTH,
                         FIGURE_HIT_HEIGHT)
            .contains(at);
    };
    // The female test comes second: a point in both chooses her.
    if (hit(m_pMale)) {
        m_nSex = SEX_MALE;
        playFigures();
    }
    if (hit(m_pFemale)) {
        m_nSex = SEX_FEMALE;
        playFigures();
    }
}

// Checks and stores the name, then starts the account login. The role itself is requested later,
// by ProcessRoleListResponse, when the login and the role list have come back.
void KuiNewPlayer::mainEnterCallback(eng::Ref *) {
    // Keeps the sex as it was at the press; touching a figure while the answers are on their way
    // does not change the request.
    m_nRequestSex = m_nSex;
    if (!m_pNameBox) {
        showConnectInfo(kEnterName.c_str());
        return;
    }
    const std::string &text = m_pNameBox->text();
    // The size is in bytes of UTF-8, where an accented letter such as "ê" counts as two or more.
    // CreateRole checks the length again after conversion to TCVN.
    if (text.size() < NAME_BOX_MIN || text.size() > NAME_BOX_MAX) {
        showConnectInfo(kNameLength.c_str());
        return;
    }
    // memcpy brings no terminator; the zero fill leaves one behind the name and clears the rest of
    // a longer earlier one.
    std::memset(m_szRoleName, 0, sizeof(m_szRoleName));
    std::memcpy(m_szRoleName, text.data(), text.size());
    if (ReconnectGatewayForCreate()) {
        showConnectInfo(kConnecting);
        return;
    }
    // Reached after a failed first attempt. If an account connection is still up, as when the
    // stored account or digest is empty and the old connection was left alone, the failure is told
    // at once. Otherwise one more attempt is made below.
    if (m_bIsClientConnecting && g_pAcclient && g_pAcclient->IsConnected()) {
        showConnectInfo(kConnectFailed.c_str());
        return;
    }
    showConnectInfo(ReconnectGatewayForCreate() ? kConnecting : kConnectFailed.c_str());
}

void KuiNewPlayer::GetStoredAccountPassword(char (&szAccount)[kAccNameSize], char (&szDigest)[kAccDigestSize]) {
    g_ReadStoredAccountPassword(szAccount, szDigest);
}

// Replaces the account connection with a new one and sends the login for the stored account. True
// means the request was sent, not that it was accepted; the answer arrives through update. With no
// stored account or digest it returns before touching the old connection.
bool KuiNewPlayer::ReconnectGatewayForCreate() {
    char szAccount[kAccNameSize];
    char szDigest[kAccDigestSize];
    KSecretWipe wipeAccount{szAccount, sizeof(szAccount)};
    KSecretWipe wipeDigest{szDigest, sizeof(szDigest)};
    GetStoredAccountPassword(szAccount, szDigest);
    if (!szAccount[0] || !szDigest[0])
        return false;

    if (CGameClient *pOld = g_pAcclient) {
        // The flag is cleared before the old client is taken down, and the global is reset before
        // the delete, so g_pAcclient never holds a destroyed object.
        m_bIsClientConnecting = 0;
        pOld->setBufferEmpty();
        pOld->Cleanup(0);
        pOld->Shutdown();
        g_pAcclient = nullptr;
        delete pOld;
    }
    CGameClient *pAcc = g_InitAccClient();
    if (!pAcc)
        return false;

    char szAddress[65] = {};
    if (KIniFile *pIni = g_UiBase.GetCommSettingFile()) {
        pIni->GetString(kLastSelServer, "ServerAddress", "", szAddress, sizeof(szAddress));
        bool bChanged = false;
        // A refused address is removed from the settings together with its server name, so the
        // next attempt does not read it again. Emptying the local copy leads to the fallback
        // below.
        if (g_IsAccountAddressRefused(szAddress)) {
            szAddress[0] = 0;
            pIni->WriteString(kLastSelServer, "ServerAddress", "");
            pIni->WriteString(kLastSelServer, "ServerName", "");
            bChanged = true;
        }
        g_UiBase.CloseCommSettingFile(bChanged);
    }
    // No usable address in the settings: the four bytes of the server choice are written out in
    // dotted form instead.
    if (!szAddress[0]) {
        const uint8_t *ip = m_ClientChoices.AccountServerIp;
        t_snprintf(szAddress, sizeof(szAddress), "%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    }
    if (!pAcc->ConnectTo(szAddress, g_AccountPortSetting())) {
        pAcc->Cleanup(0);
        m_bIsClientConnecting = 0;
        return false;
    }
    if (pAcc->Startup() != 1) {
        pAcc->Cleanup(0);
        m_bIsClientConnecting = 0;
        return false;
    }
    // Marked as connected just after both ConnectTo and Startup have succeeded; each failure path
    // above cleans up and clears the flag.
    pAcc->SetConnected(true);
    m_bIsClientConnecting = 1;
    unsigned char aRequest[kAccLoginSize];
    KSecretWipe wipeRequest{aRequest, sizeof(aRequest)};
    g_BuildAccLogin(aRequest, szAccount, szDigest, nullptr);
    // Both are set before the send, so the handlers are ready for the answer. The pending mark is
    // what makes the role list handler send the create request; a failed send takes it back.
    m_bPendingCreate = true;
    m_nStep = LOGIN_STEP_ACCOUNT_SENT;
    if (!pAcc->SendMsg(aRequest, static_cast<int>(sizeof(aRequest)))) {
        m_bPendingCreate = false;
        pAcc->Cleanup(0);
        m_bIsClientConnecting = 0;
        return false;
    }
    return true;
}

// The second lambda tells the drain when an answer has moved the scene to the entered step. By
// then the handler has already shut the account connection down.
void KuiNewPlayer::update(float) {
    g_DrainAccountAnswers(
        m_bIsClientConnecting, [this](const unsigned char *p, size_t n) { AcceptNetMsg(p, n); },
        [this] { return m_nStep == LOGIN_STEP_ENTERED; });
    g_DrainGameMessages();
}

// Dispatches by the step the scene is in, not by the message id. The login handler gets the
// message without its first byte, while the others get it whole because they look at that byte
// themselves. In other steps messages are dropped.
void KuiNewPlayer::AcceptNetMsg(const unsigned char *pMsg, size_t nLength) {
    if (!pMsg || nLength == 0)
        return;
    switch (m_nStep) {
    case LOGIN_STEP_ACCOUNT_SENT:
        ProcessAccountLoginResponse(pMsg + 1, nLength - 1);
        break;
    case LOGIN_STEP_WAIT_ROLE_LIST:
        ProcessRoleListResponse(pMsg, nLength);
        break;
    case LOGIN_STEP_CREATE_SENT:
        ProcessCreateRoleResponse(pMsg, nLength);
        break;
    case LOGIN_STEP_WAIT_GAME_LOGIN:
        ProcessToLoginGameServResponse(pMsg, nLength);
        break;
    default:
        break;
    }
}

void KuiNewPlayer::ProcessAccountLoginResponse(const unsigned char *pMsg, size_t nLength) {
    KAccLoginAnswer answer;
    if (!g_ReadAccLoginResult(pMsg, nLength, answer))
        return;
    char szAccount[kAccNameSize];
    char szDigest[kAccDigestSize];
    KSecretWipe wipeAccount{szAccount, sizeof(szAccount)};
    KSecretWipe wipeDigest{szDigest, sizeof(szDigest)};
    GetStoredAccountPassword(szAccount, szDigest);
    // The answer must repeat the stored account and digest. One that does not match is ignored and
    // the step stays, so waiting goes on. The comparison is bounded by the field sizes and needs
    // no terminator within them.
    if (std::strncmp(answer.pAccount, szAccount, kAccNameSize) != 0 ||
        std::strncmp(answer.pDigest, szDigest, kAccDigestSize) != 0)
        return;
    if (answer.uResult == 1) {
        m_nStep = LOGIN_STEP_WAIT_ROLE_LIST;
        return;
    }
    // A refusal leaves the waiting steps and drops the pending create, so a later role list cannot
    // trigger it. Pressing enter starts again with a new connection.
    m_nStep = LOGIN_STEP_ROLE_LIST_READY;
    m_bPendingCreate = false;
    showConnectInfo(kLinkFailed);
}

void KuiNewPlayer::ProcessRoleListResponse(const unsigned char *pMsg, size_t nLength) {
    if (nLength == 0 || pMsg[0] != S2C_ACC_ROLE_LIST)
        return;
    m_nNumRole = static_cast<int16_t>(g_DecodeRoleList(pMsg, nLength, m_RoleList));
    m_nStep = LOGIN_STEP_ROLE_LIST_READY;
    if (!m_bPendingCreate)
        return;
    // Cleared before the request is made, so one press leads to at most one create request.
    m_bPendingCreate = false;
    showConnectInfo(CreateRole() ? kCreating : kLinkFailed);
}

// Sends the create request for the stored name. It needs a live account connection, a chosen
// server and a role list already received; otherwise it returns false and the caller shows the
// failure notice.
bool KuiNewPlayer::CreateRole() {
    if (!m_bIsClientConnecting || !g_pAcclient || !g_pAcclient->IsConnected() || m_ClientChoices.nServerIndex < 0)
        return false;
    m_nFailMark = FAIL_NONE;
    if (m_nStep != LOGIN_STEP_ROLE_LIST_READY || m_nNumRole > MAX_ROLES || m_nSeries > SERIES_MAX)
        return false;
    // The rule of showSeries again, because the series may have changed since the press: enter
    // pressed with wood and female, followed by a switch to gold, must still ask for a male.
    if (m_nSeries == SERIES_GOLD)
        m_nRequestSex = SEX_MALE;
    else if (m_nSeries == SERIES_WATER)
        m_nRequestSex = SEX_FEMALE;
    // The limits here apply to the TCVN form that is sent, whose length can differ from the UTF-8
    // text checked at the press.
    const std::string name = utf2tcvn(m_szRoleName, 1);
    if (name.size() < NAME_TCVN_MIN || name.size() > NAME_TCVN_MAX)
        return false;
    const int nPlace = g_IsNativePlaceId(nNativePlaceId) ? nNativePlaceId : NATIVE_PLACE_DEFAULT;
    unsigned char aRequest[kCreateRoleMax];
    const size_t nSize =
        g_BuildCreateRole(aRequest, sizeof(aRequest), m_nRequestSex, m_nSeries, name.c_str(), nPlace);
    if (nSize == 0)
        return false;
    m_nNativePlace = nPlace;
    if (!g_pAcclient->SendMsg(aRequest, static_cast<int>(nSize))) {
        g_pAcclient->Cleanup(0);
        m_bIsClientConnecting = 0;
        g_OpenScene(SceneNames::kStart);
        return false;
    }
    // Keeps the name in the form that was sent. The game login notice is compared with it, and it
    // is saved as the last selected role.
    std::memset(m_ClientChoices.szRoleName, 0, sizeof(m_ClientChoices.szRoleName));
    std::memcpy(m_ClientChoices.szRoleName, name.data(), name.size());
    if (KIniFile *pIni = g_UiBase.GetCommSettingFile()) {
        pIni->WriteString(kLastSelPlayer, "X", m_ClientChoices.szRoleName);
        g_UiBase.CloseCommSettingFile(true);
    }
    m_nFailMark = FAIL_NONE;
    m_nStep = LOGIN_STEP_CREATE_SENT;
    return true;
}

void KuiNewPlayer::ProcessCreateRoleResponse(const unsigned char *pMsg, size_t nLength) {
    if (nLength == 0 || pMsg[0] != S2C_ACC_CREATE_ROLE_RESULT)
        return;
    // 1 means created and 0 refused. Any other value changes nothing, so the scene keeps waiting
    // for a result.
    switch (g_ReadCreateRoleResult(pMsg, nLength)) {
    case 1:
        m_nStep = LOGIN_STEP_WAIT_GAME_LOGIN;
        m_nFailMark = FAIL_NONE;
        showConnectInfo(kEntering);
        break;
    case 0:
        m_nStep = LOGIN_STEP_ROLE_LIST_READY;
        // With this mark set, closing the notice ends the connections and returns to the login
        // scene.
        m_nFailMark = FAIL_ROLE_REFUSED;
        showConnectInfo(kNameTaken.c_str());
        break;
    default:
        break;
    }
}

// Takes the notice that names the game server, connects there, logs in with the notice's ticket
// and then lets the account connection go. Each failure sets a mark, so closing its notice leads
// back to the login scene.
void KuiNewPlayer::ProcessToLoginGameServResponse(const unsigned char *pMsg, size_t nLength) {
    // Copied out first: the connection calls below end the buffer's life.
    KSelectRoleNotice notice;
    if (m_nStep != LOGIN_STEP_WAIT_GAME_LOGIN ||
        !KuiSelPlayer::ReadLoginNotice(pMsg, nLength, m_ClientChoices.szRoleName, notice))
        return;
    KSecretWipe wipeTicket{notice.aTicket, sizeof(notice.aTicket)};
    // A notice for a role other than the one just created is not followed; it is reported like
    // maintenance.
    if (std::strcmp(notice.szRoleName, m_ClientChoices.szRoleName) != 0) {
        m_nFailMark = FAIL_MAINTENANCE;
        showConnectInfo(kMaintenance.c_str());
        return;
    }
    CGameClient *pGame = g_InitGameClient();
    if (!pGame) {
        m_nFailMark = FAIL_NO_GAME_CONNECTION;
        showConnectInfo(kConnectFailed.c_str());
        return;
    }
    switch (notice.nResult) {
    case SELECT_ROLE_GO:
        break;
    case SELECT_ROLE_MAINTENANCE:
        m_nFailMark = FAIL_MAINTENANCE;
        showConnectInfo(kMaintenance.c_str());
        return;
    case SELECT_ROLE_FULL:
        m_nFailMark = FAIL_SERVER_FULL;
        showConnectInfo(kFull.c_str());
        return;
    default:
        m_nFailMark = FAIL_OTHER_RESULT;
        showConnectInfo(kConnectFailed.c_str());
        return;
    }
    // The new role's game server is the one the notice names.
    char szAddress[16];
    const uint8_t *ip = notice.aAddress;
    // Four numbers of up to 255 and three dots take at most 15 characters, so 16 bytes hold the
    // text and its terminator.
    t_snprintf(szAddress, sizeof(szAddress), "%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    // Startup is tried only if ConnectTo succeeded; either failure ends in the same cleanup.
    if (!pGame->ConnectTo(szAddress, notice.nPort) || pGame->Startup() != 1) {
        pGame->Cleanup(0);
        m_nFailMark = FAIL_NO_GAME_CONNECTION;
        showConnectInfo(kConnectFailed.c_str());
        return;
    }
    pGame->SetConnected(true);
    m_bIsGameSevConnecting = 1;
    unsigned char aLogin[kGameLoginSize];
    KSecretWipe wipeLogin{aLogin, sizeof(aLogin)};
    g_BuildGameLogin(aLogin, notice.aTicket);
    if (!pGame->SendMsg(aLogin, static_cast<int>(sizeof(aLogin)))) {
        m_bIsGameSevConnecting = 0;
        pGame->Cleanup(0);
        m_nFailMark = FAIL_GAME_LOGIN;
        showConnectInfo(kConnectFailed.c_str());
        return;
    }
    // The account connection is closed only once the game login has been sent, so the failures
    // above leave it to closeConnectInfoCallback.
    m_bIsClientConnecting = 0;
    if (g_pAcclient) {
        g_pAcclient->Cleanup(1);
        g_pAcclient->Shutdown();
    }
    m_nFailMark = FAIL_NONE;
    m_nStep = LOGIN_STEP_ENTERED;
}

// Draws nothing itself; it is the point where the entered step leads to the main scene. Doing it
// here keeps the scene change out of the message handlers, which run while update is still
// draining.
void KuiNewPlayer::draw() {
    if (m_nStep != LOGIN_STEP_ENTERED || m_bHandedOver)
        return;
    // Set before the handover, so a further draw of this scene cannot start it twice.
    m_bHandedOver = true;
    g_HandOverToMainScene();
}

// Gives up the creation: both place choices go back to the default, so the next attempt does not
// inherit them, and the connections are stopped before the login scene opens.
void KuiNewPlayer::mExit(eng::Ref *) {
    nPlaceId = NATIVE_PLACE_DEFAULT;
    nNativePlaceId = NATIVE_PLACE_DEFAULT;
    g_StopLoginConnections();
    g_OpenScene(SceneNames::kLogin);
}

void KuiNewPlayer::showConnectInfo(const char *pText) {
    // If the notice cannot be shown, the step and the fail mark stand as they are and only the log
    // tells of it.
    if (!KuiConnectInfo::ShowIn(this, pText, m_pWidgets, this, KuiCallback(&KuiNewPlayer::closeConnectInfoCallback)))
        host::logText(host::LogLevel::Info, kLogTag, "[QV1_CREATE] connection notice unavailable");
}

void KuiNewPlayer::closeConnectInfoCallback(eng::Node *) {
    // Without a mark the notice just closes and the scene stays, as with the progress texts. With
    // one, such as a full server, the attempt is over and the player returns to the login.
    if (m_nFailMark == FAIL_NONE)
        return;
    g_StopLoginConnections();
    g_OpenScene(SceneNames::kLogin);
}
