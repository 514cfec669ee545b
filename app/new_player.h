#pragma once

#include <cstddef>

#include "net/account_messages.h"
#include "platform/engine/layer.h"

namespace eng {
class Animation;
class EditBox;
class Label;
class Menu;
class MenuItem;
class Sprite;
} // namespace eng

// The section of "\Ui\五行.ini" of a series (OBJ_ATTRIBYTE_TYPE 0..4); "" for any other value.
const char *PROP_GetTitleString(int nSeries);

// A new role: a series, a sex chosen by tapping one of two figures, a name. The account
// connection may have lapsed while the place was chosen, so it logs in again with the kept
// account and digest, waits for the role list, sends the create request, and enters the game
// with the new role as the selection does. Main thread only.
class KuiNewPlayer : public eng::Layer {
public:
    enum {
        TAG_MALE = 1000,
        TAG_FEMALE = 999,
        TAG_NAME_BOX = 500,
        SEX_MALE = 0,
        SEX_FEMALE = 1,
        SERIES_COUNT = 5,
        SERIES_GOLD = 0,
        SERIES_WATER = 2,
        SERIES_MAX = 4,
        ACTION_IDLE = 0,
        ACTION_SELECT = 1,
        ACTION_STAND = 2,
        MAX_ROLES = 8,
        NAME_BOX_CHARS = 32,
        NAME_BOX_MIN = 6,
        NAME_BOX_MAX = 12,
        NAME_TCVN_MIN = 4,
        NAME_TCVN_MAX = 12,
        PROP_TEXT_READ = 512,
        PROP_TEXT_MAX = 511,
        FIGURE_HIT_WIDTH = 300,
        FIGURE_HIT_HEIGHT = 480,
        Z_BACKGROUND = 0,
        Z_LEAF = 2,
        Z_WIDGETS = 2,
        SOUND_OPEN = 1,
        SOUND_SERIES = 4,
    };
    // Failure marks: while one is set, closing a notice leaves the scene.
    enum {
        FAIL_NONE = 0,
        FAIL_NO_GAME_CONNECTION = 1,
        FAIL_GAME_LOGIN = 2,
        FAIL_SERVER_FULL = 2,
        FAIL_ROLE_REFUSED = 7,
        FAIL_MAINTENANCE = 8,
        FAIL_OTHER_RESULT = 18,
    };
    static constexpr float FRAME_SECONDS = 0.1f;
    static constexpr const char *kLayoutFile = "scene_new_player.ini";
    static constexpr const char *kSeriesFile = "\\Ui\\五行.ini";

    struct KSeriesText {
        char szText[PROP_TEXT_MAX + 1];
        int nLength;
    };

    static eng::Scene *scene();
    static KuiNewPlayer *create();
    KuiNewPlayer();

    bool init() override;
    void update(float dt) override;
    void draw() override;
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override { return true; }
    void ccTouchesEnded(eng::TouchSet *pTouches, eng::TouchEvent *pEvent) override;

    void mSellistCallBack(eng::Ref *pSender);
    void mainEnterCallback(eng::Ref *pSender);
    void mExit(eng::Ref *pSender);
    void finish();

    bool ReconnectGatewayForCreate();
    bool CreateRole();
    // The kept account (31) and digest (63), inversion undone, last byte forced to 0.
    static void GetStoredAccountPassword(char (&szAccount)[kAccNameSize], char (&szDigest)[kAccDigestSize]);

    void AcceptNetMsg(const unsigned char *pMsg, size_t nLength);
    void ProcessAccountLoginResponse(const unsigned char *pMsg, size_t nLength);
    void ProcessRoleListResponse(const unsigned char *pMsg, size_t nLength);
    void ProcessCreateRoleResponse(const unsigned char *pMsg, size_t nLength);
    void ProcessToLoginGameServResponse(const unsigned char *pMsg, size_t nLength);

    // The figure animation of the chosen series for a sex; from the cache when made before.
    eng::Animation *creatSpranimation(int nSex, int nAction, int nLoops);

    void showConnectInfo(const char *pText);
    void closeConnectInfoCallback(eng::Node *pNode);

    int loginStep() const { return m_nStep; }
    int failMark() const { return m_nFailMark; }
    bool pendingCreate() const { return m_bPendingCreate; }
    int sex() const { return m_nSex; }
    int series() const { return m_nSeries; }
    int nativePlace() const { return m_nNativePlace; }
    const KSeriesText &seriesText(int nSeries) const { return m_SeriesTexts[nSeries]; }
    eng::Layer *widgetLayer() const { return m_pWidgets; }
    eng::Sprite *maleFigure() const { return m_pMale; }
    eng::Sprite *femaleFigure() const { return m_pFemale; }
    eng::EditBox *nameBox() const { return m_pNameBox; }
    eng::Label *description() const { return m_pDesc; }
    eng::MenuItem *enterItem() const { return m_pEnter; }
    eng::MenuItem *cancelItem() const { return m_pCancel; }
    eng::MenuItem *seriesItem(int nSeries) const;

private:
    void loadSeriesTexts();
    void showSeries();
    void playFigures();

    int m_nStep = LOGIN_STEP_ROLE_LIST_READY;
    int m_nFailMark = FAIL_NONE;
    bool m_bPendingCreate = false;
    int m_nSex = SEX_MALE;
    int m_nRequestSex = SEX_MALE;
    int m_nSeries = 0;
    int m_nNativePlace = NATIVE_PLACE_DEFAULT;
    bool m_bHandedOver = false;
    char m_szRoleName[kRoleNameSize] = {};
    KSeriesText m_SeriesTexts[SERIES_COUNT] = {};
    eng::Layer *m_pWidgets = nullptr;
    eng::Sprite *m_pMale = nullptr;
    eng::Sprite *m_pFemale = nullptr;
    eng::EditBox *m_pNameBox = nullptr;
    eng::Label *m_pDesc = nullptr;
    eng::MenuItem *m_pEnter = nullptr;
    eng::MenuItem *m_pCancel = nullptr;
    eng::MenuItem *m_pSeries[SERIES_COUNT] = {};
};
