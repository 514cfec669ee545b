#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// The automatic play as the core reaches it: the auto robot's path finder and the marks of
// the player's automatic-play brain (KPlayerAI) that the facade reads and writes. The game
// layer implements it and registers it in g_pAutoPlay; until then a stand-in keeps the
// marks as plain values and automatic play is off.
// The automatic walker's idle mode (AutoRobotMgr's mode 1).
enum { AUTO_WALKER_IDLE = 1 };

class iAutoPlay {
public:
    // AutoRobotMgr::InitAStar on the robot manager's single instance.
    virtual void InitAStar() = 0;
    // KPlayerAI::IsActiving.
    virtual int IsActiving() = 0;
    // The brain's current target NPC (m_nTargetNpc) and object target (m_nCurObject).
    virtual int GetTargetNpc() = 0;
    virtual void SetTargetNpc(int nNpc) = 0;
    virtual void SetCurObject(int nObject) = 0;
    // The own-target mark (m_bManualAttack): the brain picked the target itself.
    virtual int GetManualAttack() = 0;
    virtual void SetManualAttack(int bOn) = 0;
    // The manual-move mark (m_bManualWalk).
    virtual void SetManualWalk(int bOn) = 0;
    // KPlayerAI::AIUseSkill: target help for a cast of skill nSkillId that was not aimed.
    virtual void AIUseSkill(int nSkillId) = 0;
    // One line of the automatic town trip's trace log; event 1 is a money transfer with the
    // store box: (direction, amount, outcome); the inventory sort writes 13 for each command
    // sent (token, operation, outcome, 3 for a resend) and 14 for each accepted reply (token,
    // operation, result x 100 + reason).
    virtual void AutoTownTraceEvent(int nEvent, int nValue1, int nValue2, int nValue3) = 0;
    // KPlayerAI::FindDialogerNear: walks to the nearest dialog NPC of that name and talks to it.
    virtual void FindDialogerNear(const char *pName) = 0;
    // AutoRobotMgr::Activate: the robot's step, once per logic frame after the scene place's.
    virtual void RobotActivate() = 0;
    // AutoRobotMgr::GetWalkingPos: the robot's route in map units, next point first.
    virtual const std::vector<std::pair<int, int>> &GetWalkingPos() = 0;
    // KPlayerAI::AreAutoInventoryReady: no bag snapshot of the automatic play is pending or
    // incomplete. KPlayerAI::MarkAutoInventoryIncomplete: the bag is no longer synchronised.
    virtual int AreAutoInventoryReady() { return 1; }
    virtual void MarkAutoInventoryIncomplete() {}
    // KPlayerAI::NoteShopPurchaseMessage: every numbered system message's number reaches it
    // (the potion purchase records shop results 70..78).
    virtual void NoteShopPurchaseMessage(int) {}

    // The offline-training settings the facade uploads. Setting k is the one the server
    // knows under key k.
    virtual int GetTrainSetting(int nKey) = 0;
    // The two potion purchases: counts and on/off flags; the facade stores limited counts back.
    virtual void GetPotionPurchases(int &nCount1, int &bOn1, int &nCount2, int &bOn2) = 0;
    virtual void SetPotionCounts(int nCount1, int nCount2) = 0;
    // The wanted-attribute list: on flag, count and entry i (attribute -1 ends the list).
    virtual int GetAttribListOn() = 0;
    virtual int GetAttribListCount() = 0;
    virtual void GetAttribEntry(int i, int &nAttrib, int &nValue) = 0;
    // Route point j of 0..49.
    virtual void GetRoutePoint(int j, int &nMapId, int &nX, int &nY) = 0;
    // The lock code into pBuffer (nSize bytes, terminated); empty when none is set.
    virtual void GetLockCode(char *pBuffer, int nSize) = 0;
    // -- Player and item messages --
    // Automatic play stops and shows its reason (plain ASCII).
    virtual void StopAutoWithError(const char *pText) { (void)pText; }
    // The server's money after a sync: carried and stored.
    virtual void NoteAutoMoneySync(int nMoney, int nStoreMoney) {
        (void)nMoney;
        (void)nStoreMoney;
    }
    // S2C_AUTO_MONEY_REPLY (40 bytes): non-zero when it answers a request the brain is waiting
    // for. No request is pending without automatic play, so the default refuses.
    virtual int NoteAutoMoneyReply(const unsigned char *pMsg, int nLen) {
        (void)pMsg;
        (void)nLen;
        return 0;
    }
    // -- end --
    // -- Town-service hand-over of the script questions --
    // KPlayerAI::GetQuestOutDoor: non-zero when the quest route leads out of town.
    virtual int GetQuestOutDoor() { return 0; }
    // -- end --

    // World synchronisation: a server placement of the own NPC (map id, x, y) for the automatic
    // return, and the end of the initial synchronisation completing the inventory snapshot.
    virtual void NoteAutoReturnPositionSync(int, int, int) {}
    virtual void CompleteAutoInventorySnapshot() {}

    // The player's per-frame brain and the robot's walking, as the player record drives them.
    // KPlayerAI::Init (player index), Active, ActiveInventoryBlocked.
    virtual void PlayerAIInit(int nPlayerIndex) { (void)nPlayerIndex; }
    virtual void PlayerAIActive() {}
    virtual void PlayerAIActiveInventoryBlocked() {}
    // AutoRobotMgr::SetMode (mode, next mode, flag), AutoRunTo, its current mode and busy flag.
    virtual void RobotSetMode(int nMode, int nNextMode, int nFlag) {
        (void)nMode;
        (void)nNextMode;
        (void)nFlag;
    }
    virtual void RobotAutoRunTo(int nX, int nY, int nCellMode, bool bFlag1, bool bFlag2, int nValue) {
        (void)nX;
        (void)nY;
        (void)nCellMode;
        (void)bFlag1;
        (void)bFlag2;
        (void)nValue;
    }
    virtual int RobotGetMode() { return AUTO_WALKER_IDLE; }
    // The player's automatic-play switch; off unless the automatic play says otherwise.
    virtual int GetAutoPlaySwitch() { return 0; }
    virtual bool RobotIsBusy() { return false; }
    // The player sync's calls: the brain kept across a server switch (bound to the NPC, its
    // run-time state cleared), KPlayerAI::OnAutoMoneyReconnect and BeginAutoInventorySnapshot.
    virtual void PlayerAIKeepForNpc(int nNpcIndex) { (void)nNpcIndex; }
    virtual void PlayerAIOnAutoMoneyReconnect() {}
    virtual void PlayerAIBeginAutoInventorySnapshot() {}
    // The switch source of leaving the game.
    enum { ACTIVING_SOURCE_BUTTON = 1, ACTIVING_SOURCE_LEAVE = 3 };
    // KPlayerAI::SetActiving (source of the switch) and the brain's
    // settings-loaded mark (the per-character settings reached it).
    virtual void SetActiving(int nSource) { (void)nSource; }
    virtual int IsSettingsLoaded() { return 0; }

protected:
    ~iAutoPlay() = default;
};

// The stand-in's marks, readable by tests through g_pAutoPlay's getters; trace events are dropped.
class KAutoPlayMarks : public iAutoPlay {
public:
    void InitAStar() override;
    int IsActiving() override { return m_bActive; }
    int GetAutoPlaySwitch() override { return m_bAutoSwitch; }
    int GetTargetNpc() override { return m_nTargetNpc; }
    void SetTargetNpc(int nNpc) override { m_nTargetNpc = nNpc; }
    void SetCurObject(int nObject) override { m_nCurObject = nObject; }
    int GetManualAttack() override { return m_bManualAttack; }
    void SetManualAttack(int bOn) override { m_bManualAttack = bOn; }
    void SetManualWalk(int bOn) override { m_bManualWalk = bOn; }
    void AIUseSkill(int nSkillId) override { m_AIUseSkills.push_back(nSkillId); }
    void AutoTownTraceEvent(int, int, int, int) override {}
    void FindDialogerNear(const char *pName) override { m_sDialoger = pName ? pName : ""; }
    void RobotActivate() override { ++m_nRobotSteps; }
    const std::vector<std::pair<int, int>> &GetWalkingPos() override { return m_WalkingPos; }
    int AreAutoInventoryReady() override { return m_bInventoryReady; }
    void MarkAutoInventoryIncomplete() override { m_bInventoryReady = 0; }
    int GetTrainSetting(int nKey) override;
    void GetPotionPurchases(int &nCount1, int &bOn1, int &nCount2, int &bOn2) override;
    void SetPotionCounts(int nCount1, int nCount2) override;
    int GetAttribListOn() override { return m_bAttribListOn; }
    int GetAttribListCount() override { return m_nAttribCount; }
    void GetAttribEntry(int i, int &nAttrib, int &nValue) override;
    void GetRoutePoint(int j, int &nMapId, int &nX, int &nY) override;
    void GetLockCode(char *pBuffer, int nSize) override;
    // These report as stand-in calls; the answers come from the observer (mode 1, idle).
    void PlayerAIInit(int nPlayerIndex) override;
    void PlayerAIActive() override;
    void PlayerAIActiveInventoryBlocked() override;
    void RobotSetMode(int nMode, int nNextMode, int nFlag) override;
    void RobotAutoRunTo(int nX, int nY, int nCellMode, bool bFlag1, bool bFlag2, int nValue) override;
    int RobotGetMode() override;
    bool RobotIsBusy() override;
    // The player sync's calls, reported as stand-in calls.
    void PlayerAIKeepForNpc(int nNpcIndex) override;
    void PlayerAIOnAutoMoneyReconnect() override;
    void PlayerAIBeginAutoInventorySnapshot() override;
    void SetActiving(int nSource) override {
        m_ActivingSources.push_back(nSource);
        m_bActive = !m_bActive;
    }
    int IsSettingsLoaded() override { return m_bSettingsLoaded; }

    int m_bActive = 0;
    int m_bAutoSwitch = 0;
    std::vector<int> m_ActivingSources; // the sources handed to SetActiving, in order
    int m_bSettingsLoaded = 0;
    int m_nTargetNpc = 0;
    int m_nCurObject = 0;
    std::vector<int> m_AIUseSkills; // the skills handed to AIUseSkill, in order
    int m_bManualAttack = 0;
    int m_bManualWalk = 0;
    std::string m_sDialoger; // the last name FindDialogerNear was asked for
    int m_nRobotSteps = 0;
    std::vector<std::pair<int, int>> m_WalkingPos;
    int m_bInventoryReady = 1;

    enum { TRAIN_ATTRIB_ENTRIES = 50, TRAIN_ROUTE_POINTS = 50 };
    std::map<int, int> m_TrainSettings; // absent keys read 0
    int m_nPotion[2] = {};
    int m_bPotionOn[2] = {};
    int m_bAttribListOn = 0;
    int m_nAttribCount = 0;
    int m_Attrib[TRAIN_ATTRIB_ENTRIES][2] = {};
    int m_Route[TRAIN_ROUTE_POINTS][3] = {};
    std::string m_sLockCode;
};

// Never null.
extern iAutoPlay *g_pAutoPlay;
// Registers the automatic play; null puts the stand-in back.
void g_SetAutoPlay(iAutoPlay *pAutoPlay);
