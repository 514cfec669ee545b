/*
 * Runs the account login screen: it draws the form, restores the last account and server, connects
 * when the login button is pressed and follows the answers until the role list is there. m_nStep
 * drives this. The button sets ACCOUNT_SENT, a successful answer moves it to WAIT_ROLE_LIST, the
 * decoded list to ROLE_LIST_READY, and update() then opens the selection scene.
 * m_bIsClientConnecting decides whether answers are read at all. The account and digest sent are
 * also kept in the choice record, which the login answer is checked against.
 */
#include "app/login_scene.h"


#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/login_drain.h"
#include "app/server_list.h"
#include "base/code_page.h"
#include "base/ini_file.h"
#include "base/md5.h"
#include "base/secret_settings.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "net/account_messages.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/host/app_event.h"
#include "platform/host/log.h"
#include "ui/base/connect_info.h"
#include "ui/base/game_globals.h"
#include "ui/base/kui_callback.h"
#include "ui/base/layout.h"
#include "ui/base/scene_table.h"
#include "ui/base/spr_frames.h"
#include "ui/base/ui_base.h"

namespace {

const char *const kFile = KuiLogin::kLayoutFile;
const char *const kTag = KuiLogin::kLogTag;

constexpr auto kConnecting = g_MakeTcvn("Đang kết nối máy chủ");
constexpr auto kConnectFailed = g_MakeTcvn("Kết nối máy chủ thất bại");
constexpr auto kEnterBoth = g_MakeTcvn("Xin nhập vào Tài khoản và Mật khẩu");
constexpr auto kConnectingTo = g_MakeTcvn("Đang kết nối đến máy chủ");
constexpr auto kWrongPassword = g_MakeTcvn("Tài khoản hoặc Mật khẩu không đúng");
constexpr auto kInUse = g_MakeTcvn("Tài khoản này hiện đang được sử dụng");
constexpr auto kExpired = g_MakeTcvn("Tài khoản đã hết hạn");
constexpr auto kNewVersion = g_MakeTcvn("Đã có bản cập nhật mới");
constexpr auto kLocked = g_MakeTcvn("Tài khoản bị khóa");
constexpr auto kMaintenance = g_MakeTcvn("Máy chủ đang bảo trì");
constexpr auto kMaintenancePeriodic = g_MakeTcvn("Máy chủ đang bảo trì định kỳ");
constexpr auto kBusy = g_MakeTcvn("Hệ thống đang bận");
constexpr auto kChoosing = g_MakeTcvn("Đang chọn:");
constexpr auto kPressToChange = g_MakeTcvn("Nhấn để đổi");
// Stops the build when a text does not convert exactly to TCVN. A new notice has to be added to
// this list as well, or it goes unchecked.
static_assert(kConnecting.exact() && kConnectFailed.exact() && kEnterBoth.exact() && kConnectingTo.exact() &&
              kWrongPassword.exact() && kInUse.exact() && kExpired.exact() && kNewVersion.exact() && kLocked.exact() &&
              kMaintenance.exact() && kMaintenancePeriodic.exact() && kBusy.exact() && kChoosing.exact() &&
              kPressToChange.exact());

const char *const kBackgroundPicture = "ui/download/bg.jpg";
const char *const kPanelSprite = "\\Spr\\Ui3\\登入界面\\登陆界面_6_边框.spr";
const char *const kLoginSprite = "\\Spr\\Ui3\\登入界面\\登入-填账号-锁定按钮\\登陆界面_6_确定.spr";
const char *const kCancelSprite = "\\Spr\\Ui3\\登入界面\\登入-填账号-锁定按钮\\登陆界面_6_取消.spr";
const char *const kRememberSprite = "\\Spr\\Ui3\\登入界面\\登入-填账号-锁定按钮\\登陆界面_6_对勾.spr";
const char *const kServerNormal = "ui/btn_sel_1_long.png";
const char *const kServerPressed = "ui/btn_sel_2_long.png";
const char *const kServerFont = "fonts/SanFranciscoText-BoldG2.otf";

const char *const kLastLogin = "LastLogin";
const char *const kLastSelServer = "LastSelServer";

double F(const char *pSection, const char *pKey) {
    return KuiLayout::Float(kFile, pSection, pKey);
}

// The attribute lets the compiler check the arguments against the format. Lines longer than 511
// bytes are cut.
void Log(const char *pFormat, ...) __attribute__((format(printf, 1, 2)));
void Log(const char *pFormat, ...) {
    char sz[512];
    va_list ap;
    va_start(ap, pFormat);
    std::vsnprintf(sz, sizeof(sz), pFormat, ap);
    va_end(ap);
    host::logText(host::LogLevel::Info, kTag, sz);
}

void PlaySceneSound() {
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, 0, 1);
}

// The trailing %c catches extra text: four numbers alone give 4 conversions, while four numbers
// followed by a letter give 5 and are refused. Each number must lie in 0 to 255. On failure aOut
// is left untouched.
bool ReadIpv4(const char *pAddress, uint8_t (&aOut)[4]) {
    int a[4];
    char tail = 0;
    if (std::sscanf(pAddress, "%d.%d.%d.%d%c", &a[0], &a[1], &a[2], &a[3], &tail) != 4)
        return false;
    for (int v : a)
        if (v < 0 || v > 255)
            return false;
    for (int i = 0; i < 4; ++i)
        aOut[i] = static_cast<uint8_t>(a[i]);
    return true;
}

// Copies at most nMax bytes and never more than fit, then terminates. With nSize 10, nMax 20 and
// 15 bytes of input, 9 bytes and the terminator are written. nSize must be at least 1, as nSize -
// 1 would wrap around at 0. The limits count bytes, not characters.
void CopyCut(char *pOut, size_t nSize, const char *pIn, size_t nMax) {
    size_t n = std::strlen(pIn);
    if (n > nMax)
        n = nMax;
    if (n >= nSize)
        n = nSize - 1;
    std::memcpy(pOut, pIn, n);
    pOut[n] = 0;
}

} // namespace

eng::Scene *KuiLogin::scene() {
    return g_SceneWithLayer([] { return create(); });
}

KuiLogin *KuiLogin::create() {
    return eng::createObject<KuiLogin>();
}

KuiLogin::~KuiLogin() {
    // The digest is enough to log in with, so it must not stay behind in freed memory.
    g_WipeSecret(m_szStoredDigest, sizeof(m_szStoredDigest));
}

bool KuiLogin::init() {
    if (!eng::Layer::init())
        return false;
    setTouchMode(eng::TouchMode::OneByOne);
    setTouchEnabled(true);
    m_nStep = LOGIN_STEP_READY;

    // Panel, edit boxes and menu hang on this layer so that the one scale from the layout covers
    // them all. The background and the leaf are attached to the scene itself and are not affected.
    m_pWidgets = eng::Layer::create();
    m_pWidgets->setScale(static_cast<float>(F("Root", "Scale")));

    if (eng::Sprite *pBackground = eng::Sprite::create(kBackgroundPicture)) {
        ApplyLayoutToNode(pBackground, kFile, "Background");
        ApplyLayoutScaleToScreen(pBackground, kFile, "Background");
        addChild(pBackground, Z_BACKGROUND);
    }
    if (eng::Sprite *pLeaf = g_CreateLoopingSprSprite(KuiLogin::kLeafSprite, KuiLogin::LEAF_FRAME_SECONDS)) {
        ApplyLayoutToNode(pLeaf, kFile, "Leaf_Effect");
        addChild(pLeaf, Z_LEAF);
    }
    if (eng::Sprite *pPanel = g_CreateSprFrameSprite(kPanelSprite)) {
        ApplyLayoutToNode(pPanel, kFile, "Panel");
        m_pWidgets->addChild(pPanel, 0);
    }
    // Has to come before buildButtons(), which puts the server item into the menu, and before
    // restoreSettings(), which fills in its label.
    buildServerButton();

    const eng::Size boxSize(200, 24);
    m_pAccount = eng::EditBox::create(boxSize);
    m_pPassword = eng::EditBox::create(boxSize);
    struct BoxRow {
        eng::EditBox *pBox;
        int nMax, nFlag, nTag;
        const char *pSection;
    } boxes[] = {
        {m_pAccount, ACCOUNT_MAX_CHARS, ACCOUNT_FLAG, TAG_ACCOUNT, "Account_Edit"},
        {m_pPassword, PASSWORD_MAX_CHARS, eng::kEditBoxFlagPassword, TAG_PASSWORD, "Password_Edit"},
    };
    for (const BoxRow &b : boxes) {
        // A box that could not be created is skipped. The rest of the class checks m_pAccount and
        // m_pPassword for null for the same reason.
        if (!b.pBox)
            continue;
        b.pBox->setFontColor(eng::Color3B(255, 255, 255));
        b.pBox->setFontSize(EDIT_FONT_SIZE);
        b.pBox->setMaxLength(b.nMax);
        b.pBox->setReturnType(eng::kEditBoxReturnDone);
        b.pBox->setInputFlag(b.nFlag);
        b.pBox->setTag(b.nTag);
        // Ahead of the scene layer, which takes every touch it is offered.
        b.pBox->setTouchPriority(-1);
        ApplyLayoutToNode(b.pBox, kFile, b.pSection);
        b.pBox->setDelegate(this);
        m_pWidgets->addChild(b.pBox);
    }
    buildButtons();
    restoreSettings();

    addChild(m_pWidgets, Z_WIDGETS);
    scheduleUpdate();
    logAppEvent("screen_login", 0, 0);
    PlaySceneSound();
    m_bIsPlayerInGame = 0;
    return true;
}

void KuiLogin::buildServerButton() {
    eng::MenuItemImage *pItem =
        eng::MenuItemImage::create(kServerNormal, kServerPressed, [this](eng::Ref *s) { mainChangeServerCallback(s); });
    // Without the item m_pServerItem and m_pServerLabel stay unset, and the later steps skip them.
    if (!pItem)
        return;
    ApplyLayoutToNode(pItem, kFile, "Btn_SwitchServer");
    m_pServerItem = pItem;
    const eng::Size bs = pItem->contentSize();
    // The last three strings name sections of the layout file: one each for the width reduction,
    // the anchor and the position.
    struct LabelRow {
        const char *pText;
        eng::Color3B colour;
        eng::TextHAlignment eAlign;
        const char *pSize, *pAnchor, *pPosition;
    } rows[] = {
        {kChoosing.c_str(), eng::Color3B(255, 255, 255), eng::TextHAlignment::Left, "KuiLogin.AutoLayout.Size.197.0",
         "KuiLogin.AutoLayout.Anchor.199.0", "Switch_Label_Title"},
        {"", eng::Color3B(255, 255, 0), eng::TextHAlignment::Left, "KuiLogin.AutoLayout.Size.202.0",
         "KuiLogin.AutoLayout.Anchor.204.0", "Switch_Label_Server"},
        {kPressToChange.c_str(), eng::Color3B(0, 255, 0), eng::TextHAlignment::Center, "KuiLogin.AutoLayout.Size.207.0",
         "KuiLogin.AutoLayout.Anchor.209.0", "Switch_Label_Action"},
    };
    for (const LabelRow &r : rows) {
        // The label is narrower than the button by W0: a button 300 wide with a W0 of 40 gives a
        // text box of 260.
        const eng::Size box(static_cast<float>(bs.width - F(r.pSize, "W0")), bs.height);
        eng::Label *pLabel = eng::Label::create(tcvn2utf8(r.pText, 1), kServerFont, SERVER_FONT_SIZE, box, r.eAlign,
                                                eng::TextVAlignment::Center);
        if (!pLabel)
            continue;
        pLabel->setColor(r.colour);
        pLabel->setAnchorPoint(KuiLayout::Point(kFile, r.pAnchor, "AnchorPoint"));
        ApplyLayoutToNode(pLabel, kFile, r.pPosition);
        pItem->addChild(pLabel);
        // Keeps the one label whose text changes; restoreSettings() writes the saved server name
        // into it.
        if (r.pText[0] == 0)
            m_pServerLabel = pLabel;
    }
}

void KuiLogin::buildButtons() {
    // The three numbers are frame indexes within the sprite. The remember button swaps the last
    // two: its pressed state is frame 2 and its disabled state frame 1. ppItem names the member
    // that receives the finished item.
    struct ItemRow {
        const char *pSprite;
        int nNormal, nSelected, nDisabled;
        const char *pSection;
        eng::MenuItem **ppItem;
        void (KuiLogin::*pHandler)(eng::Ref *);
    } rows[] = {
        {kLoginSprite, 0, 1, 2, "Btn_Login", &m_pLoginItem, &KuiLogin::mainLoginCallback},
        {kCancelSprite, 0, 1, 2, "Btn_Cancel", &m_pCancelItem, &KuiLogin::mainCancelCallback},
        {kRememberSprite, 0, 2, 1, "Btn_Remember", &m_pRememberItem, &KuiLogin::mainRememberCallback},
    };
    eng::Menu *pMenu = eng::Menu::create();
    if (!pMenu)
        return;
    for (const ItemRow &r : rows) {
        eng::MenuItemSprite *pItem = g_CreateSprMenuItem(r.pSprite, r.nNormal, r.nSelected, r.nDisabled);
        // A sprite that fails to load costs only its own button, and its member pointer keeps its
        // old value.
        if (!pItem)
            continue;
        auto handler = r.pHandler;
        pItem->setCallback([this, handler](eng::Ref *s) { (this->*handler)(s); });
        ApplyLayoutToNode(pItem, kFile, r.pSection);
        pMenu->addChild(pItem);
        *r.ppItem = pItem;
    }
    // The server item was built earlier but receives touches only as part of a menu, so it joins
    // this one.
    if (m_pServerItem)
        pMenu->addChild(m_pServerItem);
    ApplyLayoutToNode(pMenu, kFile, "Menu");
    m_pWidgets->addChild(pMenu);
}

// The state is shown by tint alone: white leaves the sprite in its own colours, black darkens it.
void KuiLogin::tintRemember() {
    if (m_pRememberItem)
        m_pRememberItem->setColor(m_nRemember ? eng::Color3B(255, 255, 255) : eng::Color3B(0, 0, 0));
}

void KuiLogin::restoreSettings() {
    KIniFile *pIni = g_UiBase.GetCommSettingFile();
    if (!pIni)
        return;
    char sz[ACCOUNT_TEXT_MAX + 1] = {};
    pIni->GetString(kLastLogin, "X", "", sz, sizeof(sz));
    if (m_pAccount)
        m_pAccount->setText(sz);
    // With no saved value remembering is on. Any other non-zero number is folded to 1 on the next
    // line, so the toggle and the file see only 0 and 1.
    pIni->GetInteger(kLastLogin, "Z", 1, &m_nRemember);
    m_nRemember = m_nRemember != 0 ? 1 : 0;
    tintRemember();
    if (m_nRemember) {
        char szDigest[kAccDigestSize] = {};
        // The digest is put into the password box merely to fill it, as an empty box would be
        // refused at login. What gets sent is m_szStoredDigest, as long as m_nStoredDigest is set.
        if (KUiBase::ReadSealedValue(pIni, kLastLogin, "Y", szDigest, sizeof(szDigest)) && szDigest[0] && m_pPassword) {
            std::memcpy(m_szStoredDigest, szDigest, sizeof(m_szStoredDigest));
            m_pPassword->setText(szDigest);
            // Set after setText(), because editBoxTextChanged() clears the flag and a change
            // notice from that call would undo it.
            m_nStoredDigest = 1;
        }
        g_WipeSecret(szDigest, sizeof(szDigest));
    }
    char szName[SERVER_NAME_SIZE] = {};
    pIni->GetString(kLastSelServer, "ServerName", "", szName, sizeof(szName));
    if (m_pServerLabel)
        m_pServerLabel->setString(tcvn2utf8(szName, 1));
    g_UiBase.CloseCommSettingFile(false);
}

// The box may hold the stored digest, which makes no sense as a text to edit, so typing starts
// from an empty field.
void KuiLogin::editBoxEditingDidBegin(eng::EditBox *pBox) {
    if (pBox && pBox->tag() == TAG_PASSWORD)
        pBox->setText("");
}

// An edit in either box gives up the stored digest; the next login then hashes the text in the
// password box.
void KuiLogin::editBoxTextChanged(eng::EditBox *, const std::string &) {
    m_nStoredDigest = 0;
}

// The choice is saved at once and does not wait for a login. The sealed digest itself is written
// or erased in mainLoginCallback().
void KuiLogin::mainRememberCallback(eng::Ref *) {
    m_nRemember = m_nRemember ? 0 : 1;
    tintRemember();
    KIniFile *pIni = g_UiBase.GetCommSettingFile();
    if (!pIni)
        return;
    pIni->WriteInteger(kLastLogin, "Z", m_nRemember);
    g_UiBase.CloseCommSettingFile(true);
}

// Settles which address to connect to, with the server list taking precedence over the saved copy.
// The caller must already have the settings open, since pIni is used here without a check, and
// must close them afterwards. The result says whether something was written, so that the caller
// knows to save.
bool KuiLogin::chooseServer(char (&szAddress)[SERVER_ADDRESS_MAX + 1]) {
    KIniFile *pIni = g_UiBase.GetCommSettingFile();
    pIni->GetString(kLastSelServer, "ServerAddress", "", szAddress, sizeof(szAddress));
    int nIndex = 0;
    pIni->GetInteger(kLastSelServer, "ServerIndex", 0, &nIndex);
    bool bChanged = false;
    bool bFromList = false;
    // A negative index skips the list and the saved address is used. A missing index reads as 0
    // and so selects the entry with index 0.
    if (nIndex >= 0) {
        KServerList list;
        KServerEntry entry;
        if (list.Load() && list.Find(nIndex, &entry)) {
            char szFound[SERVER_ADDRESS_MAX + 1];
            // Cut to the size of the saved copy before comparing. Otherwise an overlong entry
            // would differ from its own saved form and be rewritten at every login.
            CopyCut(szFound, sizeof(szFound), entry.szAddress, SERVER_ADDRESS_MAX);
            char szTitle[SERVER_TITLE_MAX + 1];
            CopyCut(szTitle, sizeof(szTitle), entry.szTitle, SERVER_TITLE_MAX);
            if (std::strcmp(szFound, szAddress) != 0) {
                pIni->WriteString(kLastSelServer, "ServerAddress", szFound);
                std::memcpy(szAddress, szFound, sizeof(szAddress));
                bChanged = true;
            }
            char szSaved[SERVER_NAME_SIZE] = {};
            pIni->GetString(kLastSelServer, "ServerName", "", szSaved, sizeof(szSaved));
            // An entry without a title leaves the saved name alone.
            if (szTitle[0] && std::strcmp(szTitle, szSaved) != 0) {
                pIni->WriteString(kLastSelServer, "ServerName", szTitle);
                bChanged = true;
            }
            bFromList = true;
        }
    }
    Log("[QV1_LOGIN] selected server index=%d address=%s source=%s", nIndex, szAddress,
        bFromList ? "server-list" : "saved");
    // A refused address is removed from the buffer as well as from the settings. The caller then
    // finds an empty string, does not connect and shows the failure notice.
    if (g_IsAccountAddressRefused(szAddress)) {
        szAddress[0] = 0;
        pIni->WriteString(kLastSelServer, "ServerAddress", "");
        pIni->WriteString(kLastSelServer, "ServerName", "");
        bChanged = true;
    }
    return bChanged;
}

void KuiLogin::mainLoginCallback(eng::Ref *) {
    showConnectInfo(kConnecting.c_str());
    // Has to be read before g_InitAccClient(), since afterwards an old client could not be told
    // from a new one.
    const bool bExisted = g_pAcclient != nullptr;
    CGameClient *pAcc = g_InitAccClient();
    if (!pAcc)
        return;
    // Each press connects anew: whatever the press before left open goes first.
    if (bExisted) {
        m_bIsClientConnecting = 0;
        pAcc->setBufferEmpty();
        pAcc->Cleanup(0);
    }
    if (!g_pClient)
        m_bIsGameSevConnecting = 0;
    KIniFile *pIni = g_UiBase.GetCommSettingFile();
    if (!pIni)
        return;
    char szAddress[SERVER_ADDRESS_MAX + 1] = {};
    const bool bChanged = chooseServer(szAddress);
    ReadIpv4(szAddress, m_ClientChoices.AccountServerIp);

    const uint16_t nPort = g_AccountPortSetting();
    Log("[QV1_LOGIN] connect account %s:%u", szAddress, static_cast<unsigned>(nPort));
    // An empty address counts as a failed connection without ConnectTo() being called.
    bool bConnected = szAddress[0] != 0 && pAcc->ConnectTo(szAddress, nPort);
    if (bConnected) {
        Log("[QV1_LOGIN] account socket connected %s:%u", szAddress, static_cast<unsigned>(nPort));
        // The choices are filled in while the settings are still open; pIni is not used again
        // after the close below.
        int nIndex = 0;
        pIni->GetInteger(kLastSelServer, "ServerIndex", 0, &nIndex);
        m_ClientChoices.nServerIndex = nIndex;
        std::memset(m_ClientChoices.szServerName, 0, sizeof(m_ClientChoices.szServerName));
        pIni->GetString(kLastSelServer, "ServerName", "", m_ClientChoices.szServerName,
                        sizeof(m_ClientChoices.szServerName));
        m_ClientChoices.nAccountServerPort = nPort;
        g_UiBase.CloseCommSettingFile(bChanged);
        // The socket alone is not enough: any result other than 1 from Startup() takes the same
        // failure path as a failed connection.
        bConnected = pAcc->Startup() == 1;
    } else {
        Log("[QV1_LOGIN] account socket connect failed %s:%u", szAddress, static_cast<unsigned>(nPort));
        g_UiBase.CloseCommSettingFile(bChanged);
    }
    if (!bConnected) {
        pAcc->Cleanup(0);
        m_bIsClientConnecting = 0;
        showConnectInfo(kConnectFailed.c_str());
        return;
    }
    pAcc->SetConnected(true);
    m_bIsClientConnecting = 1;

    std::string account = m_pAccount ? m_pAccount->text() : std::string();
    if (account.size() > ACCOUNT_TEXT_MAX)
        account.resize(ACCOUNT_TEXT_MAX);
    // Only A to Z are lowered, so Player1 is sent as player1. The same form is saved and later
    // compared with the account in the answer.
    for (char &c : account)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    std::string password = m_pPassword ? m_pPassword->text() : std::string();
    // This test comes after connecting, so the connection is open when the notice appears; another
    // press goes through the clean-up at the top first.
    if (account.empty() || password.empty()) {
        g_WipeSecret(&password[0], password.size());
        showConnectInfo(kEnterBoth.c_str());
        return;
    }

    char szDigest[kAccDigestSize] = {};
    // A stored digest is copied as it is, because hashing it again would give a different value.
    // Typed text is hashed here, and the plain copy is wiped right after.
    if (m_nStoredDigest)
        CopyCut(szDigest, sizeof(szDigest), m_szStoredDigest, sizeof(szDigest) - 1);
    else
        ZEF_StringToMD5String(szDigest, password.c_str());
    g_WipeSecret(&password[0], password.size());
    unsigned char aRequest[kAccLoginSize];
    g_BuildAccLogin(aRequest, account.c_str(), szDigest, &g_LoginFiller());

    // SetAccountPassword: the record, then the remembered account and digest.
    g_StoreChoiceAccount(account.c_str());
    // The answer is compared with this record, so account and digest have to be stored before the
    // request goes out.
    g_StoreChoiceDigest(szDigest);
    if (KIniFile *pSave = g_UiBase.GetCommSettingFile()) {
        pSave->WriteString(kLastLogin, "X", account.c_str());
        if (m_nRemember) {
            // A failed seal does not stop the login. The flag limits the message to once per scene
            // object.
            if (!KUiBase::WriteSealedValue(pSave, kLastLogin, "Y", szDigest) && !m_bSealRefusedSaid) {
                Log("[QV1_LOGIN] the password cannot be sealed and will not be remembered");
                m_bSealRefusedSaid = true;
            }
        } else
            pSave->EraseKey(kLastLogin, "Y");
        g_UiBase.CloseCommSettingFile(true);
    }
    g_WipeSecret(szDigest, sizeof(szDigest));

    // Set before sending, so the step already fits when an answer comes in. If sending fails the
    // step stays, but m_bIsClientConnecting is cleared and update() reads nothing.
    m_nStep = LOGIN_STEP_ACCOUNT_SENT;
    const bool bSent = pAcc->SendMsg(aRequest, static_cast<int>(sizeof(aRequest)));
    // The request contains the digest and is wiped whether or not it was sent.
    g_WipeSecret(aRequest, sizeof(aRequest));
    if (bSent) {
        Log("[QV1_LOGIN] login request sent size=%u", static_cast<unsigned>(kAccLoginSize));
        logAppEvent("screen_login__login_pass", 0, 0);
        showConnectInfo(kConnectingTo.c_str());
        return;
    }
    Log("[QV1_LOGIN] send login request failed");
    pAcc->Cleanup(0);
    m_bIsClientConnecting = 0;
    showConnectInfo(kConnectFailed.c_str());
}

// Handles a finished login first, then a lost connection, and reads new messages only when neither
// applies.
void KuiLogin::update(float) {
    if (m_nStep == LOGIN_STEP_ROLE_LIST_READY) {
        // Reset before the scene change, so a further update() of this scene cannot open the
        // selection a second time.
        m_nStep = 0;
        g_OpenScene(SceneNames::kSelect);
        return;
    }
    if (m_nStep == LOGIN_STEP_ACCOUNT_SENT && g_pAcclient && !g_pAcclient->IsConnected()) {
        // Zero means the attempt has already been ended or reported; otherwise the failure notice
        // would come back on every frame.
        if (!m_bIsClientConnecting)
            return;
        Log("[QV1_LOGIN] account socket closed while waiting for response");
        m_bIsClientConnecting = 0;
        m_bIsPlayerInGame = 0;
        g_pAcclient->Cleanup(0);
        showConnectInfo(kConnectFailed.c_str());
        logAppEvent("screen_login__login_failed", 0, 0);
        return;
    }
    // The third argument ends the reading as soon as the role list is decoded, so no later message
    // is handled by this scene.
    g_DrainAccountAnswers(
        m_bIsClientConnecting, [this](const unsigned char *p, size_t n) { AcceptNetMsg(p, n); },
        [this] { return m_nStep == LOGIN_STEP_ROLE_LIST_READY; });
}

// The login answer is passed on without its leading id byte, while the role list is passed whole
// because its reader checks the id itself. In any other step the message is dropped.
void KuiLogin::AcceptNetMsg(const unsigned char *pMsg, size_t nLength) {
    if (!pMsg || nLength == 0)
        return;
    if (m_nStep == LOGIN_STEP_ACCOUNT_SENT)
        ProcessAccountLoginResponse(pMsg + 1, nLength - 1);
    else if (m_nStep == LOGIN_STEP_WAIT_ROLE_LIST)
        ProcessRoleListResponse(pMsg, nLength);
}

void KuiLogin::ProcessAccountLoginResponse(const unsigned char *pMsg, size_t nLength) {
    KAccLoginAnswer answer;
    // An answer that cannot be read is ignored and the step stays as it is. The direct access to
    // bytes 2 to 5 below relies on this check having accepted the message.
    if (!g_ReadAccLoginResult(pMsg, nLength, answer))
        return;
    // Assembled with the lowest byte first: the bytes 01 02 00 00 give 0x201. The value is used
    // only for the log.
    const uint32_t uParam = static_cast<uint32_t>(pMsg[2]) | static_cast<uint32_t>(pMsg[3]) << 8 |
                            static_cast<uint32_t>(pMsg[4]) << 16 | static_cast<uint32_t>(pMsg[5]) << 24;
    const int nResult = static_cast<int>(answer.uResult);
    Log("[QV1_LOGIN] account response result=%d param=0x%X size=%d", nResult, uParam, static_cast<int>(nLength));

    char szAccount[kAccNameSize];
    char szDigest[kAccDigestSize];
    g_ReadChoiceAccountPassword(szAccount, szDigest);
    // The answer repeats the account and digest of the request. Only a match with the stored
    // record lets it change the step; strncmp keeps the comparison within the field sizes.
    const bool bSame = std::strncmp(answer.pAccount, szAccount, kAccNameSize) == 0 &&
                       std::strncmp(answer.pDigest, szDigest, kAccDigestSize) == 0;
    g_WipeSecret(szAccount, sizeof(szAccount));
    g_WipeSecret(szDigest, sizeof(szDigest));
    if (!bSame) {
        // Without a match the result is taken as a general state of the server. The same code can
        // therefore read differently: ACC_LOGIN_FAILED means maintenance here but a failed
        // connection in the table below.
        switch (nResult) {
        case ACC_LOGIN_OLD_VERSION:
            logAppEvent("screen_login__invalid_protocol_version", 0, 0);
            showConnectInfo(kNewVersion.c_str());
            break;
        case ACC_LOGIN_FAILED:
            logAppEvent("screen_login__system_maintaining", 0, 0);
            showConnectInfo(kMaintenance.c_str());
            break;
        case ACC_LOGIN_MAINTENANCE:
            showConnectInfo(kMaintenancePeriodic.c_str());
            break;
        default:
            showConnectInfo(kBusy.c_str());
            break;
        }
        return;
    }
    struct Row {
        int nResult;
        int nStep; // 0: unchanged
        const char *pEvent;
        const char *pNotice; // null: the connecting notice stays
    };
    // Success is the one row without a notice, as the wait goes on for the role list.
    // LOGIN_STEP_READY makes later messages fall through AcceptNetMsg() until the next login.
    static const Row kRows[] = {
        {ACC_LOGIN_SUCCESS, LOGIN_STEP_WAIT_ROLE_LIST, "screen_login__login_success", nullptr},
        {ACC_LOGIN_FAILED, 0, "screen_login__connect_failed", kConnectFailed.c_str()},
        {ACC_LOGIN_WRONG_PASSWORD, LOGIN_STEP_READY, "screen_login__wrong_username_or_password",
         kWrongPassword.c_str()},
        {ACC_LOGIN_IN_USE, LOGIN_STEP_READY, "screen_login__account_is_being_used", kInUse.c_str()},
        {ACC_LOGIN_EXPIRED, LOGIN_STEP_READY, "screen_login__account_expired", kExpired.c_str()},
        {ACC_LOGIN_OLD_VERSION, 0, "screen_login__invalid_protocol_version", kNewVersion.c_str()},
        {ACC_LOGIN_LOCKED, LOGIN_STEP_READY, "screen_login__account_is_locked", kLocked.c_str()},
    };
    // Used for codes without a row in the table. ACC_LOGIN_MAINTENANCE is one of them, so together
    // with a matching account it shows the connection failure.
    Row row{nResult, 0, "screen_login__connect_failed_default", kConnectFailed.c_str()};
    for (const Row &r : kRows)
        if (r.nResult == nResult)
            row = r;
    if (row.nStep)
        m_nStep = row.nStep;
    logAppEvent(row.pEvent, 0, 0);
    if (row.pNotice)
        showConnectInfo(row.pNotice);
}

void KuiLogin::ProcessRoleListResponse(const unsigned char *pMsg, size_t nLength) {
    // Other messages may arrive before the list; they are skipped and the waiting continues.
    if (nLength == 0 || pMsg[0] != S2C_ACC_ROLE_LIST)
        return;
    m_nNumRole = static_cast<int16_t>(g_DecodeRoleList(pMsg, nLength, m_RoleList));
    // Only marks the list as ready. The scene change is left to the next update(), outside the
    // message handler.
    m_nStep = LOGIN_STEP_ROLE_LIST_READY;
}

// Ends the connection but keeps the client object, which the next login finds again as an existing
// one.
void KuiLogin::stopAccount() {
    if (!g_pAcclient)
        return;
    m_bIsClientConnecting = 0;
    m_bIsPlayerInGame = 0;
    g_pAcclient->Cleanup(0);
}

void KuiLogin::mainCancelCallback(eng::Ref *) {
    stopAccount();
    logAppEvent("screen_login__canceled", 0, 0);
    g_OpenScene(SceneNames::kStart);
}

void KuiLogin::mainChangeServerCallback(eng::Ref *) {
    stopAccount();
    g_OpenScene(SceneNames::kServers);
}

// Expects TCVN text, like the constants at the top. If the notice cannot be shown, the login
// carries on and only a log line tells of it.
void KuiLogin::showConnectInfo(const char *pText) {
    if (!KuiConnectInfo::ShowIn(this, pText, m_pWidgets, this, KuiCallback(&KuiLogin::closeConnectInfoCallback)))
        Log("[QV1_LOGIN] connection notice unavailable");
}

// Closing the notice also stops the login connections, so dismissing the connecting message
// cancels the attempt.
void KuiLogin::closeConnectInfoCallback(eng::Node *) {
    g_StopLoginConnections();
}
