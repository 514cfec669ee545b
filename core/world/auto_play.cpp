/*
 * Supplies the automatic play the core uses until another one is registered. The robot and brain
 * calls defined here are only reported through g_StandInCall, while the settings getters read
 * plain members. Callers go through g_pAutoPlay, which g_SetAutoPlay switches between the
 * registered object and s_StandIn.
 */
#include "core/world/auto_play.h"

#include "core/world/stand_in.h"

namespace {

KAutoPlayMarks s_StandIn;

} // namespace

void KAutoPlayMarks::InitAStar() {
    g_StandInCall(0, "AutoRobotMgr::InitAStar");
}

void KAutoPlayMarks::PlayerAIInit(int nPlayerIndex) {
    g_StandInCall(0, "KPlayerAI::Init %d", nPlayerIndex);
}

void KAutoPlayMarks::PlayerAIActive() {
    g_StandInCall(0, "KPlayerAI::Active");
}

void KAutoPlayMarks::PlayerAIActiveInventoryBlocked() {
    g_StandInCall(0, "KPlayerAI::ActiveInventoryBlocked");
}

void KAutoPlayMarks::RobotSetMode(int nMode, int nNextMode, int nFlag) {
    g_StandInCall(0, "AutoRobotMgr::SetMode %d %d %d", nMode, nNextMode, nFlag);
}

void KAutoPlayMarks::RobotAutoRunTo(int nX, int nY, int nCellMode, bool bFlag1, bool bFlag2, int nValue) {
    g_StandInCall(0, "AutoRobotMgr::AutoRunTo %d %d %d %d %d %d", nX, nY, nCellMode, bFlag1 ? 1 : 0, bFlag2 ? 1 : 0,
                  nValue);
}

int KAutoPlayMarks::RobotGetMode() {
    return g_StandInCall(1, "AutoRobotMgr::GetMode");
}

bool KAutoPlayMarks::RobotIsBusy() {
    return g_StandInCall(0, "AutoRobotMgr::IsBusy") != 0;
}

int KAutoPlayMarks::GetTrainSetting(int nKey) {
    // The lookup uses find because operator[] would insert a zero entry for an unknown key.
    auto it = m_TrainSettings.find(nKey);
    return it == m_TrainSettings.end() ? 0 : it->second;
}

void KAutoPlayMarks::GetPotionPurchases(int &nCount1, int &bOn1, int &nCount2, int &bOn2) {
    nCount1 = m_nPotion[0];
    bOn1 = m_bPotionOn[0];
    nCount2 = m_nPotion[1];
    bOn2 = m_bPotionOn[1];
}

void KAutoPlayMarks::SetPotionCounts(int nCount1, int nCount2) {
    m_nPotion[0] = nCount1;
    m_nPotion[1] = nCount2;
}

void KAutoPlayMarks::GetAttribEntry(int i, int &nAttrib, int &nValue) {
    // An index outside 0..49 yields attribute -1, the end mark, so a caller's walk stops there.
    bool bIn = i >= 0 && i < TRAIN_ATTRIB_ENTRIES;
    nAttrib = bIn ? m_Attrib[i][0] : -1;
    nValue = bIn ? m_Attrib[i][1] : 0;
}

void KAutoPlayMarks::GetRoutePoint(int j, int &nMapId, int &nX, int &nY) {
    bool bIn = j >= 0 && j < TRAIN_ROUTE_POINTS;
    nMapId = bIn ? m_Route[j][0] : 0;
    nX = bIn ? m_Route[j][1] : 0;
    nY = bIn ? m_Route[j][2] : 0;
}

void KAutoPlayMarks::GetLockCode(char *pBuffer, int nSize) {
    if (!pBuffer || nSize < 1)
        return;
    // With nSize 8 and a 10-character code, 7 characters are copied; std::string::copy adds no
    // terminator, so the byte after them is set by hand. The check above keeps nSize - 1 from
    // going negative.
    size_t n =
        m_sLockCode.size() < static_cast<size_t>(nSize - 1) ? m_sLockCode.size() : static_cast<size_t>(nSize - 1);
    m_sLockCode.copy(pBuffer, n);
    pBuffer[n] = 0;
}

iAutoPlay *g_pAutoPlay = &s_StandIn;

void g_SetAutoPlay(iAutoPlay *pAutoPlay) {
    // The pointer is stored without ownership, so the registered object must outlive its
    // registration; pass null before destroying it.
    g_pAutoPlay = pAutoPlay ? pAutoPlay : &s_StandIn;
}
