#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/critical_section.h"
#include "base/image_store.h"
#include "autoplay/auto_play_scene.h"
#include "base/list.h"
#include "net/auto_reconnect.h"
#include "platform/engine/layer.h"
#include "platform/engine/widget.h"
#include "render/world_drawer.h"
#include "scene/hud_values.h"
#include "ui/base/panel_tags.h"
#include "ui/base/chat_entry.h"
#include "ui/base/desc_opener.h"
#include "ui/base/item_scene.h"
#include "ui/base/map_walk.h"
#include "ui/base/reconnect_answer.h"
#include "ui/items/item_records.h"
#include "ui/chat/voice_assembly.h"

namespace eng {
class Animation;
class Button;
class EditBox;
class Label;
class Menu;
class MenuItem;
class MenuItemImage;
class MenuItemSprite;
class ProgressTimer;
class Scene;
class Sprite;
class WidgetLayer;
class ColorLayer;
} // namespace eng
class Joystick;
class KuiChatList;
class KuiMyMenu;
class KuiPlayerFun;
class KuiTeam2;
class KStaticGuage;
struct KUiItemdObject;
class KuiPlayerTrade;
class KuiPlayerShop;
class KuiMarket;
class iDescSkillBar;
class KuiExchangeItem;
class KuiEnchase;

// The in-game scene: one layer that lives from entering the world until leaving it. Its update is
// the client's main loop (battle-map layout, network pump, logic frames, cross-map walk); its
// children are the world layers, the HUD and the panels. The core reaches it as g_pGameWorld.
// Main thread only; m_GameLoopMutex is held by the update around the pump and the logic frames
// and by the destructor, never across a return to the engine.
class GameWorld : public eng::Layer,
                  public KWorldDrawer,
                  public iAutoPlayScene,
                  public iDescOpener,
                  public iChatEntry,
                  public iItemScene,
                  public iMapWalk,
                  public iReconnectAnswer {
public:
    static constexpr const char *kLayoutFile = "spr/uigiaodien/game_world.ini";
    static constexpr const char *kFontName = "fonts/SanFranciscoText-BoldG2.otf";
    enum {
        LOGIC_FRAMES_PER_SECOND = 18,
        MAX_CATCH_UP_FRAMES = 3,
        GAME_LOOP_RESTART = 2000000,
        NET_DEADLINE_SECONDS = 10,
        MINIMAP_WIDTH = 129,
        MINIMAP_HEIGHT = 128,
        MINIMAP_SHOWN_ELEMENTS = 7,
        HUD_Z = 7,
        SKILL_BAR_SLOTS = 10,
        CHAT_NAME_COUNT = 10,
        CHAT_NAME_SIZE = 32,
        AUTO_REPLY_SIZE = 256,
        LADDER_IMAGE_SIZE = 260,
        LADDER_TEXT_SIZE = 128,
        TAP_EFFECT_FRAMES = 15,
        TAP_EFFECT_OPACITY = 150,
    };
    // The map zoom setting of the common settings file ([Options] under the option's number).
    enum { MAP_SCALE_SETTING_DEFAULT = 10 };
    static constexpr float kMapScaleMin = 0.6f;
    static constexpr float kMapScaleMax = 2.5f;
    static constexpr float kMapScaleStep = 0.019f;
    // Sub worlds that use the battle layout.
    static bool IsBattleMap(int nMapId);

    // The scene with the layer as its only child; without the layer when init fails.
    static eng::Scene *scene();

    GameWorld();
    ~GameWorld() override;

    bool init() override;
    void update(float dt) override;
    void onEnter() override { eng::Layer::onEnter(); }
    void onExit() override { eng::Layer::onExit(); }

    // iGameWorld.
    bool isGameLoopPerfect() override;
    // Leaving the game: the start scene replaces this one (released after the frame).
    void NotifyToQuitGame() override;
    void setMapScale(float fScale) override;
    void OpenReconnectPad(const char *pText, int nKind) override;
    void CloseReconnectPad() override;
    using iGameWorld::SavePrivateSetting;
    void SavePrivateSetting() override;
    bool HasChatListPanel() override;
    uint32_t WallClockSeconds() override;
    void SleepMs(int nMs) override;
    // Chat (see game_world_chat.cpp).
    void QueryAllChannel() override;

    // ---- System messages, the notice queue and the news tickers (game_world_notice.cpp)
    void AMessageArrival(KSystemMessage *pMsg, void *pParam) override;
    // Queues a request behind the notice button (equal older ones go, at most 32 are kept).
    void msgToHeap(KSystemMessage *pMsg, KUiPlayerItem *pSender);
    void ANewsMessageArrival(KNewsMessage *pMsg, _SYSTEMTIME *pTime) override;
    void ANewsMessage2Arrival(KNewsMessage *pMsg, _SYSTEMTIME *pTime) override;
    long SystemMessageCount() const { return m_SystemMessageList.GetNodeCount(); }
    const KList &SystemMessages() const { return m_SystemMessageList; }
    // The reconnect count-down's answer: the automatic reconnect starts at once.
    void NotifyToReconnect() override;
    // ---- end of the system messages


    Joystick *getJoyStick() const { return m_pJoystick; }

    // ---- The per-frame HUD and the status widgets (game_world_hud.cpp, game_world_widgets.cpp)
    void draw() override;
    // Quick-item button 0..2: kind 0 empties it, any other shows the item picture and count.
    void UpdateImmediaItem(int nSlot, unsigned uKind, unsigned uItemIndex);
    void UpdateItem(KUiObjAtContRegion *pRecord, int bPlaced) override;
    void UpdateMaxGetExp() override;
    // The server's countdown (seconds > 0 starts it, 0 stops and blanks it) and side-panel text.
    void UpdateImmediaText(const char *pText, int nSeconds);
    // Gives the gauges at the gauge's position their rows (at most three shown).
    void ReSortStaticGuageList(KStaticGuage *pGauge, bool bRemoving);
    // This scene's HUD frame count: which refreshes the next draw runs.
    const HudFrameCount &HudFrame() const { return m_HudFrame; }
    // The player's character name as the chat code reads it.
    char m_szPlayerName[32] = {};
    // ---- end of the HUD

    // ---- World taps, the skill bar and skill aiming (game_world_input.cpp, skill_bar.cpp)
    // The scene's own touch handler: only a began set acts, on its first touch.
    void ccTouchesBegan(eng::TouchSet *pTouches, eng::TouchEvent *pEvent) override;
    // The end of the tap marker's animation.
    void touchFinish();
    // The last world tap: its view point, then the world point handed to the facade.
    eng::Vec2 m_TouchPoint;
    // The attack-range ring and the direction marker of an aimed skill.
    void setAttackSprRadVisible(bool bVisible);
    void setAttackSprRadSize(float fRange);
    void setAttackSprDirVisible(bool bVisible);
    void setAttackSprDirPosition(const eng::Vec2 &p, int nDirIndex, int nAngle);

    // Skill bar: slot 0 the main skill, 1 auras only, 2..9 the others. Its choices live in the
    // player's task values TASK_SKILL_BAR + slot = id * 10 + use mode.
    enum { TASK_SKILL_BAR = 260 };
    enum { USE_MODE_NEAREST = 0, USE_MODE_HELD = 1, USE_MODE_DIRECTION = 2, USE_MODE_RELEASE = 3 };
    enum { SUB_SKILL_REFUSED = 0, SUB_SKILL_ON_BAR = -1, SUB_SKILL_AURA = 1, SUB_SKILL_ENEMY = 2, SUB_SKILL_OTHER = 3 };
    struct KSubSkillSlot {
        eng::MenuItemSprite *pButton;
        float x, y;
        int nSkillId;
        int nLevel;
        int nUseMode;
        unsigned uNextCastTime;
    };
    int SetSubSkillInfo(int nKind, int nSkillId, int nUseMode) override;
    // After a 0 of SetSubSkillInfo: whether only the skill's picture was missing.
    bool m_bSubSkillPictureOnly = false;
    void SubSkillChanged() override;
    void UpdateSkill(KUiSkillData *pData) override;
    void RemoveSkillSettings() override;
    void UpdateSubSkill();
    int GetSubIndexBySkillID(int nSkillId) const;
    int GetSkillIDBySubIndex(int nSlot) const;
    int GetUseModeBySubIndex(int nSlot) const;
    void SetSubSkillUseMode(int nSlot, int nMode);
    // The bar as the descriptions' skill actions reach it (KuiDesc::s_pSkillBar): registered by
    // init, dropped by the destructor.
    void RegisterDescSkillBar(bool bOn);
    iDescSkillBar *m_pDescSkillBar = nullptr; // owned
    // The role sheet's worn-item taps open descriptions (KuiRoleState::s_pOpenItemDesc): set by init,
    // dropped by the destructor.
    static void RegisterRoleStateDesc(bool bOn);
    void subSkillCallback(eng::Ref *pSender);
    void customSkillAttack(int nSkillId, float x, float y);
    const KSubSkillSlot &subSkillSlot(int nSlot) const { return m_SubSkill[nSlot]; }
    KuiMyMenu *skillMenu() const { return m_pSkillMenu; }
    // ---- end of the world taps and the skill bar

    // ---- HUD buttons and the context menu (game_world_buttons.cpp)
    // The context menu's actions on the selected player, in menu order.
    enum {
        ACTION_CHAT,
        ACTION_FRIEND,
        ACTION_TRADE,
        ACTION_WAGER,
        ACTION_ASK_JOIN_TEAM,
        ACTION_INVITE_TEAM,
        ACTION_FOLLOW,
        ACTION_VIEW_EQUIP,
        ACTION_BLACK_LIST,
        ACTION_TONG,
        ACTION_ASK_JOIN_TONG,
        ACTION_INVITE_TONG,
        ACTION_ENMITY,
        ACTION_VIEW_STALL,
        ACTION_GM,
        ACTION_CLOSE,
        ACTION_COUNT
    };
    void PopUpContextPeopleMenu();
    void closeMaxMapPadFunc(eng::Node *pNode);
    void closeWorldMapPadCallback(eng::Node *pNode);
    void actionTouchEvent(eng::Ref *pSender, eng::TouchEventType type);
    // The actions offered on a target with that record, in order.
    std::vector<int> ContextActions(int nTarget, const KUiPlayerItem &record) const;
    // ---- end of the HUD buttons
    // The character sheet (game_world_character.cpp): tag 15, not modal; equipment changes go to
    // it while it is open.
    void OpenRoleState();
    void closeRoleStatePadCallback(eng::Node *pNode);
    void UpdateRoleStateEquip(const KUiObjAtContRegion *pRecord, int bPlaced);

    // Entering and leaving the world (game_world_enter.cpp).
    void NotifyToStartGame() override;
    void NotifyToSyncWorld() override;
    void NotifyToChangeWorld() override;
    void LoadPrivateSetting(KIniFile *pFile) override;
    void SavePrivateSetting(KIniFile *pFile) override;
    bool IsAutoPlayPanelReady() override;
    // The skill bar and quick bar from the saved task values.
    void LoadTaskSetting();
    // Modal lock: each false adds a level and turns the scene's touch, the joystick and the chat
    // input off; true takes one away and turns them on again once none is left.
    void EnableTouch(bool bEnable);
    void closeTransSceneCallback(eng::Node *pNode);
    void closeAutoPlayCallback(eng::Node *pNode);
    // A chat position link: walk to (x, y) of that map, across maps through the server.
    void RequestCrossMapPath(int nMapId, int nX, int nY) override;
    // The pending cross-map walk resumes once the player stands on its map.
    void TryResumeCrossMapPath();
    // Panels (game_world_panels.cpp). The close-all of a map change; the tag's panel hidden (its
    // touch off) when visible; the tag's panel removed and its flag cleared when both are there.
    void NotifyToCloseIfVisible() override;
    bool HidePanelIfVisible(int nTag);
    bool ClosePanel(int nTag);
    iInventoryPanel *GetInventoryPanel() override;
    // The colour chooser's preview parts (first argument 0) go to the open chooser.
    void DrawPrimitives_Custom(int nFirst, int nIndex, KRUImage *pImages, int nKind, int nPart, int nOrder,
                               int nUnused) override;
    void OpenSelColor(int nValue) override;
    // A text question of the server: hidden input for value STRING_BOX_HIDDEN.
    void OpenStringBox(const char *pText, int nValue) override;
    void OpenProgressBar(const char *pText, int nDuration) override;
    // Script dialogs: an open one goes first (unlocking); a null record only closes it.
    void CreatDialog(KUiQuestionAndAnswer *pQuestion) override;
    void CreatDialog2(KUiInformationParam *pParam, int nKind) override;
    void closeDialogCallback(eng::Node *pNode);
    void closeDialog2Callback(eng::Node *pNode);
    // The side panel's task tracker; a null text does nothing.
    void UpdateTaskTrack(const char *pText) override;
    void ReloadAllTask() override;
    void closeSelColorCallback(eng::Node *pNode);
    void closeGetStringPadCallback(eng::Node *pNode);
    void closeProgressBarCallback(eng::Node *pNode);
    enum { STRING_BOX_HIDDEN = -2, TEXT_REPLY_MAX = 32 };
    // The options panel (the control bar's button 7), modal; the campaign button's panel; the
    // task panel's picture viewer, each one above the last.
    void OpenOptions();
    void closeOptionsPadCallback(eng::Node *pNode);
    void closeCampaignCallback(eng::Node *pNode);
    void showPicView(const char *pPath);
    void closeShowPicCallback(eng::Node *pNode);
    enum { SHOW_PIC_Z = 1000000001 };
    static constexpr const char *kCampaignPicture = "\\spr\\ui3\\campaign\\battlereport.spr";
    // Set by NotifyToQuitGame: the frame's logic work stops there.
    bool IsLeaving() const { return m_bLeaving; }
    enum { ADV_STR_SIZE = STALL_ADVERT_SIZE, CROSS_MAP_COORD_MAX = 65535 };
    char m_szAdvStr[ADV_STR_SIZE] = {};
    char *StallAdvert() override { return m_szAdvStr; }

    // The guild panel (game_world_guild.cpp): opened by the guild button (nothing while open),
    // forwarders to it while flag and panel are there.
    bool OpenTongInfo();
    void closeTongPadCallback(eng::Node *pNode);
    void TongInfoArrive(KUiPlayerRelationWithOther *pRelation, KTongInfo *pInfo) override;
    void NewDataArrive(KUiGameObjectWithName *pPage, KTongMemberItem *pRecords) override;
    void ResponseResult(KUiGameObjectWithName *pResult, int nSuccess) override;
    // The creation sheet of the server's notice: replaces an open one.
    void OpenTongCreateSheet() override;
    void closeTongSheetCallback(eng::Node *pNode);
    // ---- end of the guild panel

    // The task journal (game_world_task.cpp): the task button makes it once, then hides and shows
    // it; entries and texts go to it while it exists, hidden or not.
    void OpenTaskInfo();
    void UpdateTaskIndex(KTaskIndex *pIndex) override;
    void UpdateTaskInfo(KTaskInfo *pInfo) override;
    // The journal's half of ReloadAllTask, and the server's index reload.
    void ReloadTaskPanel();
    void ReloadTaskIndex();
    // The close-all's step for the journal: hidden, its touches off, moved to its hidden place.
    void HideTaskPanel();
    // The ladder panel: each opening replaces an open one. The default index, a server
    // description (TCVN3), or the server's ladder list; results go to the open panel.
    void OpenRankInfo();
    void OpenRankInfoWithText(const char *pDescription);
    void NewIndexArrive(unsigned int uCount, KRankIndex *pIndex, bool bFromServer) override;
    void NewRankArrive(unsigned int uParam, KRankMessage *pRecords) override;
    void closeRankInfoCallback(eng::Node *pNode);
    // ---- end of the task journal and the ladders
    // ---- Descriptions (game_world_desc.cpp). The description of a tapped thing under tag 12,
    // replacing the open one; with the comparison option on, an equipment item's worn counterpart
    // under tag 13 beside it (code 15, no callback). A null record does nothing.
    void OpenDesc(int nKind, KUiItemdObject *pRecord, int nContainer) override;
    void closeDescCallback(eng::Node *pNode);
    // Where the comparison copy goes beside the first frame (fButtonWidth 0 without buttons),
    // and the first frame's new x.
    static void PlaceCompareFrame(const eng::Rect &first, float fButtonWidth, const eng::Size &compare,
                                  const eng::Size &visible, eng::Vec2 *pCompare, float *pFirstX);
    // ---- end of the descriptions

    // ---- Trade windows (game_world_trade.cpp). Another player's equipment under tag 33,
    // replacing an open one; a null record does nothing.
    void OpenParadeItem(KUiPlayerParade *pRecord) override;
    void closeParadeItemCallback(eng::Node *pNode);
    // The player trade (tag 35, modal) after the close-all, beside a new bag; its forwarders do
    // nothing without the open window. An ended trade closes it, a wager hand only empties it.
    void OpenPlayerTrade(KUiPlayerItem *pPartner, int nMode) override;
    void closeTradeCallback(eng::Node *pNode);
    void UpdateTradeOperData(int nPartnerPick) override;
    void UpdateTradeEnd(int bHandOver) override;
    void OnTarChangedItem(KUiObjAtRegion *pChange, int bAdded) override;
    // A change of the own offer (item container 6).
    void OnSelfChangedItem(KUiObjAtRegion *pChange, int bAdded);
    KuiPlayerTrade *TradePanel();
    // ---- end of the trade windows

    // Chat functions of the scene.
    void SetChatCurChannel(const char *pResourceName) override;
    void OnDirectSendChannelMessage(int nChannelId, unsigned char cOption1, unsigned char cOption2, const char *pText,
                                    int nLength);
    void SetChatInputText(int nKind, const char *pName) override;
    void onsendCallback(eng::Ref *pSender);
    void onchatOptionCallback(eng::Ref *pSender);
    // A recorded voice clip waits in the chat input.
    void SetChatAudioMsg() override;
    // Channel chat (game_world_chat.cpp): queues a typed line, answers the server's channel ids,
    // sends one due line; names of channels by the channel table.
    void OnSendChannelMessage(int nChannelId, const char *pText, int nLength);
    void NotifyChannelID(const char *pName, int nId, int nCost, int nKind) override;
    int GetChannelIndex(const char *pName);
    // Every channel line the server delivers (also the own echo and guild chat as 10000).
    void ChannelMessageArrival(int nChannelId, const char *pSender, const char *pText, int nLength,
                               const char *pAttachment, int nFlags, bool bOk) override;
    // A server text command (sender field pWord, argument pText of nTextLen bytes, terminated
    // after them): true when the field held a command word, handled or not.
    bool ServerTextCommand(const char *pWord, const char *pText, size_t nTextLen);
    friend class KSceneCommandSink;
    enum { INFORMATION_KIND_REVIVE = 3, AUTOPLAY_SOURCE_SERVER = 4, PLAYER_ACTION_INTERACTIVE = 5 };
    enum { CAMPAIGN_CHILD_MAX = 256 };
    // Removes the control units of kinds 10 and 2..6 in place; the new length.
    int FilterTextColor(char *pText, int nLength);
    enum { CHAT_ATTACH_MAX = 255, CHAT_TEXT_MAX = 10239, EMOTE_TEXT_MAX = 256 };
    KVoiceAssembly m_VoiceAssembly;
    void ReplaceSpecialName(char *pDest, size_t nSize, const char *pText);
    // Appends a system line to the chat list ("Hệ thống: ").
    void ChatSystemLine(const char *pUtf8);
    // The attachment marker, its length and the attachment text emptied.
    void ClearAttachment();
    enum { PENDING_CHANNEL_SIZE = 32, PENDING_TEXT_SIZE = 256, ATTACH_MARK_SIZE = 512 };
    char m_szPendingChannel[PENDING_CHANNEL_SIZE] = {};
    char m_szPendingText[PENDING_TEXT_SIZE] = {};
    char m_szAttachMark[ATTACH_MARK_SIZE] = {};
    int m_nAttachMarkLen = 0;
    std::string m_strAttachment;
    // The skill panel (game_world_team.cpp): button 3 opens it under its tag while none is open.
    void OpenSkillPanel();
    void closeSkillPanelCallback(eng::Node *pNode);
    // Chat input and private messages (game_world_chat_input.cpp).
    int AddRecentPlayer(const char *pName);
    void InputCurrentChannel(int nIndex);
    void SetChatBlackList(const char *pName) override;
    void SetChatItemMsg(int nItemIndex) override;
    void OnSendSomeoneMessage(const char *pReceiver, const char *pText, int nLength);
    void MSNMessageArrival(const char *pSender, const char *pReceiver, const char *pText, int nLength,
                           const char *pAttachment, bool bOk) override;
    void SetAutoReply(const char *pText, int nLength);
    void ClearAutoReply();
    bool IsAutoReplyOn() const;
    bool IsMyFriend(const char *pName) override;
    // The friends panel's entries (game_world_friends.cpp): each does nothing for a null or empty
    // name or without the panel. Names and group names are TCVN3.
    void FriendInvite(const char *pName) override;
    void AddFriend(const char *pName, int nResult) override;
    void FinishFriendList() override;
    void FriendInfo(const char *pName, const char *pGroup, const char *pGroupData, int nState,
                    unsigned int uValue) override;
    void FriendStatus(const char *pName, int nState) override;
    void AddPeople(const char *pGroup, const char *pName, int nValue) override;
    void RemovePeople(const char *pName) override;
    void RemoveBlackList(const char *pName);
    // The chat options popup and its menus (game_world_chat_popups.cpp).
    void oncustomSend(eng::Node *pNode);
    void processPhrase(eng::Node *pNode);
    void processRecentPlayer(eng::Node *pNode);
    void processEmote(eng::Node *pNode);
    void switchChatListVisible();
    // The voice recording popup: music and effects are silent while it is open (at most
    // RECORD_POPUP_MS); closing restores them from the options and stops the recorder.
    void OpenRecordingPopup();
    void closeRecordingPopup(eng::Node *pNode);
    enum { RECORD_POPUP_MS = 10000, RECORD_STOP_TAG = 0 };
    enum {
        CHAT_OPTION_PHRASE = 0,
        CHAT_OPTION_RECENT = 1,
        CHAT_OPTION_EMOTE = 2,
        CHAT_OPTION_CHAT_LIST = 3,
        CHAT_OPTION_CLOSE = 1000,
        CHAT_POPUP_Z = 7,
        CHAT_PHRASE_COUNT = 10,
        CHAT_EMOTE_COUNT = 8,
        CHAT_MENU_CLOSE = -1,
    };
    enum { CHAT_INPUT_MAX = 255, CHAT_WORD_SIZE = 32, AUTO_REPLY_TEXT_MAX = 88, ITEM_PROP_TEXT_SIZE = 565 };
    // The team panel: button 5 opens it under its tag; the core's team changes reach it while open.
    void OpenTeamPanel();
    void closeTeamPanelCallback(eng::Node *pNode);
    void UpdateDataTeam(KUiPlayerTeam *pTeam) override;

    // Callbacks wired by init; the HUD, input and panel code fills them.
    void mainImmediaCallback(eng::Ref *pSender);
    void controlTouchEvent(eng::Ref *pSender, eng::TouchEventType type);
    void pktouchEvent(eng::Ref *pSender, eng::TouchEventType type);
    void mainExcCallback(eng::Ref *pSender);
    void mainInteractiveCallback(eng::Ref *pSender);
    void mainSitCallback(eng::Ref *pSender);
    void mainRunCallback(eng::Ref *pSender);
    void mainPkCallback(eng::Ref *pSender);
    void hideTeam2Callback(eng::Ref *pSender);
    void mainHorseCallback(eng::Ref *pSender);
    void autoShortKeyCallback(eng::Ref *pSender);
    void noticeCallback(eng::Ref *pSender);
    void campaignCallback(eng::Ref *pSender);
    void hidecontrolCallback(eng::Ref *pSender);
    void ladderCallBackFunc(eng::Ref *pSender);
    void maxmapCallBackFunc(eng::Ref *pSender);
    void worldmapCallback(eng::Ref *pSender);
    void autoCallback(eng::Ref *pSender);
    void actionlistCallback(eng::Ref *pSender);
    void playerfunCallback(eng::Ref *pSender);
    void closeChatListPad(eng::Node *pNode);
    void closePlayerFunPadCallback(eng::Node *pNode);
    void closeInforPadCallback(eng::Node *pNode);

    // ---- The auction market (game_world_market.cpp): modal under tag 48 beside the bag,
    // replacing an open one; the core's answers and refresh requests go to it.
    void OpenMarket();
    void closeMarketCallback(eng::Node *pNode);
    void UpdateMarketData() override;
    void UpdateMarketGoods() override;
    KuiMarket *MarketPanel();
    // ---- end of the auction market

    // ---- Stalls (game_world_stall.cpp). Another player's stall (modal, beside the bag) rebuilt
    // on each notice, closed with the viewed stall dropped for a null owner; the own stall being
    // set up (not modal). A bag change redraws the own stall's grid.
    void OpenPlayerShop(KUiPlayerItem *pOwner) override;
    void closePlayerShopCallback(eng::Node *pNode);
    KuiPlayerShop *ShopPanel();
    void UpdateSelfShopItems();
    // ---- end of the stalls

    // ---- Hand-in (game_world_upgrade.cpp): the script's item hand-in, modal under tag 44 beside
    // the bag and replacing an open one; the description popup's "Giao" and "Xóa" go to it, and
    // its close shows every bag cell it hid.
    // The title is TCVN3 (converted for the panel).
    void OpenExchangeItem(const char *pTitle, int nCount) override;
    void closeExchangeItemCallback(eng::Node *pNode);
    void AddExchangeItem(KUiItemdObject *pRecord) override;
    void RemoveExchangeItem(KUiItemdObject *pRecord) override;
    KuiExchangeItem *ExchangePanel();
    // The upgrade window, modal under tag 46 beside the bag; its close sends the closed state.
    void OpenEnchase() override;
    void closeEnchaseCallback(eng::Node *pNode);
    KuiEnchase *EnchasePanel();
    // ---- end of the hand-in

    // ---- Item windows (game_world_items.cpp): the bag, the storage box, the NPC shop and the
    // treasure chest, their openers and close callbacks, and what the item grids ask the scene.
    void OpenInventory();
    void OpenMouseGet() override;
    void OpenStoreBox() override;
    void OpenNpcShop(int nKind) override;
    // The text is TCVN3 (converted for the chest).
    void OpenTreasureChest(const char *pText) override;
    void SetTreasureChestSlidePos(int nPos) override;
    void closeItemPadCallback(eng::Node *pNode);
    void closeStorePadCallback(eng::Node *pNode);
    void closeNpcShopPadCallback(eng::Node *pNode);
    void closeTreasureChestCallback(eng::Node *pNode);
    // An item change routed by its container to the open item windows.
    void UpdateItemWindows(KUiObjAtContRegion *pRecord, int bPlaced);
    // While a trading or input window is open the bag moves and throws nothing.
    bool isDisablePickPut() override;
    // The bag rises above the other windows while an item is dragged.
    void SetItemPadDragPriority(bool bDragging) override;
    bool TryDropItemToPlayerShop(KUiItemdObject *pRecord, const eng::Vec2 &point) override;
    // The own stall in set-up mode; false while it cannot be opened.
    bool OpenSelfPlayerShop(const char *pAdvText) override;
    // Whether a screen point lies on the background of an open panel other than pAsker.
    bool IsPointOnOtherPanel(const eng::Vec2 &point, const eng::Node *pAsker) override;
    // ---- end of the item windows

    // ---- The automatic play's view (game_world_auto.cpp): each answer reads the panel of its tag.
    int IsBagOpen() override;
    int IsStorageBoxOpen() override;
    int IsShopOpen() override;
    int IsQuestionDialogOpen() override;
    int IsStallViewOpen() override;
    int IsFishingOpen() override;
    void CloseAllPanels() override;
    void OpenBag() override;
    void LeaveGame() override;
    // ---- end of the automatic play's view

    // Panel open flags by tag.
    bool IsPanelOpen(int nTag) const override { return nTag >= 0 && nTag < GW_TAG_COUNT && m_bPanelOpen[nTag]; }
    void SetPanelOpen(int nTag, bool bOpen) {
        if (nTag >= 0 && nTag < GW_TAG_COUNT)
            m_bPanelOpen[nTag] = bOpen;
    }

    // The logic frames run since the core clock last restarted.
    uint32_t m_nGameLoop = 0;
    int m_nModalCount = 0;
    CAutoReconnect m_Reconnect;
    int m_nCrossMapId = -1, m_nCrossMapX = -1, m_nCrossMapY = -1;

    // HUD containers (the world layers are the drawer's).
    eng::Node *m_pChatLayer = nullptr;        // "Parent_Chat"
    eng::Node *m_pRoleStateLayer = nullptr;   // "Parent_RoleState"
    eng::Node *m_pSkillStateLayer = nullptr;  // "Parent_SkillState"
    eng::Node *m_pControlLayer = nullptr;     // "Parent_Control"
    eng::Node *m_pStaticGuageLayer = nullptr; // "Parent_StaticGuage"
    KuiTeam2 *m_pTeam2 = nullptr;
    eng::Menu *m_pImmediaMenu = nullptr;
    eng::Sprite *m_pAttackRange = nullptr;
    eng::Sprite *m_pDirCentre = nullptr;
    eng::Sprite *m_pDirMarker = nullptr;
    eng::WidgetLayer *m_pControlBar = nullptr;
    eng::Button *m_pControlButtons[GW_CONTROL_COUNT] = {};
    eng::Menu *m_pToolsMenu = nullptr;
    eng::Label *m_pServerDateLabel = nullptr;
    eng::Label *m_pClockLabel = nullptr;
    eng::Sprite *m_pBattery = nullptr;
    eng::ColorLayer *m_pBatteryLevel = nullptr;
    eng::Label *m_pNetLabel = nullptr;
    eng::Node *m_pNews[2] = {};
    eng::Label *m_pCountdownLabel = nullptr;
    eng::Menu *m_pShortToolsMenu = nullptr;
    eng::MenuItem *m_pHorseButton = nullptr;
    eng::MenuItem *m_pAutoShortButton = nullptr;
    eng::MenuItem *m_pNoticeButton = nullptr;
    eng::MenuItem *m_pCampaignButton = nullptr;
    Joystick *m_pJoystick = nullptr;
    KuiMyMenu *m_pSkillMenu = nullptr;
    eng::ProgressTimer *m_pExpBar = nullptr;
    eng::ProgressTimer *m_pMaxExpBar = nullptr;
    eng::Label *m_pExpText = nullptr;
    eng::Label *m_pMaxExpText = nullptr;
    KuiChatList *m_pChatList = nullptr;
    eng::Label *m_pChatAboveText = nullptr;
    eng::Sprite *m_pChatInputBg = nullptr;
    eng::EditBox *m_pChatInput = nullptr;
    eng::Menu *m_pChatMenu = nullptr;
    eng::MenuItem *m_pChannelButton = nullptr;
    eng::Sprite *m_pRoleFrame = nullptr;
    eng::Label *m_pLevelText = nullptr;
    eng::Label *m_pStatText = nullptr;
    eng::ProgressTimer *m_pLifeBar = nullptr;
    eng::ProgressTimer *m_pManaBar = nullptr;
    eng::ProgressTimer *m_pStaminaBar = nullptr;
    eng::Label *m_pLifeText = nullptr;
    eng::Label *m_pManaText = nullptr;
    eng::Label *m_pStaminaText = nullptr;
    eng::Sprite *m_pMiniMapImage = nullptr;
    eng::Label *m_pMiniMapName = nullptr;
    eng::Label *m_pMiniMapPoint = nullptr;
    eng::Label *m_pCityWarText = nullptr;
    eng::Menu *m_pMiniMapMenu = nullptr;
    eng::MenuItem *m_pAutoButton = nullptr;
    eng::MenuItem *m_pSelNpcButton = nullptr;
    eng::WidgetLayer *m_pPkMenu = nullptr;
    KuiPlayerFun *m_pPlayerFun = nullptr;
    eng::Sprite *m_pTapEffect = nullptr;
    eng::Animation *m_pTapAnimation = nullptr; // retained
    int m_nMiniMapPaintX = 0, m_nMiniMapPaintY = 0;
    // x at which the timer gauges are centred.
    float m_fGaugeX = 0;

    // The change marks of the HUD refresh.
    bool m_bLadderAsked = false;
    int m_nPortraitShown = -1;
    int m_nPkModeShown = 0;
    int m_nSelectedNpcShown = -1;
    bool m_bGroundHidden = false;

    struct KSkillBarSlot {
        int nSkillId;
        int nUseMode;
    };
    KSkillBarSlot m_SkillBar[SKILL_BAR_SLOTS] = {};

    int m_nCurChannel = -1;
    char m_szChatNames[CHAT_NAME_COUNT][CHAT_NAME_SIZE] = {};
    int m_nChatNameCount = 0;
    std::string m_ChatChannelText;
    std::string m_ChatLinkText;
    char m_szAutoReply[AUTO_REPLY_SIZE] = {};
    int m_nCountdownEnd = 0, m_nCountdownShown = 0;

    KList m_SystemMessageList; // of KSystemMessageNode
    KList m_StaticGuageList;   // of KStaticGuage

private:
    // Per scene, so a second scene starts its refresh phases and level of detail afresh.
    HudFrameCount m_HudFrame;
    HudCombatLod m_CombatLod;

    // Construction steps (game_world_init.cpp).
    void BuildContainers();
    void BuildControlBar();
    void BuildTools();
    void BuildStatusLabels();
    void BuildShortTools();
    void BuildChat();
    void BuildRoleState();
    void BuildMiniMap();
    bool BuildMiniMapMenu();
    void BuildPkMenu();
    void BuildChannelPanel();
    void BuildTapEffect();
    void ApplyMapScaleSetting();

    // HUD steps (game_world_hud.cpp, game_world_widgets.cpp).
    void RefreshStatusLine();
    void RefreshHud(int nPlayerNpc);
    void RefreshSelectedTarget(int nPlayerNpc);
    void RefreshStateIcons(int nPlayerNpc);
    void RefreshCountdown();
    void RefreshStaticGuages();
    void RemoveGuageNodes(KStaticGuage *pGauge);

    void UpdateBattleMapLayout(bool bOnBattleMap);
    void UpdateCampaignButton(bool bOnBattleMap);
    void RunLogicFrames();
    void LogVisualBatch();
    bool Missing(const char *pEntry) {
        m_pMissingEntry = pEntry;
        return false;
    }

    void ClearTimerGauges();
    void DropStaleFlag(int nTag);
    void CloseDialogForNew(int nTag);
    void AddPanel(eng::Node *pPanel, int nTag);

    // The HUD buttons (game_world_buttons.cpp).
    void PlayerAction(int nAction);
    void DropSelectedTarget();
    bool TargetRecord(int nTarget, KUiPlayerItem &record) const;

    // The skill bar (skill_bar.cpp).
    void SubSkillAuraStep();
    void ClearSubSkillSlot(int nSlot);
    void SetSubSkillTask(int nSlot, int nSkillId, int nMode);
    void SystemChatLine(const char *pUtf8);
    void ToggleAura(int nSkillId);
    KSubSkillSlot m_SubSkill[SKILL_BAR_SLOTS] = {};

    bool m_bLeaving = false;
    bool m_bTransSceneOpen = false;

    // The layout entry whose absence stopped init.
    const char *m_pMissingEntry = "";

    bool m_bPanelOpen[GW_TAG_COUNT] = {};
    KImageStore2 m_PrivateImageStore;
    CCriticalSection m_GameLoopMutex;
    KAutoPlaySceneHold m_AutoPlayHold{this};
    KDescOpenerLink::Hold m_DescOpenerHold{this};
    KChatEntryLink::Hold m_ChatEntryHold{this};
    KItemSceneLink::Hold m_ItemSceneHold{this};
    KMapWalkLink::Hold m_MapWalkHold{this};
    KReconnectAnswerLink::Hold m_ReconnectAnswerHold{this};
};

// Places any node: the section's position moved by its content alignment, then the safe-area record.
void ApplyLayoutWithContentAlign(eng::Node *pNode, const char *pFile, const char *pSection);
