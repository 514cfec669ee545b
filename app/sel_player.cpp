/*
 * Shows the account's roles and takes the chosen one into the game. init copies the received role
 * list into rows, preselects the role entered last and plays its figure; a tap on a row switches
 * both. From there m_nStep drives the flow: EnterGame sends the choice and waits, update feeds the
 * account answers to AcceptNetMsg, and a granted answer connects to the game server and logs in
 * with the ticket it carried. draw then opens the main scene once. The role list and the account
 * connection must be in place before the scene is made, and failures after the choice was sent end
 * in a notice that leads back to the login.
 */
#include "app/sel_player.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/login_drain.h"
#include "app/role_rows.h"
#include "base/code_page.h"
#include "base/ini_file.h"
#include "base/secret_settings.h"
#include "base/sprintf.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "platform/engine/action.h"
#include "platform/engine/animation.h"
#include "platform/engine/button.h"
#include "platform/engine/label.h"
#include "platform/engine/list_view.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/sprite_frame.h"
#include "platform/engine/widget_layer.h"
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

// Two layout files are in use: kFile places this scene's nodes, while kPanels holds the sizes,
// anchors and offsets that P and F read for the list rows.
const char *const kFile = KuiSelPlayer::kLayoutFile;
const char *const kPanels = kPanelsLayoutFile;
const char *const kLogTag = "QV1_LOGIN";

constexpr auto kLoggingIn = g_MakeTcvn("Đang đăng nhập vào trò chơi");
constexpr auto kMaintenance = g_MakeTcvn("Máy chủ đang bảo trì!");
constexpr auto kFull = g_MakeTcvn("Máy chủ đã đầy!");
constexpr auto kConnectFailed = g_MakeTcvn("Kết nối máy chủ thất bại");
static_assert(kLoggingIn.exact() && kMaintenance.exact() && kFull.exact() && kConnectFailed.exact());

const char *const kPanelSprite = "\\Spr\\Ui3\\登入界面\\登陆界面_9_长边框.spr";
const char *const kEnterSprite = "\\Spr\\Ui3\\登入界面\\选存档角色按钮\\登陆界面_9_确定.spr";
const char *const kNewSprite = "\\Spr\\Ui3\\登入界面\\选存档角色按钮\\登陆界面_9_新建角色.spr";
const char *const kDelSprite = "\\Spr\\Ui3\\登入界面\\选存档角色按钮\\登陆界面_9_删除角色.spr";
const char *const kBackSprite = "\\Spr\\Ui3\\登入界面\\选存档角色按钮\\登陆界面_9_取消.spr";
const char *const kBackgroundPicture = "loginbg_2-9.jpg";
const char *const kLeafSprite = "\\Spr\\Ui3\\登入界面\\界面小动画\\叶子飘过.spr";
const char *const kTabBackground = "ui/seltab_0.png";
const char *const kLastSelPlayer = "LastSelPlayer";

// Indexed by the role's series, 0 to 4. The words are parts of the figure file names, so both
// their order and their spelling must match the archive.
const char *const kSeriesWords[KuiSelPlayer::SERIES_MAX + 1] = {"金", "木", "水", "火", "土"};

// Select sounds by series, male then female; null where there is none.
const char *const kSelectSounds[KuiSelPlayer::SERIES_MAX + 1][2] = {
    {"sound/select/sound_jm.wav", "sound/select/sound_jm.wav"},
    {"sound/select/sound_mm.wav", "sound/select/sound_mf.wav"},
    {nullptr, "sound/select/sound_sf.wav"},
    {"sound/select/sound_hm.wav", "sound/select/sound_hf.wav"},
    {nullptr, "sound/select/sound_tf.wav"},
};

// The pause before the game login sits behind an interface, so a caller of scene or create can
// pass its own wait in place of a real sleep.
class RealGameLoginWait : public iGameLoginWait {
public:
    void wait(unsigned int uMicros) override { usleep(uMicros); }
};
// Lives as long as the process, because each scene made without a wait of its own keeps a pointer
// to it.
RealGameLoginWait s_RealGameLoginWait;

eng::Vec2 P(const char *pSection, const char *pKey) {
    return KuiLayout::Point(kPanels, pSection, pKey);
}
double F(const char *pSection, const char *pKey) {
    return KuiLayout::Float(kPanels, pSection, pKey);
}

} // namespace

eng::Scene *KuiSelPlayer::scene(iGameLoginWait *wait) {
    return g_SceneWithLayer([wait] { return create(wait); });
}

KuiSelPlayer *KuiSelPlayer::create(iGameLoginWait *wait) {
    return eng::createObject<KuiSelPlayer>(wait ? *wait : s_RealGameLoginWait);
}

// The wait is stored by address, so the object passed in must outlive the scene.
bool KuiSelPlayer::init(iGameLoginWait &wait) {
    m_pLoginWait = &wait;
    return init();
}

// The order matters: the last role's name is read first, GetRoleCount turns it into m_nSelected,
// buildList uses that index to highlight a row and sets m_nRows, and the figure needs both. A
// picture that fails to load is left out and the scene still opens.
bool KuiSelPlayer::init() {
    if (!eng::Layer::init())
        return false;
    setTouchMode(eng::TouchMode::OneByOne);
    setTouchEnabled(true);
    m_pWidgets = eng::Layer::create();
    m_nStep = LOGIN_STEP_ROLE_LIST_READY;
    m_nSelected = 0;

    if (eng::Sprite *pPanel = g_CreateSprFrameSprite(kPanelSprite)) {
        ApplyLayoutToNode(pPanel, kFile, "Panel");
        m_pWidgets->addChild(pPanel);
    }
    buildMenu();
    if (eng::Sprite *pBackground = eng::Sprite::create(kBackgroundPicture)) {
        ApplyLayoutToNode(pBackground, kFile, "Background");
        ApplyLayoutScaleToScreen(pBackground, kFile, "Background");
        addChild(pBackground, Z_BACKGROUND);
    }
    if (eng::Sprite *pLeaf = g_CreateLoopingSprSprite(kLeafSprite, FRAME_SECONDS)) {
        ApplyLayoutToNode(pLeaf, kFile, "Leaf_Effect");
        addChild(pLeaf, Z_LEAF);
    }
    if (eng::Sprite *pTab = eng::Sprite::create(kTabBackground)) {
        ApplyLayoutToNode(pTab, kFile, "Tab_Background");
        m_pWidgets->addChild(pTab);
    }

    if (KIniFile *pIni = g_UiBase.GetCommSettingFile()) {
        // Cleared first so that no earlier name stays behind the read. The file is closed with
        // false here because nothing was written; EnterGame closes it with true after storing a
        // name.
        std::memset(m_ClientChoices.szRoleName, 0, sizeof(m_ClientChoices.szRoleName));
        pIni->GetString(kLastSelPlayer, "X", "", m_ClientChoices.szRoleName, sizeof(m_ClientChoices.szRoleName));
        g_UiBase.CloseCommSettingFile(false);
    }
    // Called for the index it writes into m_nSelected; the returned count is not needed, since
    // buildList works out its own row count.
    GetRoleCount(m_nSelected);
    buildList();

    // One sprite serves all roles. It starts on the first idle frame of the preselected role, and
    // later selections run their animations on the same node, found by TAG_FIGURE. Without frames
    // there is no sprite, and playSelect then plays the sound but no animation.
    if (m_nRows > 0) {
        const std::string name = GetRoleImageName(utf2gbk(kFigureBase).c_str(), m_Rows[m_nSelected].bySex,
                                                  m_Rows[m_nSelected].bySeries, ACTION_IDLE);
        const std::vector<eng::Texture *> frames = g_LoadPakSprFrames(name);
        if (!frames.empty()) {
            if (eng::Sprite *pFigure = eng::Sprite::createWithTexture(frames[0])) {
                ApplyLayoutToNode(pFigure, kFile, "Role_Sprite");
                m_pWidgets->addChild(pFigure, 0, TAG_FIGURE);
            }
        }
        playSelect();
    }
    addChild(m_pWidgets);
    scheduleUpdate();
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, 0, 1);
    return true;
}

// Builds the four buttons from a table that ties each picture to its member and its handler.
void KuiSelPlayer::buildMenu() {
    struct Row {
        const char *pSprite;
        eng::MenuItem **ppItem;
        void (KuiSelPlayer::*pHandler)(eng::Ref *);
    } rows[] = {
        {kEnterSprite, &m_pEnter, &KuiSelPlayer::mainEnterCallback},
        {kNewSprite, &m_pNew, &KuiSelPlayer::mainNewCallback},
        {kDelSprite, &m_pDel, &KuiSelPlayer::mainDelCallback},
        {kBackSprite, &m_pBack, &KuiSelPlayer::mExit},
    };
    std::vector<eng::MenuItemSprite *> items;
    for (const Row &r : rows) {
        eng::MenuItemSprite *pItem = g_CreateSprMenuItem(r.pSprite, 0, 1, 2);
        // One missing button is enough to give up the row: the loop ends with fewer than four
        // items and the size check below returns.
        if (!pItem)
            break;
        // Copied out of the table because the callback runs long after the local array is gone.
        auto handler = r.pHandler;
        pItem->setCallback([this, handler](eng::Ref *s) { (this->*handler)(s); });
        items.push_back(pItem);
    }
    // A row of four or nothing.
    if (items.size() != 4)
        return;
    eng::Menu *pMenu = eng::Menu::create({items[0], items[1], items[2], items[3]});
    if (!pMenu)
        return;
    // The members are set once the menu exists, so without a menu they stay null;
    // mainEnterCallback therefore checks m_pEnter before using it.
    for (size_t i = 0; i < 4; ++i)
        *rows[i].ppItem = items[i];
    pMenu->alignItemsHorizontallyWithPadding(static_cast<float>(KuiLayout::Float(kFile, "Menu", "HorizontalPadding")));
    ApplyLayoutToNode(pMenu, kFile, "Menu");
    m_pWidgets->addChild(pMenu);
}

// Fills the list with one item per role and sets m_nRows, the bound that the rest of the scene
// checks before it indexes m_Rows.
void KuiSelPlayer::buildList() {
    eng::WidgetLayer *pGroup = eng::WidgetLayer::create();
    m_pList = eng::ListView::create();
    if (!pGroup || !m_pList)
        return;
    m_pList->setDirection(1);
    m_pList->setTouchEnabled(true);
    m_pList->setBounceEnabled(true);
    const eng::Vec2 listSize = P("KuiSelPlayer.AutoLayout.Size.271.0", "Size");
    m_pList->setContentSize(eng::Size(listSize.x, listSize.y));
    ApplyLayoutToNode(m_pList, kFile, "Player_List");
    m_pList->setGravity(eng::ListViewGravity::CenterHorizontal);
    m_pList->addEventListener([this](eng::Ref *s, eng::ListViewEventType t) { selectedItemEvent(s, t); });
    pGroup->addWidget(m_pList);
    m_pWidgets->addChild(pGroup);

    // The received count is not used as it came: a negative one becomes 0 and a larger one is cut
    // to kRoleListMax, so the loop below stays inside both role arrays.
    m_nRows = m_nNumRole < 0 ? 0 : (m_nNumRole > kRoleListMax ? kRoleListMax : m_nNumRole);
    const eng::Vec2 itemSize = P("KuiSelPlayer.AutoLayout.Size.301.0", "Size");
    // Extra height for each row after the first: with a size of 60 and an H0 of 5, row 0 is 60
    // high and the others 65.
    const double extra = F("KuiSelPlayer.AutoLayout.Size.313.0", "H0");
    struct LabelRow {
        int nTag;
        float fSize;
        eng::TextHAlignment eAlign;
        bool bYellow;
        const char *pAnchor, *pSize, *pPosition;
    };
    static const LabelRow kLabels[] = {
        {TAG_NAME, 12, eng::TextHAlignment::Left, true, "KuiSelPlayer.AutoLayout.Anchor.326.0",
         "KuiSelPlayer.AutoLayout.Size.328.0", "KuiSelPlayer.Generated.F"},
        {TAG_LEVEL, 10, eng::TextHAlignment::Left, false, "KuiSelPlayer.AutoLayout.Anchor.341.0",
         "KuiSelPlayer.AutoLayout.Size.343.0", "KuiSelPlayer.Generated.G"},
        {TAG_SEX_FACTION, 10, eng::TextHAlignment::Left, false, "KuiSelPlayer.AutoLayout.Anchor.355.0",
         "KuiSelPlayer.AutoLayout.Size.357.0", "KuiSelPlayer.Generated.H"},
        {TAG_TIME, 10, eng::TextHAlignment::Center, false, "KuiSelPlayer.AutoLayout.Anchor.365.0",
         "KuiSelPlayer.AutoLayout.Size.367.0", "KuiSelPlayer.Generated.I"},
    };
    for (int i = 0; i < m_nRows; ++i) {
        // The scene works on its own copy from here on; the animations and EnterGame read m_Rows,
        // not the received list.
        m_Rows[i] = m_RoleList[i];
        const KRoleRow &row = m_Rows[i];
        eng::Layout *pItem = eng::Layout::create();
        if (!pItem)
            continue;
        const eng::Size size(itemSize.x, static_cast<float>(itemSize.y + (i > 0 ? extra : 0)));
        pItem->setContentSize(size);
        // The tag carries the row's index in m_Rows. selectedItemEvent reads it back instead of
        // the list position, which would differ if an item could not be created and was skipped.
        pItem->setTag(i);
        if (eng::Button *pButton = eng::Button::create(i == m_nSelected ? kSelectedTab : kTab)) {
            pButton->setScale9Enabled(true);
            pButton->setContentSize(size);
            // The button is just the row's background. Selection comes from the list's own event,
            // so the button takes no touches.
            pButton->setTouchEnabled(false);
            pButton->setPosition(static_cast<float>(KuiLayout::Div(size.width, F("KuiSelPlayer.Generated.E", "A"))),
                                 static_cast<float>(KuiLayout::Div(size.height, F("KuiSelPlayer.Generated.E", "B"))));
            pItem->addChild(pButton, Z_ITEM_CONTENT, TAG_ITEM_BUTTON);
        }
        for (const LabelRow &l : kLabels) {
            std::string text;
            switch (l.nTag) {
            case TAG_NAME:
                text = g_CutRoleText(row.szName, sizeof(row.szName), ROLE_NAME_CUT);
                break;
            case TAG_LEVEL:
                text = g_RoleLevelText(row.nLevel);
                break;
            case TAG_SEX_FACTION:
                text = g_RoleSexFactionText(row.bySex, row.byFaction);
                break;
            default:
                text = g_RoleTimeText(row.nTime);
                break;
            }
            const eng::Vec2 box = P(l.pSize, "Size");
            // The row texts are TCVN3 bytes and are converted here, at the last step before
            // drawing.
            eng::Label *pLabel = eng::Label::create(tcvn2utf8(text, 1), "", l.fSize, eng::Size(box.x, box.y), l.eAlign,
                                                    eng::TextVAlignment::Center);
            if (!pLabel)
                continue;
            if (l.bYellow)
                pLabel->setColor(eng::Color3B(255, 255, 0));
            pLabel->setAnchorPoint(P(l.pAnchor, "AnchorPoint"));
            pLabel->setPosition(static_cast<float>(F(l.pPosition, "A")), static_cast<float>(F(l.pPosition, "B")));
            pItem->addChild(pLabel, Z_ITEM_CONTENT, l.nTag);
        }
        m_pList->pushBackCustomItem(pItem);
    }
}

// Looks the figure up by tag at each call and gives null when no picture was loaded, so callers
// must check the result.
eng::Sprite *KuiSelPlayer::figure() const {
    return m_pWidgets ? dynamic_cast<eng::Sprite *>(m_pWidgets->childByTag(TAG_FIGURE)) : nullptr;
}

// Returns the received count unchanged and sets nIndex to the first role whose name equals the
// last one entered. nIndex stays 0 when that name is empty, has no terminator within its field or
// is no longer in the list. The search is cut to kRoleListMax even though the returned count is
// not.
int KuiSelPlayer::GetRoleCount(int &nIndex) const {
    nIndex = 0;
    const char *pChosen = m_ClientChoices.szRoleName;
    if (pChosen[0] && std::memchr(pChosen, 0, kRoleNameSize)) {
        const int n = m_nNumRole > kRoleListMax ? kRoleListMax : m_nNumRole;
        for (int i = 0; i < n; ++i)
            if (std::strncmp(m_RoleList[i].szName, pChosen, kRoleNameSize) == 0) {
                nIndex = i;
                break;
            }
    }
    return m_nNumRole;
}

// Builds the GBK archive path of a figure: series 2, sex 1, action 0 gives the base followed by
// "_水_女_0.spr". Any nonzero sex counts as female. A series outside 0 to 4 or a null base gives an
// empty string, which creatSpranimation takes as no animation.
std::string KuiSelPlayer::GetRoleImageName(const char *pGbkBase, int nSex, int nSeries, int nAction) {
    if (nSeries < 0 || nSeries > SERIES_MAX || !pGbkBase)
        return std::string();
    // Converted once and kept for later calls.
    static const std::string s_female = utf2gbk("女");
    static const std::string s_male = utf2gbk("男");
    std::string name = pGbkBase;
    name += '_';
    name += utf2gbk(kSeriesWords[nSeries]);
    name += '_';
    name += nSex ? s_female : s_male;
    name += '_';
    name += std::to_string(nAction);
    name += ".spr";
    return name;
}

// Null has two meanings that callers treat alike: the series is out of range, or the table has no
// sound for that pair, as for series 2 with sex 0.
const char *KuiSelPlayer::SelectSound(int nSeries, int nSex) {
    if (nSeries < 0 || nSeries > SERIES_MAX)
        return nullptr;
    return kSelectSounds[nSeries][nSex ? 1 : 0];
}

// Returns the animation of a row's role, from the cache if it was made before, and null for an
// index outside the rows.
eng::Animation *KuiSelPlayer::creatSpranimation(int nIndex, int nAction, int nLoops) {
    if (nIndex < 0 || nIndex >= m_nRows)
        return nullptr;
    const KRoleRow &row = m_Rows[nIndex];
    const int nSeries = row.bySeries;
    const int nSex = row.bySex;
    // The sound comes before the cache lookup, so it is requested at each selection and not just
    // the first time. The pointer handed over is to a string literal, which stays valid after the
    // call.
    if (nAction == ACTION_SELECT && g_pCoreShell)
        if (const char *pSound = SelectSound(nSeries, nSex))
            g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, reinterpret_cast<uintptr_t>(pSound), 0);
    char szName[64];
    // The key is series, sex and action, for example "2_1_1", and roles that share all three share
    // one animation. The loop count is not part of it: this works because each action is requested
    // with one fixed count, 1 for select and -1 for idle. A second count for the same action would
    // get the cached animation with the first one.
    t_snprintf(szName, sizeof(szName), "%d_%d_%d", nSeries, nSex, nAction);
    if (eng::Animation *pCached = eng::AnimationCache::instance().animationByName(szName))
        return pCached;
    const std::string file = GetRoleImageName(utf2gbk(kFigureBase).c_str(), nSex, nSeries, nAction);
    if (file.empty())
        return nullptr;
    std::vector<eng::SpriteFrame *> frames;
    for (eng::Texture *t : g_LoadPakSprFrames(file))
        frames.push_back(eng::SpriteFrame::create(t));
    eng::Animation *pAnim = eng::Animation::create(frames, FRAME_SECONDS, nLoops);
    if (!pAnim)
        return nullptr;
    pAnim->setRestoreOriginalFrame(true);
    eng::AnimationCache::instance().addAnimation(pAnim, szName);
    return pAnim;
}

// Plays the select animation once and then calls finish, which goes over to the idle one.
// creatSpranimation runs before the null checks, so its sound is requested even when there is no
// figure to animate.
void KuiSelPlayer::playSelect() {
    eng::Animation *pAnim = creatSpranimation(m_nSelected, ACTION_SELECT, 1);
    eng::Sprite *pFigure = figure();
    if (!pFigure || !pAnim)
        return;
    eng::Animate *pAnimate = eng::Animate::create(pAnim);
    eng::CallFunc *pDone = eng::CallFunc::create([this] { finish(); });
    if (pAnimate && pDone)
        pFigure->runAction(eng::Sequence::create({pAnimate, pDone}));
}

// Reads m_nSelected when it runs, not when the sequence was started. The two agree because
// selectedItemEvent stops the running sequence before it plays a new one.
void KuiSelPlayer::finish() {
    eng::Sprite *pFigure = figure();
    eng::Animation *pAnim = creatSpranimation(m_nSelected, ACTION_IDLE, -1);
    if (pFigure && pAnim)
        if (eng::Animate *pAnimate = eng::Animate::create(pAnim))
            pFigure->runAction(pAnimate);
}

// Acts when the touch on an item ends and ignores the other list events. Tapping the row that is
// already selected plays its animation again.
void KuiSelPlayer::selectedItemEvent(eng::Ref *, eng::ListViewEventType eType) {
    if (eType != eng::ListViewEventType::SelectedItemEnd || !m_pList)
        return;
    eng::Widget *pChosen = m_pList->itemAt(m_pList->currentSelectedIndex());
    if (!pChosen)
        return;
    // Each button gets its picture anew, so the former row loses its highlight without having to
    // be remembered.
    for (eng::Widget *pItem : m_pList->items())
        if (eng::Button *pButton = dynamic_cast<eng::Button *>(pItem->childByTag(TAG_ITEM_BUTTON)))
            pButton->loadTextureNormal(pItem == pChosen ? kSelectedTab : kTab);
    m_nSelected = pChosen->tag();
    // Without this stop the former role's sequence would go on next to the new one and later start
    // a second idle animation on the same sprite.
    if (eng::Sprite *pFigure = figure())
        pFigure->stopAllActions();
    playSelect();
}

void KuiSelPlayer::mainEnterCallback(eng::Ref *) {
    if (m_nRows <= 0)
        return;
    // Disabled before the request goes out, so that a second press cannot repeat it.
    if (m_pEnter)
        m_pEnter->setEnabled(false);
    EnterGame();
}

// Sends the chosen role's name on the account connection. It does nothing unless that connection
// is up, the role list is ready and the selection lies within the rows; the step check also blocks
// a second request while one is waiting.
void KuiSelPlayer::EnterGame() {
    if (!m_bIsClientConnecting || !g_pAcclient)
        return;
    if (m_nStep != LOGIN_STEP_ROLE_LIST_READY || m_nSelected < 0 || m_nSelected >= m_nRows)
        return;
    unsigned char aChoice[kSelectRoleSize];
    g_BuildSelectRole(aChoice, m_Rows[m_nSelected].szName);
    // A failed send means the account connection is lost: the flag is cleared, the connection
    // cleaned up and the start scene opened, with no notice.
    if (!g_pAcclient->SendMsg(aChoice, static_cast<int>(sizeof(aChoice)))) {
        m_bIsClientConnecting = 0;
        g_pAcclient->Cleanup(0);
        g_OpenScene(SceneNames::kStart);
        return;
    }
    // The name as it went out: cut to its field and terminated.
    std::memcpy(m_ClientChoices.szRoleName, aChoice + 5, kRoleNameSize);
    // The terminator matters later: ReadLoginNotice refuses any answer while the kept name has
    // none, and the answer's name is compared with it as a string.
    m_ClientChoices.szRoleName[kRoleNameSize - 1] = 0;
    // Stored so that init can preselect this role the next time.
    if (KIniFile *pIni = g_UiBase.GetCommSettingFile()) {
        pIni->WriteString(kLastSelPlayer, "X", m_ClientChoices.szRoleName);
        g_UiBase.CloseCommSettingFile(true);
    }
    // AcceptNetMsg drops whatever arrives before this step is set, so it must be in place before
    // the next update reads the answer.
    m_nStep = LOGIN_STEP_WAIT_GAME_LOGIN;
    showConnectInfo(kLoggingIn.c_str());
}

// Reads the account answers first and the game messages second. The flag goes in by reference so
// that the reading sees a handler clear it, and the second function ends the reading once the role
// has entered, when the account connection has been shut down.
void KuiSelPlayer::update(float) {
    g_DrainAccountAnswers(
        m_bIsClientConnecting, [this](const unsigned char *p, size_t n) { AcceptNetMsg(p, n); },
        [this] { return m_nStep == LOGIN_STEP_ENTERED; });
    g_DrainGameMessages();
}

void KuiSelPlayer::AcceptNetMsg(const unsigned char *pMsg, size_t nLength) {
    if (m_nStep == LOGIN_STEP_WAIT_GAME_LOGIN)
        ProcessToLoginGameServResponse(pMsg, nLength);
}

// Accepts a notice if it parses and the chosen name is terminated within its field, which the
// string comparison afterwards relies on. out may already be filled when the result is false.
bool KuiSelPlayer::ReadLoginNotice(const unsigned char *pMsg, size_t nLength, const char (&szChosen)[kRoleNameSize],
                                   KSelectRoleNotice &out) {
    return g_ReadSelectRoleResult(pMsg, nLength, out) && std::memchr(szChosen, 0, kRoleNameSize) != nullptr;
}

// Handles the answer to the role choice: checks it, connects to the game server, sends the ticket
// and then drops the account connection. Each failure shows a notice and leaves the step
// unchanged, so the player goes on by closing the notice, which returns to the login.
void KuiSelPlayer::ProcessToLoginGameServResponse(const unsigned char *pMsg, size_t nLength) {
    // Copied out first: the connection calls below end the buffer's life.
    KSelectRoleNotice notice;
    if (m_nStep != LOGIN_STEP_WAIT_GAME_LOGIN || !ReadLoginNotice(pMsg, nLength, m_ClientChoices.szRoleName, notice))
        return;
    // Clears the ticket on each return below, whichever branch takes it. It is declared after
    // notice and so destroyed before it, while the bytes still exist.
    struct Wipe {
        KSelectRoleNotice &n;
        ~Wipe() { g_WipeSecret(n.aTicket, sizeof(n.aTicket)); }
    } wipe{notice};
    // An answer that names another role than the one asked for must not be used to log in.
    if (std::strcmp(notice.szRoleName, m_ClientChoices.szRoleName) != 0) {
        showConnectInfo(kMaintenance.c_str());
        return;
    }
    // Obtained before the result is looked at, so a missing client shows the connection failure
    // even if the server had answered that it is full.
    CGameClient *pGame = g_InitGameClient();
    if (!pGame) {
        showConnectInfo(kConnectFailed.c_str());
        return;
    }
    // SELECT_ROLE_GO is the one result that continues; an unknown value is treated as a failed
    // connection.
    switch (notice.nResult) {
    case SELECT_ROLE_GO:
        break;
    case SELECT_ROLE_MAINTENANCE:
        showConnectInfo(kMaintenance.c_str());
        return;
    case SELECT_ROLE_FULL:
        showConnectInfo(kFull.c_str());
        return;
    default:
        showConnectInfo(kConnectFailed.c_str());
        return;
    }
    // The account server's own address; the notice's address is not used.
    char szAddress[16];
    const uint8_t *ip = m_ClientChoices.AccountServerIp;
    t_snprintf(szAddress, sizeof(szAddress), "%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    // Startup is tried after ConnectTo has succeeded. Either failure takes the same way out, so
    // Cleanup must also cope with a connection that was not made.
    if (!pGame->ConnectTo(szAddress, notice.nPort) || pGame->Startup() != 1) {
        pGame->Cleanup(0);
        showConnectInfo(kConnectFailed.c_str());
        return;
    }
    pGame->SetConnected(true);
    m_bIsGameSevConnecting = 1;
    unsigned char aLogin[kGameLoginSize];
    // The ticket is now in two buffers, the notice and this message, and each is wiped on its own.
    // The pause that follows lies between connecting and sending and holds up update until it
    // ends.
    g_BuildGameLogin(aLogin, notice.aTicket);
    (m_pLoginWait ? *m_pLoginWait : s_RealGameLoginWait).wait(GAME_LOGIN_WAIT_MICROS);
    const bool bSent = pGame->SendMsg(aLogin, static_cast<int>(sizeof(aLogin)));
    // Wiped before the result of the send is checked, so that both outcomes are covered.
    g_WipeSecret(aLogin, sizeof(aLogin));
    if (!bSent) {
        // Takes back the flag set above, since a connection without a login is of no use.
        m_bIsGameSevConnecting = 0;
        pGame->Cleanup(0);
        showConnectInfo(kConnectFailed.c_str());
        return;
    }
    // The account connection is given up once the game login has gone out; until then a failure
    // leaves it to closeConnectInfoCallback. Clearing the flag also stops update from reading it
    // further.
    m_bIsClientConnecting = 0;
    if (g_pAcclient) {
        g_pAcclient->Cleanup(1);
        g_pAcclient->Shutdown();
    }
    // Ends the account reading in update and lets draw hand over.
    m_nStep = LOGIN_STEP_ENTERED;
}

// The message handler just sets the step, and the change of scene is made here, outside the
// reading of the connection. The flag is set before the call, so later frames cannot hand over
// again.
void KuiSelPlayer::draw() {
    if (m_nStep != LOGIN_STEP_ENTERED || m_bHandedOver)
        return;
    m_bHandedOver = true;
    g_HandOverToMainScene();
}

// Compares the received count, not the rows shown. Above the limit the press has no effect and no
// notice appears.
void KuiSelPlayer::mainNewCallback(eng::Ref *) {
    if (m_nNumRole <= NEW_ROLE_MAX_ROLES)
        g_OpenScene(SceneNames::kNativePlace);
}

// Both connections are stopped before the login scene opens, so that it starts without leftovers
// from this one.
void KuiSelPlayer::mExit(eng::Ref *) {
    g_StopLoginConnections();
    g_OpenScene(SceneNames::kLogin);
}

// If the notice cannot be shown, its text is lost to the player and just a log line remains. No
// close callback follows then, and the scene stays until a button is used.
void KuiSelPlayer::showConnectInfo(const char *pText) {
    if (!KuiConnectInfo::ShowIn(this, pText, m_pWidgets, this, KuiCallback(&KuiSelPlayer::closeConnectInfoCallback)))
        host::logText(host::LogLevel::Info, kLogTag, "[QV1_LOGIN] connection notice unavailable");
}

// Shared by all notices of this scene, so closing one drops the connections and returns to the
// login, whatever it said.
void KuiSelPlayer::closeConnectInfoCallback(eng::Node *) {
    g_StopLoginConnections();
    g_OpenScene(SceneNames::kLogin);
}
