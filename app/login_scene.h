#pragma once

#include <cstddef>

#include "platform/engine/edit_box.h"
#include "platform/engine/layer.h"

namespace eng {
class Label;
class Menu;
class MenuItem;
class MenuItemSprite;
class Sprite;
} // namespace eng

// Result codes of the login answer.
enum {
    ACC_LOGIN_SUCCESS = 1,
    ACC_LOGIN_FAILED = 2,
    ACC_LOGIN_WRONG_PASSWORD = 3,
    ACC_LOGIN_IN_USE = 4,
    ACC_LOGIN_EXPIRED = 5,
    ACC_LOGIN_MAINTENANCE = 6,
    ACC_LOGIN_OLD_VERSION = 10,
    ACC_LOGIN_LOCKED = 11,
};

// The account login: account and password (or the remembered digest), the account server of the
// chosen server, the login answer and the role list, then the role selection. Every state and
// refusal shows in the connection notice. Main thread only.
class KuiLogin : public eng::Layer, public eng::EditBoxDelegate {
public:
    enum {
        TAG_ACCOUNT = 1000,
        TAG_PASSWORD = 999,
        ACCOUNT_MAX_CHARS = 32,
        PASSWORD_MAX_CHARS = 16,
        ACCOUNT_FLAG = 5,
        EDIT_FONT_SIZE = 24,
        SERVER_FONT_SIZE = 14,
        ACCOUNT_TEXT_MAX = 256,
        SERVER_ADDRESS_MAX = 63,
        SERVER_TITLE_MAX = 127,
        SERVER_NAME_SIZE = 128,
        Z_BACKGROUND = 0,
        Z_LEAF = 2,
        Z_WIDGETS = 2,
        kDigestSize = 64,
    };
    static constexpr float LEAF_FRAME_SECONDS = 0.1f;
    static constexpr const char *kLeafSprite = "\\Spr\\Ui3\\登入界面\\界面小动画\\叶子飘过.spr";
    static constexpr const char *kLayoutFile = "scene_login.ini";
    static constexpr const char *kLogTag = "QV1_LOGIN";

    static eng::Scene *scene();
    static KuiLogin *create();

    bool init() override;
    void update(float dt) override;
    void draw() override {}
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override { return true; }

    void editBoxEditingDidBegin(eng::EditBox *pBox) override;
    void editBoxTextChanged(eng::EditBox *pBox, const std::string &text) override;

    void mainLoginCallback(eng::Ref *pSender);
    void mainCancelCallback(eng::Ref *pSender);
    void mainRememberCallback(eng::Ref *pSender);
    void mainChangeServerCallback(eng::Ref *pSender);

    void showConnectInfo(const char *pText);
    void closeConnectInfoCallback(eng::Node *pNode);

    // Login answers and the role list, as the account connection hands them over.
    void AcceptNetMsg(const unsigned char *pMsg, size_t nLength);

    int loginStep() const { return m_nStep; }
    bool rememberFlag() const { return m_nRemember != 0; }
    bool storedDigestMark() const { return m_nStoredDigest != 0; }
    eng::Layer *widgetLayer() const { return m_pWidgets; }
    eng::EditBox *accountBox() const { return m_pAccount; }
    eng::EditBox *passwordBox() const { return m_pPassword; }
    eng::MenuItem *loginItem() const { return m_pLoginItem; }
    eng::MenuItem *cancelItem() const { return m_pCancelItem; }
    eng::MenuItem *rememberItem() const { return m_pRememberItem; }
    eng::MenuItem *serverItem() const { return m_pServerItem; }
    eng::Label *serverLabel() const { return m_pServerLabel; }

    KuiLogin() = default;
    ~KuiLogin() override;

private:
    void buildServerButton();
    void buildButtons();
    void restoreSettings();
    void tintRemember();
    void stopAccount();
    // The address of the chosen server; true when the common file changed.
    bool chooseServer(char (&szAddress)[SERVER_ADDRESS_MAX + 1]);
    void ProcessAccountLoginResponse(const unsigned char *pMsg, size_t nLength);
    void ProcessRoleListResponse(const unsigned char *pMsg, size_t nLength);

    int m_nStep = 0;
    int m_nRemember = 1;
    int m_nStoredDigest = 0;
    // A refused seal is told once per scene, not at every press.
    bool m_bSealRefusedSaid = false;
    // The remembered digest while the mark is set: the password box cuts what it holds to its
    // maximum length, so it shows the digest's start and the whole text is kept here.
    char m_szStoredDigest[kDigestSize] = {};
    eng::Layer *m_pWidgets = nullptr;
    eng::EditBox *m_pAccount = nullptr;
    eng::EditBox *m_pPassword = nullptr;
    eng::MenuItem *m_pLoginItem = nullptr;
    eng::MenuItem *m_pCancelItem = nullptr;
    eng::MenuItem *m_pRememberItem = nullptr;
    eng::MenuItem *m_pServerItem = nullptr;
    eng::Label *m_pServerLabel = nullptr;
};
