/*
 * Separates the interface from the core: callers hold an iCoreShell pointer, and the one
 * KCoreShell object behind it works on the core's globals. Plain numbers, indexes and untyped
 * pointers cross the boundary, so the callers need none of the game's own classes. Time is driven
 * from outside through Breathe, received messages enter through NetMsgCallbackFunc, and the object
 * set with SetCallDataChangedNofify is the way back for data changes.
 */
#pragma once

#include <cstdint>

#include "core/world/core_shell_ids.h"

// Only a pointer to it is passed here, so the declaration is enough.
class IClientCallback;

// The facade through which the interface reads game data and issues operations. No data
// and no virtual destructor; the operations are in slot order.
class iCoreShell {
public:
    // One step of the sub worlds, then one of the scene place; the result is always 1.
    virtual int Breathe() = 0;
    // Gives -1 for an id outside 65..253.
    virtual int GetProtocolSize(uint8_t byProtocol) = 0;
    virtual void NetMsgCallbackFunc(void *pMsgData) = 0;
    // uintptr_t and intptr_t can carry a number or a pointer without loss.
    virtual int OperationRequest(unsigned int uOper, uintptr_t uParam, intptr_t nParam) = 0;
    virtual unsigned int GetGameData(unsigned int uDataId, uintptr_t uParam, intptr_t nParam) = 0;
    virtual int TongOperation(unsigned int uOper, uintptr_t uParam, intptr_t nParam) = 0;
    virtual int TeamOperation(unsigned int uOper, uintptr_t uParam, intptr_t nParam) = 0;
    virtual void GotoWhere(int x, int y, unsigned int uMode) = 0;
    // nDir is 0..63 and nMode 0..2; other values are ignored, as are calls during a trade.
    virtual void Goto(int nDir, int nMode) = 0;
    // pReturn: a KUiPlayerItem or null.
    virtual int FindSelectNPC(int x, int y, int nRelation, bool bSelect, void *pReturn, int &nKind) = 0;
    // When the result is 0, both outputs keep the caller's values.
    virtual int FindSelectObject(int x, int y, bool bSelect, int &nObjectIdx, int &nKind) = 0;
    virtual int FindSpecialNPC(const char *pName, void *pReturn, int &nKind) = 0;
    // 1 only when nTarget is an enemy and is now locked; with 0 the skill may still have become
    // active or been deferred.
    virtual int LockSomeoneUseSkill(int nTarget, int nSkillId) = 0;
    // An invalid index such as 0 releases the lock and gives 1; an enemy is selected only and
    // gives 0.
    virtual int LockSomeoneAction(int nTarget) = 0;
    virtual int LockObjectAction(int nObjectIdx) = 0;
    virtual void SetRepresentAreaSize(int nWidth, int nHeight) = 0;
    // The pointer itself is kept, so the object must live as long as it is installed.
    virtual int SetCallDataChangedNofify(IClientCallback *pNotifyFunc) = 0;
    virtual void SendNewDataToServer(void *pData, int nLength) = 0;
    // 1 when the skill went to the skill list at once, 0 also when it was put off.
    virtual int UseSkill(int x, int y, int nSkillId, int nTarget) = 0;
    virtual void SetNpcCurPos() = 0;
    virtual void __ApplyInviteTeam(int nNpcIndex) = 0;
    virtual void __ApplyAddTeam(int nNpcIndex) = 0;
    virtual void TradeApplyStart(int nNpcIndex, int nFlag) = 0;
    virtual int GetTradeState() = 0;
    virtual int GetNPCRelation(int nNpcIndex) = 0;
    // Kinds 0..7 are known; others give 0.
    virtual int GetOwnValue(int nKind) = 0;
    virtual int ThrowAwayItem(int nIndex) = 0;
    // Dropped while a trade is open.
    virtual void MoveItem(int a, int b, int c, int d, int e) = 0;
    // pPlayer: a KUiPlayerItem.
    virtual int ChatSpecialPlayer(void *pPlayer, const char *pMsg, unsigned short nLength) = 0;
    virtual void SendAuctionSearch(int nKind, const char *pText) = 0;
    virtual void SendAuctionAction(void *pRecord, int nAction) = 0;
    virtual int GetTaskValue(int nId) = 0;
    virtual void DrawCustom(int a, int b, int c, int d, int e) = 0;
    virtual const char *GetTextItemCurrency() = 0;
};

// Holds no state of its own, so one object serves all callers.
class KCoreShell final : public iCoreShell {
public:
    int Breathe() override;
    int GetProtocolSize(uint8_t byProtocol) override;
    void NetMsgCallbackFunc(void *pMsgData) override;
    int OperationRequest(unsigned int uOper, uintptr_t uParam, intptr_t nParam) override;
    unsigned int GetGameData(unsigned int uDataId, uintptr_t uParam, intptr_t nParam) override;
    int TongOperation(unsigned int uOper, uintptr_t uParam, intptr_t nParam) override;
    int TeamOperation(unsigned int uOper, uintptr_t uParam, intptr_t nParam) override;
    void GotoWhere(int x, int y, unsigned int uMode) override;
    void Goto(int nDir, int nMode) override;
    int FindSelectNPC(int x, int y, int nRelation, bool bSelect, void *pReturn, int &nKind) override;
    int FindSelectObject(int x, int y, bool bSelect, int &nObjectIdx, int &nKind) override;
    int FindSpecialNPC(const char *pName, void *pReturn, int &nKind) override;
    int LockSomeoneUseSkill(int nTarget, int nSkillId) override;
    int LockSomeoneAction(int nTarget) override;
    int LockObjectAction(int nObjectIdx) override;
    void SetRepresentAreaSize(int nWidth, int nHeight) override;
    int SetCallDataChangedNofify(IClientCallback *pNotifyFunc) override;
    void SendNewDataToServer(void *pData, int nLength) override;
    int UseSkill(int x, int y, int nSkillId, int nTarget) override;
    void SetNpcCurPos() override;
    void __ApplyInviteTeam(int nNpcIndex) override;
    void __ApplyAddTeam(int nNpcIndex) override;
    void TradeApplyStart(int nNpcIndex, int nFlag) override;
    int GetTradeState() override;
    int GetNPCRelation(int nNpcIndex) override;
    int GetOwnValue(int nKind) override;
    int ThrowAwayItem(int nIndex) override;
    void MoveItem(int a, int b, int c, int d, int e) override;
    int ChatSpecialPlayer(void *pPlayer, const char *pMsg, unsigned short nLength) override;
    void SendAuctionSearch(int nKind, const char *pText) override;
    void SendAuctionAction(void *pRecord, int nAction) override;
    int GetTaskValue(int nId) override;
    void DrawCustom(int a, int b, int c, int d, int e) override;
    const char *GetTextItemCurrency() override;

    // Before an action that needs the player standing: reports where a walking or running
    // player NPC is. Not part of the interface.
    void SyncNpcCurPosForAction();
};

// The one facade object; CoreGetShell hands it out.
extern KCoreShell g_CoreShell;

// Runs the core start-up (only the first call does work) and returns the facade.
iCoreShell *CoreGetShell();
