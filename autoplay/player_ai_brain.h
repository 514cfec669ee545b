#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "autoplay/auto_play_scene.h"
#include "core/player/item_list.h"
#include "core/world/auto_play.h"
#include "core/world/ui_records.h"

class KNpc;
class KPlayer;
class KSkill;

// The settings block of the automatic play: every field the panel writes (see auto_settings.h
// for the tags, keys, defaults and clamps).
struct KAutoPlaySettings {
    enum { MAGIC_FILTERS = 50, POSITIONS = 50, QUEST_ROWS = 6 };
    int m_bLifePotion, m_bManaPotion;
    int m_nLifePotionInterval, m_nManaPotionInterval;
    int m_nLifePercent1, m_nManaPercent1, m_nLifePercent2, m_nManaPercent2;
    int m_nLifePotionCount2, m_nManaPotionCount2;
    int m_bPortalLowLife, m_nPortalLifePercent, m_bPortalNoLifePotion, m_bPortalNoManaPotion;
    int m_bPortalLowDurability, m_nPortalDurability, m_bPortalBagFull;
    int m_bUseDoubleExp, m_bUseDoubleSkill;
    int m_bHealSelf, m_nHealSelfLife, m_bHealTeam, m_nHealTeamLife;
    int m_bApproach, m_nFightRadius, m_nApproachRange;
    int m_nSupportSkill[3];
    int m_bSkipGoldBoss;
    int m_nAttackSkill[2];
    int m_bPickNoFight, m_bPickMoney, m_bPickHorse, m_bPickOther, m_bPickEquip, m_nPickEquipKind, m_bFilterEquip;
    int m_MagicFilter[MAGIC_FILTERS][2]; // attribute, least value
    int m_bKeepMagicEquip, m_bFilterFlag211, m_bKeepExpensive, m_nKeepPrice, m_bKeepJewellery, m_bPickMove;
    int m_bChase, m_bAttackPlayers, m_bAttackMonsters, m_bAutoDismount, m_nTargetPriority;
    int m_bFightAroundPoint, m_nFightPointMap, m_nFightPointX, m_nFightPointY, m_nFightPointRange;
    int m_bRoamPositions;
    int m_Positions[POSITIONS][3]; // map id, x, y
    int m_nRoamRange, m_bAutoInvite, m_bFollowCaptain, m_nFollowDistance;
    int m_bBuyLifePotion, m_bBuyManaPotion;
    uint8_t m_byLifePotionKind, m_byLifePotionBuyCount, m_byManaPotionKind, m_byManaPotionBuyCount;
    int m_bSellJunk, m_bRepair, m_bBuyPortalScroll;
    uint8_t m_byPortalScrollCount;
    int m_bGotoTrainMap;
    uint8_t m_byTrainPlace;
    int m_bAutoFishing, m_bAutoQuest, m_bQuestAutoTeam;
    int m_QuestOrder[QUEST_ROWS][3];
    int m_nQuestItemSources, m_nQuestAward, m_nQuestStopAction;
    // The attribute filters in use: the pairs with an attribute and a value above 0.
    int MagicFilterCount() const;
};

// The automatic-play brain of the client player. The core keeps the marks it reads itself in
// KPlayer::m_cAI (switch, bound NPC, town step and its timer, manual walk, travel charm);
// everything else lives here. The entries not yet built keep the stand-in's answers.
namespace towntrace {
class Trace;
} // namespace towntrace

class KPlayerAIBrain : public KAutoPlayMarks {
public:
    enum {
        TOWN_STEP_IDLE = 42,
        IGNORE_SLOTS = 50,
        IGNORE_MS = 30000,
        TICK_MS = 1000,
        WAIT_REPEAT_MS = 9999,
        PORTAL_READ_MS = 5000,
        TARGET_NAME_SIZE = 80,
        WAIT_MSG_SIZE = 172,
        LOCK_CODE_SIZE = 32
    };
    // Who switched automatic play (trace event TRACE_SWITCH).
    enum { SWITCH_BUTTON = 1, SWITCH_LOGIN = 2, SWITCH_LEAVE = 3, SWITCH_SERVER = 4 };
    enum { TRACE_SWITCH = 5, TRACE_WAIT = 6 };

    KPlayerAIBrain();
    ~KPlayerAIBrain();
    KPlayerAIBrain(const KPlayerAIBrain &) = delete;
    KPlayerAIBrain &operator=(const KPlayerAIBrain &) = delete;

    // Makes it the core's automatic play; Unregister puts the stand-in back.
    void Register();
    void Unregister();

    void Init(int nPlayerIndex);
    void Release();
    int IsActiving() override;
    // The switch itself, whatever holds the play back.
    int GetAutoPlaySwitch() override;
    void SetActiving(int nSource) override;
    int IsSettingsLoaded() override { return m_bSettingsLoaded; }
    void Active();
    void ActiveInventoryBlocked();
    void KeepForNpc(int nNpcIndex);
    void SetTargetName(const char *pName) override;
    void PostWaitText(const char *pText);
    void MoveTo(int nX, int nY);
    // The pick-up step: non-zero when walking to or picking an object ends the tick.
    int PickUp();
    // The fight step; false when there is nothing to fight, so the tick goes idle.
    bool Fight();
    bool IsIgnoredNpc(int nNpc) const;
    bool IsIgnoredObject(int nObject) const;
    // Walks towards the team captain; non-zero when it ends the tick.
    int FollowCaptain();
    // The walk back to the fight point or along the stored positions; non-zero when it walked.
    int IdleWalk();
    enum { IDLE_NEAR = 50 };

    // iAutoPlay
    int GetTargetNpc() override { return m_nTargetNpc; }
    void SetTargetNpc(int nNpc) override { m_nTargetNpc = nNpc; }
    void SetCurObject(int nObject) override { m_nCurObject = nObject; }
    int GetManualAttack() override { return m_bManualAttack; }
    void SetManualAttack(int bOn) override { m_bManualAttack = bOn; }
    void SetManualWalk(int bOn) override;
    int AreAutoInventoryReady() override { return m_bBagNotReady == 0; }
    void MarkAutoInventoryIncomplete() override;
    void StopAutoWithError(const char *pText) override { StopWithError(pText); }
    int StopWithError(const char *pText);
    void NoteAutoMoneySync(int, int) override {}
    // One line of the town trace with the state snapshot (see town_trace.h).
    void AutoTownTraceEvent(int nEvent, int nValue1, int nValue2, int nValue3) override;
    void CompleteAutoInventorySnapshot() override;
    void PlayerAIInit(int nPlayerIndex) override { Init(nPlayerIndex); }
    void PlayerAIActive() override { Active(); }
    void PlayerAIActiveInventoryBlocked() override { ActiveInventoryBlocked(); }
    void PlayerAIKeepForNpc(int nNpcIndex) override { KeepForNpc(nNpcIndex); }
    void PlayerAIBeginAutoInventorySnapshot() override;
    int GetTrainSetting(int nKey) override;
    void GetPotionPurchases(int &nCount1, int &bOn1, int &nCount2, int &bOn2) override;
    void SetPotionCounts(int nCount1, int nCount2) override;
    int GetAttribListOn() override { return m_Set.m_bKeepMagicEquip; }
    int GetAttribListCount() override { return m_Set.MagicFilterCount(); }
    void GetAttribEntry(int i, int &nAttrib, int &nValue) override;
    void GetRoutePoint(int j, int &nMapId, int &nX, int &nY) override;
    void GetLockCode(char *pBuffer, int nSize) override;
    // -- The auto robot's entries (AutoRobotMgr::Singleton; defined in auto_robot.cpp) --
    void InitAStar() override;
    void RobotActivate() override;
    const std::vector<std::pair<int, int>> &GetWalkingPos() override;
    void RobotSetMode(int nMode, int nNextMode, int nFlag) override;
    void RobotAutoRunTo(int nX, int nY, int nNodeSize, bool bFailMsg, bool bNoSnap, int bArrivalMsg) override;
    int RobotGetMode() override;
    bool RobotIsBusy() override;
    // -- end --

    // The core records this brain drives; null when not bound.
    KPlayer *GetPlayer() const;
    KNpc *GetNpc() const;
    int CurrentMap() const;

    // -- Actions of the tick.
    int ProcessUseTPSpecial();
    void ResetAutoPurchases();
    // -- end --

    // -- Shop work of the town services (ai_shop.cpp) --
    enum {
        SHOP_RESULT_FIRST = 70, // show-message codes of a purchase the shop refused
        SHOP_RESULT_BAG_FULL = 70,
        SHOP_RESULT_LAST = 78,
        MEDICINE_LIMIT = 60,
        MEDICINE_LIMIT_EXPANDED = 65,
        MEDICINE_LIMIT_ROWS = 5, // more extension rows than this raise the limit
        SORT_AFTER_BUY_MS = 1000,
        SORT_RESTART_MS = 3000,
        SALE_CONFIRM_MS = 15000,
        AUTO_MSG_REPEAT_MS = 9999,
        AUTO_MSG_SIZE = 192,
        REPAIR_SLOTS = 10,
        PORTAL_SHOP_MISSES = 3,
        LIFE_POTION_KINDS = 6,
        MANA_POTION_KINDS = 5,
    };
    // Stacks of up to nStack placed in turn into nStackRoom, else into one of nCells cells:
    // how many of nCount find a place.
    static int PurchaseRoom(int nStack, int nStackRoom, int nCells, int nCount);
    // The shop column of a potion kind; -1 outside the kinds.
    static int LifePotionColumn(int nKind);
    static int ManaPotionColumn(int nKind);
    int PurchaseRoomFor(const KItem &item, int nCount);
    // Unit price in the open shop (64-bit), 0 or below when unusable.
    int64_t ShopUnitPrice(const KItem &item) const;
    // Carried money / unit price; -1 when the shop does not sell for money or the price is unusable.
    int AffordableCount(const KItem &item) const;
    int CanAutoBuyWithCash(const KItem &item, int nCount);
    void NotifyAutoMedicineWait(const char *pText);
    void NoteShopPurchaseMessage(int nCode) override;
    void ProcessAutoMedicine(int nStep, int nNextStep);
    void ProcessAutoRepair();
    void ProcessAutoTownPortal();
    // 1 while busy; 0 when the sale is over.
    int ProcessAutoSale();
    void FinishAutoTownPortal();
    // 1 sort finished, 0 waiting (a sort started or running), -1 the sort failed.
    int WaitAutoInventorySort(int nMap, const char *pText);
    void ResetAutoMedicine();
    void ResetAutoRepair();
    void ClearSale();
    // Potions of that identity in bag, quick row and hand; all medicine there.
    int CountHeld(int nClass, int nGenre, int nDetail, int nParticular, int nLevel) const;
    int CountAllMedicine() const;
    int CountPortalScrolls() const;
    int MedicineLimit() const;
    bool ReadyOnMap(int nMap) const;

    int m_nMedicineTarget, m_nMedicineClass, m_nMedicineGenre, m_nMedicineDetail, m_nMedicineParticular;
    int m_nMedicineLevel, m_nMedicineMap, m_nMedicineShopRow, m_nMedicineShopCol;
    uint32_t m_nMedicineTime, m_nAutoMsgTime, m_nSortTime;
    int m_bMedicineShopMsg, m_bPortalShopMsg, m_nShopMessageCode, m_nPortalShopMisses;
    uint32_t m_nRepairItemId;
    int m_nRepairMaxDur, m_nPortalBuyTarget;
    char m_szAutoMsg[AUTO_MSG_SIZE];
    // -- end --

    // -- Quests and fishing (ai_quest.cpp) --
    enum {
        QUEST_GIVER = 108,
        QUEST_ITEM_ROWS = 82,
        QUEST_ITEM_NAME_SIZE = 80,
        QUEST_DONE_LIMIT = 19,
        QUEST_STALL_RANGE = 1199,
        FISHING_MAP = 80,
        FISHING_CAST_MS = 5000,
        FISHING_MISSES = 4,
        GENRE_QUEST_TOOL = 6,
        DETAIL_FISHING_ROD = 5037,
        DETAIL_BAIT_1 = 5038,
        DETAIL_BAIT_2 = 5039,
        QUEST_MONEY = 5000000,
    };
    // Rows of m_QuestOrder by quest kind.
    enum {
        ORDER_MAP_CHART = 0,
        ORDER_ITEM = 1,
        ORDER_LEVEL = 2,
        ORDER_REPUTATION = 3,
        ORDER_FORTUNE = 4,
        ORDER_SONGJIN = 5
    };
    // Completion plans.
    enum {
        PLAN_NONE = 0,
        PLAN_TAKE = 2,
        PLAN_BUY = 3,
        PLAN_USE = 4,
        PLAN_MONEY = 5,
        PLAN_COINS = 6,
        PLAN_VEDO = 7,
        PLAN_CANCEL = 8,
        PLAN_WAIT = 9
    };
    // What the runner does once every quest is done (m_nQuestStopAction).
    enum { QUEST_STOP_NONE = 0, QUEST_STOP_LEAVE = 1, QUEST_STOP_TRAIN = 2 };
    // Quest trip destinations.
    enum { DEST_GIVER = 0, DEST_KEEPER_MONEY = 1, DEST_CITY = 2, DEST_KEEPER = 3 };
    // Travel-charm answers of the runner.
    enum { QCHARM_CITIES = 1, QCHARM_KEEPER = 2, QCHARM_GIVER = 6 };
    struct QuestItem {
        char szName[QUEST_ITEM_NAME_SIZE];
        int nGenre, nDetail, nParticular, nLevel;
    };
    // Row 1..82 of the quest-item table; null outside.
    static const QuestItem *QuestItemRow(int nRow);
    int AutoQuest();
    int CheckQuest();
    int GetQuestRequireItem(int *pPlace, int *pX, int *pY);
    int GetQuestValidItem(int nItem);
    int GetQuestNextPlan();
    int GetQuestOutDoor() override;
    void SetAutoQuestStep(int nMark, int nStep);
    int AutoFishing();
    // The quest's row of m_QuestOrder, -1 without a quest.
    int QuestOrderRow() const;
    bool QuestItemMatches(const KItem &item) const;
    int QuestStepAction(int nStep);
    void QuestStatus(const char *pUtf8);
    void QuestOff(const char *pUtf8);
    int QuestTravel(int nDestination, int nResume);
    int QuestAnswer(int nIndex, int nNext, int nRetry);
    void ShuffleCities();
    int StepTicks() const;
    void SetStepTicks(int n);

    int m_nQuestSaveStep, m_nQuestSaveStep2, m_nCityOrder, m_nStallOwner, m_nQuestBuyLimit;
    uint8_t m_byQuestDestination;
    uint32_t m_nFishTime;
    int m_nQuestLockTries, m_nQuestStallNpc, m_nQuestCharmUses;
    std::string m_sQuestStatus; // the status line being built (TCVN3)
    // -- end --

    // -- Town services, bag and chest money and the trace (ai_town.cpp, ai_money.cpp) --
    enum {
        STORAGE_KEEPER = 625,
        MEDICINE_SELLER = 203,
        NPC_NEAR = 128,
        WAIT_LIMIT = 14,    // wait steps fall back after 15 service ticks
        SEARCH_LIMIT = 19,  // NPC searches after 20
        ARRIVAL_LIMIT = 29, // the arrival after 30
        RETURN_RETRY = 30,  // ticks on the start map before the trip is tried again
        BAG_ENTRY_LAST = MAX_PLAYER_ITEM - 1,
    };
    // Answers of the travel-charm menu and the place list.
    enum {
        CHARM_PLACES = 1,
        CHARM_STORAGE = 2,
        CHARM_MEDICINE = 3,
        CHARM_GROCER = 4,
        CHARM_BACK = 5,
        CHARM_QUEST = 7,
        PLACES_TRAINING = 4,
    };
    // What an armed return is for.
    enum { RETURN_BACK = 0, RETURN_QUEST = 1, RETURN_TRAINING = 2 };
    enum { MONEY_TO_BOX = 0, MONEY_TO_BAG = 1 };
    enum { MONEY_OP_SUBMIT = 1, MONEY_OP_ASK = 2 };
    enum { MONEY_MSG = 249, MONEY_MSG_KIND = 1, MONEY_MSG_SIZE = 20, MONEY_REPLY_SIZE = 40 };
    enum {
        MONEY_REPLY_ANSWER = 0,
        MONEY_REPLY_SUBMITTED = 1,
        MONEY_REPLY_DONE = 2,
        MONEY_REPLY_REFUSED = 3,
        MONEY_REPLY_RESUBMIT = 4,
        MONEY_REPLY_LAST = 8,
        MONEY_CODE_LAST = 11
    };
    enum : int {
        MONEY_BOX_LIMIT = 1000000000,
        MONEY_CARRY_TARGET = 5000000,
        MONEY_QUERY_MS = 3000,
        MONEY_RETRY_MS = 3000,
        MONEY_RESEND_MS = 14999,
        MONEY_REFUSED_MS = 3000,
    };
    static int IsAutoTownServiceMap(int nMapId);
    void ArmAutoReturn(int nTargetMap, int nKind, int nChoice);
    void NoteAutoReturnPositionSync(int nMap, int nX, int nY) override;
    void ResetAutoTownTransactions();
    int ProcessAutoMoney(int nStep);
    int SendAutoMoneyPacket(int nOperation);
    int NoteAutoMoneyReply(const unsigned char *pMsg, int nLen) override;
    void OnAutoMoneyReconnect();
    void PlayerAIOnAutoMoneyReconnect() override { OnAutoMoneyReconnect(); }
    // The map id of the player's level band entry k (1..), 0 outside; the band's entry count.
    static int TrainPlaceMap(int nLevel, int nEntry);
    static int TrainPlaceCount(int nLevel);

    int m_bMoneyDone, m_nMoneyNextStep, m_nMoneyCashAfter, m_nMoneyBoxAfter;
    int m_nMoneyRefA, m_nMoneyRefB, m_nMoneyToken, m_nMoneyRequest, m_nMoneyQueryId;
    uint32_t m_nMoneyRetryTime, m_nMoneySendTime, m_nMoneyQueryTime;
    int m_nMoneyAmount, m_nMoneyDirection, m_nMoneyMap, m_nMoneyReplyCode;
    int m_nStoreItemId; // pool index of the item sent to the chest, 0 none
    int m_nSellItemId, m_nSellStage, m_nSellMap;
    uint32_t m_nSellTime;
    int m_nReturnStartMap, m_nReturnTargetMap, m_nReturnKind, m_nReturnChoice, m_bReturnSynced, m_nReturnSyncedMap;

private:
    // The last money query id handed out. Release keeps it, so a late reply to a query of an
    // earlier session never matches a new one.
    uint32_t m_uMoneyQuerySequence = 0;

    int TownStep() const;
    void SetTownStep(int nStep);
    // Counts a tick of a wait step; past the limit: panels closed, count reset, the fallback.
    int WaitStep(int nLimit, int nFallback);
    int UseTravelCharm(int nNext);
    int TalkTo(int nSettingIndex, int nNext, int nFallback);
    void AnswerQuestion(int nIndex, int nNext);
    void ClosePanels();
    bool ServiceReady() const;
    bool ShopWorkWanted();
    bool ScrollsWanted();
    int TownStepAction(int nStep);
    int ChooseDestination();
    int ChooseTrainPlace();
    void ClearMoneyTransfer();
    int MoneyStepAfter(int nStep);

public:
    // -- end --

    // -- Fighting, pick-up and potions (ai_fight.cpp, ai_pickup.cpp, ai_potions.cpp) --
    enum {
        CANDIDATES = 50,
        PLAYER_CANDIDATES = 25, // slots 0..24 of m_NpcCandidates hold player characters
        INVITE_SLOTS = 50,
        INVITE_COUNTDOWN = 150, // loops before an invited player may be asked again
        TEAM_CREATE_MS = 3000,
        DOUBLE_ITEM_MS = 5000,
        INVITE_MEMBER_LIMIT = 6, // members counted in the team record up to which it invites
        CHASE_LOOPS = 100,
        STALL_ATTACKS = 9, // more unchanged-life attacks than this give the target up
        PICK_TRIES = 9,
        PICK_MOVES = 100,
        PICK_NEAR_SQUARE = 160000,  // squared distance below which an object is picked up
        PICK_STAND_SQUARE = 159999, // beyond this, without walking, an object is not taken
        DIALOG_RADIUS = 800,
        MANUAL_TARGET_RADIUS = 800,
        HEAL_LIFE_RULE = 50, // the minimum-life rule of a support skill: at most this %
        LOW_DURABILITY_SLOTS = 10,
        QUEST_RETURN_STEP = 19999,
    };
    // Skills and states the brain knows by id.
    enum {
        SKILL_STATE_803 = 803,
        SKILL_STATE_403 = 403,
        SKILL_STATE_1003 = 1003,
        SKILL_STATE_1010 = 1010,
        SKILL_STATE_1105 = 1105,
        SKILL_HEAL_1234 = 1234,
        SKILL_HEAL_93 = 93,
        SKILL_CLEANSE_716 = 716,
        STATE_DOUBLE_EXP = 440,
        STATE_DOUBLE_SKILL = 443,
    };
    // What UseItem looks for in the bag.
    enum ItemUseKind {
        USE_LIFE_POTION = 0,
        USE_MANA_POTION = 1,
        USE_PORTAL_SCROLL = 2,
        USE_TRAVEL_CHARM = 3,
        USE_DOUBLE_EXP = 4,
        USE_DOUBLE_SKILL = 5,
        USE_MEDICINE_BAG = 1000,
        USE_FISHING_ROD = 1001,
        USE_FORTUNE_DEW = 1002,
    };
    // What GetFilterItem judges a bag item for.
    enum FilterKind { FILTER_THROW_AWAY = 0, FILTER_STORE = 1, FILTER_SELL = 2 };
    // The pick-up choice of equipment (m_nPickEquipKind).
    enum { PICK_EQUIP_ALL = 0, PICK_EQUIP_JEWELLERY = 1, PICK_EQUIP_MAGIC = 2 };

    // Targets and fighting.
    int AddNpc2Array(int nRelation, int nRadius);
    int GetNearNpcArray(int nRelation, int nRadius);
    int GetNearestNpcArray(int nRelation, int nRadius, const char *pName);
    int CheckNpc(int nNpc);
    int CheckCommonNpc(int nNpc, int nRange, int bAddAttackRange);
    int FollowAttack(int nNpc);
    int TestCanCast(int nSkillId, const KSkill *pSkill, int nTarget);
    int NextSkill();
    void TestNextSkill();
    int CheckSupportAuraSkill();
    int CheckSupportSkill();
    void AIUseSkill(int nSkillId) override;
    void FindDialogerNear(const char *pName) override;
    // The town services' form: the nearest dialog NPC of that template within the distance.
    int FindDialogerNear(int nSettingIndex, int nDistance);
    // The team captain standing in the own or a neighbour region, 0 when not followed or absent.
    int FindCaptain() const;

    // Pick-up and filters.
    int GetDistanceObj(int nObject, int nNpc) const;
    int AddObject2Array(int nRadius);
    int CheckOverLookObj(int nEntry, int nObject) const;
    int CheckObject(int nObject);
    int GetNearObjectArray(int nRadius);
    int ObjectHasBagPlace(int nObject);
    int FollowObject(int nObject);
    static int CheckEquipFair(int nDetail);
    int CheckEquipMagic(int nItem) const;
    int PrepareFilterItem(int nKind, const PlayerItem &entry);
    int GetFilterItem(int nKind);

    // Potions, item use and the return triggers.
    int PrepareUseItem(int nKind, const PlayerItem &entry) const;
    int UseItem(int nKind);
    void BreathePotions();
    void Breathe();
    int ReturnTriggered();
    void AutoTeam(bool bFight);
    // The run state of these parts back to its reset values (Release).
    void ResetPlayParts();
    // The own NPC's pool index, 0 when not bound.
    int MyNpcIndex() const;
    // The centre and limit of the allowed area; 0 when there is no limit. Objects skip a fight
    // point on another map and look at the roam positions instead.
    int AreaCentre(int bObject, int &nX, int &nY, int &nLimit) const;
    // The attack skill NextSkill would use (its level in nLevel); with bTakeTurn it flips the turn.
    int ChooseAttackSkill(int &nLevel, bool bTakeTurn);
    void IgnoreNpc(int nNpc);
    void IgnoreObject(int nObject);

    uint32_t m_ObjectDistances[CANDIDATES]; // squared, beside m_ObjectCandidates
    int m_nSkillTurn, m_nAttackRange;
    uint8_t m_byAuraTurn;
    uint32_t m_nLifePotionTime, m_nManaPotionTime, m_nDoubleExpTime, m_nDoubleSkillTime, m_nTeamTime;
    int m_InvitedPlayers[INVITE_SLOTS], m_InviteCountdown[INVITE_SLOTS];
    int m_nUnfitWidth, m_nUnfitHeight, m_nPortalFromMap;
    int m_SkipSaleIds[CANDIDATES];
    int m_nSkipSaleCount;
    // The players around for an invitation: room for the whole NPC pool, made once.
    std::unique_ptr<KUiPlayerItem[]> m_pInviteBuffer;
    // -- end --

    KAutoPlaySettings m_Set;
    char m_szSavePw[LOCK_CODE_SIZE];
    char m_szTargetName[TARGET_NAME_SIZE];
    char m_szWaitMsg[WAIT_MSG_SIZE];
    int m_nPlayerIndex = -1;
    int m_bTownDone, m_nTownDoneMap, m_bReturnArmed;
    int m_bBagNotReady, m_bSnapshotOpen, m_bSnapshotDirty, m_bErrorStop;
    uint32_t m_nWaitMsgTime;
    int m_nMedicineStep, m_nMedicineNextStep, m_nMedicineState;
    int m_bMoneyPending, m_nMoneyStep, m_nMoneyReplyStep;
    int m_bPortalBuyPending, m_bRepairPending, m_bStorePending, m_bSalePending;
    int m_nLastFightMode;
    uint32_t m_nNextTick, m_nAuraTick;
    int m_bManualAttack, m_nTargetNpc, m_nCurObject, m_nAuraSkill;
    uint32_t m_nPortalTime, m_nPortalReadTime;
    int m_IgnoredNpcs[IGNORE_SLOTS], m_IgnoredObjects[IGNORE_SLOTS];
    uint32_t m_IgnoredNpcTimes[IGNORE_SLOTS], m_IgnoredObjectTimes[IGNORE_SLOTS];
    int m_NpcCandidates[IGNORE_SLOTS], m_ObjectCandidates[IGNORE_SLOTS];
    int m_nChaseCount, m_nChaseStall, m_nLastTargetLife;
    int m_nLastPickedObject, m_nPickMoves, m_nPickTries;
    uint8_t m_byPositionIndex, m_byPositionCount;
    int m_nQuestStep, m_nQuestReturnStep;
    uint8_t m_byPlanIndex, m_byCityIndex;
    int m_bSettingsLoaded;

private:
    void ClearRunState();
    void ClearIgnored();
    bool AnyJobPending() const;
    bool m_bRegistered = false;
    std::unique_ptr<towntrace::Trace> m_pTownTrace; // the brain's own trace and its line buffer
};

// The client's one brain; g_InstallAutoPlay makes it the core's automatic play at start-up.
extern KPlayerAIBrain g_PlayerAIBrain;
void g_InstallAutoPlay();
