#pragma once

// A recording facade for the game layer's tests: point g_pCoreShell at it. Header-only, as the
// support library links only the base layer.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/world/core_shell.h"

namespace testsupport {

// Every entry as a call text "Name arg ..." in order (pointers as 0 or 1, texts as given); the
// result set for the call's name is returned, else 0.
class FakeCoreShell : public iCoreShell {
public:
    int Breathe() override {
        const int n = Call("Breathe");
        if (onBreathe)
            onBreathe();
        return n;
    }
    int GetProtocolSize(uint8_t byProtocol) override { return Call("GetProtocolSize", byProtocol); }
    void NetMsgCallbackFunc(void *pMsgData) override { Call("NetMsgCallbackFunc", P(pMsgData)); }
    int OperationRequest(unsigned int uOper, uintptr_t uParam, intptr_t nParam) override {
        if (onOperation)
            onOperation(uOper, uParam, nParam);
        return Call("OperationRequest", uOper, static_cast<long long>(uParam), nParam);
    }
    unsigned int GetGameData(unsigned int uDataId, uintptr_t uParam, intptr_t nParam) override {
        if (onGameData)
            onGameData(uDataId, uParam, nParam);
        const auto n = static_cast<unsigned>(Call("GetGameData", uDataId, static_cast<long long>(uParam), nParam));
        return answerGameData ? answerGameData(uDataId, uParam, nParam) : n;
    }
    int TongOperation(unsigned int uOper, uintptr_t uParam, intptr_t nParam) override {
        if (onTong)
            onTong(uOper, uParam, nParam);
        return Call("TongOperation", uOper, static_cast<long long>(uParam), nParam);
    }
    int TeamOperation(unsigned int uOper, uintptr_t uParam, intptr_t nParam) override {
        const int n = Call("TeamOperation", uOper, static_cast<long long>(uParam), nParam);
        return answerTeam ? answerTeam(uOper, uParam, nParam) : n;
    }
    void GotoWhere(int x, int y, unsigned int uMode) override { Call("GotoWhere", x, y, uMode); }
    void Goto(int nDir, int nMode) override { Call("Goto", nDir, nMode); }
    int FindSelectNPC(int x, int y, int nRelation, bool bSelect, void *pReturn, int &nKind) override {
        nKind = kind;
        if (onFindSelectNpc && pReturn)
            onFindSelectNpc(pReturn);
        return Call("FindSelectNPC", x, y, nRelation, bSelect, P(pReturn));
    }
    int FindSelectObject(int x, int y, bool bSelect, int &nObjectIdx, int &nKind) override {
        nObjectIdx = objectIndex;
        nKind = kind;
        return Call("FindSelectObject", x, y, bSelect);
    }
    int FindSpecialNPC(const char *pName, void *pReturn, int &nKind) override {
        nKind = kind;
        if (onFindSpecialNpc && pReturn)
            onFindSpecialNpc(pReturn);
        return Text("FindSpecialNPC " + S(pName) + " " + std::to_string(P(pReturn)));
    }
    int LockSomeoneUseSkill(int nTarget, int nSkillId) override {
        return Call("LockSomeoneUseSkill", nTarget, nSkillId);
    }
    int LockSomeoneAction(int nTarget) override { return Call("LockSomeoneAction", nTarget); }
    int LockObjectAction(int nObjectIdx) override { return Call("LockObjectAction", nObjectIdx); }
    void SetRepresentAreaSize(int nWidth, int nHeight) override { Call("SetRepresentAreaSize", nWidth, nHeight); }
    int SetCallDataChangedNofify(IClientCallback *pNotifyFunc) override {
        return Call("SetCallDataChangedNofify", P(pNotifyFunc));
    }
    void SendNewDataToServer(void *pData, int nLength) override { Call("SendNewDataToServer", P(pData), nLength); }
    int UseSkill(int x, int y, int nSkillId, int nTarget) override { return Call("UseSkill", x, y, nSkillId, nTarget); }
    void SetNpcCurPos() override { Call("SetNpcCurPos"); }
    void __ApplyInviteTeam(int nNpcIndex) override { Call("__ApplyInviteTeam", nNpcIndex); }
    void __ApplyAddTeam(int nNpcIndex) override { Call("__ApplyAddTeam", nNpcIndex); }
    void TradeApplyStart(int nNpcIndex, int nFlag) override { Call("TradeApplyStart", nNpcIndex, nFlag); }
    int GetTradeState() override { return Call("GetTradeState"); }
    int GetNPCRelation(int nNpcIndex) override { return Call("GetNPCRelation", nNpcIndex); }
    int GetOwnValue(int nKind) override { return Call("GetOwnValue", nKind); }
    int ThrowAwayItem(int nIndex) override { return Call("ThrowAwayItem", nIndex); }
    void MoveItem(int a, int b, int c, int d, int e) override { Call("MoveItem", a, b, c, d, e); }
    int ChatSpecialPlayer(void *pPlayer, const char *pMsg, unsigned short nLength) override {
        return Text("ChatSpecialPlayer " + std::to_string(P(pPlayer)) + " " + S(pMsg) + " " + std::to_string(nLength));
    }
    void SendAuctionSearch(int nKind, const char *pText) override {
        Text("SendAuctionSearch " + std::to_string(nKind) + " " + S(pText));
    }
    void SendAuctionAction(void *pRecord, int nAction) override { Call("SendAuctionAction", P(pRecord), nAction); }
    // A value of taskValues, when it holds the task, answers before results.
    int GetTaskValue(int nId) override {
        const int n = Call("GetTaskValue", nId);
        auto it = taskValues.find(nId);
        return it == taskValues.end() ? n : it->second;
    }
    void DrawCustom(int a, int b, int c, int d, int e) override { Call("DrawCustom", a, b, c, d, e); }
    const char *GetTextItemCurrency() override {
        Call("GetTextItemCurrency");
        return currency.c_str();
    }

    void Set(const std::string &name, int nResult) { results[name] = nResult; }
    // The calls with that name, in order.
    std::vector<std::string> Named(const std::string &name) const {
        std::vector<std::string> out;
        for (auto &c : calls)
            if (c.substr(0, c.find(' ')) == name)
                out.push_back(c);
        return out;
    }

    std::vector<std::string> calls;
    // No call is written down: a benchmark's call then costs about what the game's own shell's does.
    bool quiet = false;
    // Runs inside each Breathe, after it is recorded.
    std::function<void()> onBreathe;
    std::map<std::string, int> results;
    std::map<int, int> taskValues;
    // Sees each OperationRequest before it is recorded (texts behind uParam are read here).
    std::function<void(unsigned int, uintptr_t, intptr_t)> onOperation;
    // Fill the records behind GetGameData's uParam and FindSelectNPC's pReturn; read those of
    // TongOperation before they are recorded.
    std::function<void(unsigned int, uintptr_t, intptr_t)> onGameData;
    std::function<void(unsigned int, uintptr_t, intptr_t)> onTong;
    std::function<void(void *)> onFindSelectNpc;
    std::function<void(void *)> onFindSpecialNpc;
    // Answers each GetGameData after it is recorded (and may fill the record behind uParam).
    std::function<unsigned int(unsigned int, uintptr_t, intptr_t)> answerGameData;
    // Answers each TeamOperation after it is recorded (and may fill the records behind uParam).
    std::function<int(unsigned int, uintptr_t, intptr_t)> answerTeam;
    int kind = 0;        // handed out by the Find... entries
    int objectIndex = 0; // handed out by FindSelectObject
    std::string currency;

private:
    static long long P(const void *p) { return p ? 1 : 0; }
    static std::string S(const char *p) { return p ? p : "-"; }
    template <typename... A> int Call(const char *name, A... args) {
        if (quiet) {
            auto it = results.find(name);
            return it == results.end() ? 0 : it->second;
        }
        std::string s = name;
        ((s += " " + std::to_string(static_cast<long long>(args))), ...);
        return Text(s);
    }
    int Text(const std::string &s) {
        calls.push_back(s);
        auto it = results.find(s.substr(0, s.find(' ')));
        return it == results.end() ? 0 : it->second;
    }
};

} // namespace testsupport
