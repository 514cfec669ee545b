#pragma once

#include <cstddef>
#include <string>

#include "net/account_messages.h"
#include "platform/engine/layer.h"

namespace eng {
class Animation;
class ListView;
class MenuItem;
class Sprite;
enum class ListViewEventType;
} // namespace eng

// The main thread's wait between connecting the game server and sending the game login.
class iGameLoginWait {
public:
    virtual ~iGameLoginWait() = default;
    virtual void wait(unsigned int uMicros) = 0;
};

// Result codes of the game-server login notice.
enum {
    SELECT_ROLE_GO = 1,
    SELECT_ROLE_MAINTENANCE = 2,
    SELECT_ROLE_FULL = 3,
};

// The roles of the logged-in account: pick one, send the choice, connect the game connection
// on the port the account server names, send the game login and hand over to the main scene.
// Early game messages already go to the core from here. Main thread only.
class KuiSelPlayer : public eng::Layer {
public:
    enum {
        TAG_FIGURE = 1000,
        TAG_ITEM_BUTTON = 0,
        TAG_NAME = 1,
        TAG_LEVEL = 2,
        TAG_SEX_FACTION = 3,
        TAG_TIME = 4,
        ACTION_IDLE = 0,
        ACTION_SELECT = 1,
        NEW_ROLE_MAX_ROLES = 2,
        SERIES_MAX = 4,
        Z_BACKGROUND = 0,
        Z_LEAF = 2,
        Z_ITEM_CONTENT = 2,
        // The wait between connecting the game server and sending the game login.
        GAME_LOGIN_WAIT_MICROS = 500000,
    };
    static constexpr float FRAME_SECONDS = 0.1f;
    static constexpr const char *kLayoutFile = "scene_select_player.ini";
    static constexpr const char *kFigureBase = "\\Spr\\Ui3\\登入界面\\选存档人物\\角色";
    static constexpr const char *kSelectedTab = "ui/seltab_2.png";
    static constexpr const char *kTab = "ui/seltab_1.png";

    // The game login waits through wait (a real sleep when null), which outlives the scene.
    static eng::Scene *scene(iGameLoginWait *wait = nullptr);
    static KuiSelPlayer *create(iGameLoginWait *wait = nullptr);

    bool init() override;
    bool init(iGameLoginWait &wait);
    void update(float dt) override;
    void draw() override;
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override { return true; }

    void mainEnterCallback(eng::Ref *pSender);
    void mainNewCallback(eng::Ref *pSender);
    void mainDelCallback(eng::Ref *) {}
    void mExit(eng::Ref *pSender);
    void selectedItemEvent(eng::Ref *pSender, eng::ListViewEventType eType);
    void finish();

    // m_nNumRole; nIndex becomes the row named by the chosen role name, else 0.
    int GetRoleCount(int &nIndex) const;
    // "%s_%s_%s_%d.spr" (GBK) of the base path, series, sex and action; empty above series 4.
    static std::string GetRoleImageName(const char *pGbkBase, int nSex, int nSeries, int nAction);
    // The figure animation of a row; from the animation cache when made before. Action 1 plays
    // the select sound first.
    eng::Animation *creatSpranimation(int nIndex, int nAction, int nLoops);
    // The select sound file of a series and sex; null where there is none.
    static const char *SelectSound(int nSeries, int nSex);

    void EnterGame();
    void AcceptNetMsg(const unsigned char *pMsg, size_t nLength);
    void ProcessToLoginGameServResponse(const unsigned char *pMsg, size_t nLength);

    // The notice copied out when it is whole and the chosen name is terminated in its field.
    static bool ReadLoginNotice(const unsigned char *pMsg, size_t nLength, const char (&szChosen)[kRoleNameSize],
                                KSelectRoleNotice &out);

    void showConnectInfo(const char *pText);
    void closeConnectInfoCallback(eng::Node *pNode);

    int loginStep() const { return m_nStep; }
    int selectedIndex() const { return m_nSelected; }
    eng::Layer *widgetLayer() const { return m_pWidgets; }
    eng::ListView *list() const { return m_pList; }
    eng::Sprite *figure() const;
    eng::MenuItem *enterItem() const { return m_pEnter; }
    eng::MenuItem *newItem() const { return m_pNew; }
    eng::MenuItem *backItem() const { return m_pBack; }

    KuiSelPlayer() = default;

private:
    void buildMenu();
    void buildList();
    void playSelect();

    int m_nStep = LOGIN_STEP_ROLE_LIST_READY;
    int m_nSelected = 0;
    int m_nRows = 0;
    KRoleRow m_Rows[kRoleListMax] = {};
    bool m_bHandedOver = false;
    iGameLoginWait *m_pLoginWait = nullptr;
    eng::Layer *m_pWidgets = nullptr;
    eng::ListView *m_pList = nullptr;
    eng::MenuItem *m_pEnter = nullptr;
    eng::MenuItem *m_pNew = nullptr;
    eng::MenuItem *m_pDel = nullptr;
    eng::MenuItem *m_pBack = nullptr;
};
