#include "core/npc/npc.h"

#include "core/world/stand_in.h"

KNpc *Npc = nullptr;

KAttribRecorder *KNpc::s_pAttribRecorder = nullptr;

void KNpc::ModifyAttrib(void *pAttrib) {
    if (!pAttrib)
        return;
    if (s_pAttribRecorder)
        s_pAttribRecorder->OnModifyAttrib(*this, *static_cast<const KMagicAttrib *>(pAttrib));
}

void KNpc::Activate() {
    if (g_StandInCall(0, "KNpc::Activate %d", m_Index) == 1 && m_RegionNode.IsLinked()) {
        m_RegionNode.Remove();
        m_RegionNode.m_Ref = 0;
    }
}

void KNpc::RemoveRes() {
    g_StandInCall(0, "KNpc::RemoveRes %d", m_Index);
}

bool KNpc::IsPlayer() {
    return g_StandInCall(m_Kind == 1, "KNpc::IsPlayer %d", m_Index) != 0;
}

void KNpc::GetMpsPos(int *pX, int *pY) const {
    if (pX)
        *pX = m_StandInMpsX;
    if (pY)
        *pY = m_StandInMpsY;
}

void KNpc::ClientGotoPos(int nX, int nY, int nMode) {
    g_StandInCall(0, "KNpc::ClientGotoPos %d %d %d %d", m_Index, nX, nY, nMode);
}

void KNpc::SendCommand(int nCmd, int nX, int nY, int nZ) {
    g_StandInCall(0, "KNpc::SendCommand %d %d %d %d %d", m_Index, nCmd, nX, nY, nZ);
}

void KNpc::ProcNetCommand(int nCmd, int nX, int nY, int nZ) {
    g_StandInCall(0, "KNpc::ProcNetCommand %d %d %d %d %d", m_Index, nCmd, nX, nY, nZ);
}

void KNpc::SetProcessAI() {
    g_StandInCall(0, "KNpc::SetProcessAI %d", m_Index);
}

int KNpc::CheckCanSkill() {
    return g_StandInCall(1, "KNpc::CheckCanSkill %d", m_Index);
}

int KNpc::SetActiveSkill(int nSkillId) {
    int ok = g_StandInCall(1, "KNpc::SetActiveSkill %d %d", m_Index, nSkillId);
    if (ok)
        m_ActiveSkill = nSkillId;
    return ok;
}

void KNpc::SetChatInfo(const char *pText, int nLength) {
    g_StandInCall(0, "KNpc::SetChatInfo %d %s %d", m_Index, pText ? pText : "", nLength);
}

int KNpc::GetMenuState() {
    return g_StandInCall(0, "KNpc::GetMenuState %d", m_Index);
}

void KNpc::Paint() {
    g_StandInCall(0, "KNpc::Paint %d", m_Index);
}

void KNpc::PaintFlyChar() {
    g_StandInCall(0, "KNpc::PaintFlyChar %d", m_Index);
}

void KNpc::PaintOther() {
    g_StandInCall(0, "KNpc::PaintOther %d", m_Index);
}
