#include "core/npc/npc.h"

#include "core/world/stand_in.h"

// The per-frame step and the command entry points answer through the stand-in observer
// until the doing states are wired in.
void KNpc::Activate() {
    if (g_StandInCall(0, "KNpc::Activate %d", m_Index) == 1 && m_RegionNode.IsLinked()) {
        m_RegionNode.Remove();
        m_RegionNode.m_Ref = 0;
    }
}

void KNpc::ClientGotoPos(int nX, int nY, int nMode) {
    g_StandInCall(0, "KNpc::ClientGotoPos %d %d %d %d", m_Index, nX, nY, nMode);
}

bool KNpc::SendCommand(int nCmd, int nX, int nY, int nZ) {
    return g_StandInCall(1, "KNpc::SendCommand %d %d %d %d %d", m_Index, nCmd, nX, nY, nZ) != 0;
}

void KNpc::ProcNetCommand(int nCmd, int nX, int nY, int nZ) {
    g_StandInCall(0, "KNpc::ProcNetCommand %d %d %d %d %d", m_Index, nCmd, nX, nY, nZ);
}

void KNpc::SetProcessAI() {
    g_StandInCall(0, "KNpc::SetProcessAI %d", m_Index);
}

int KNpc::CheckCanSkill() const {
    return g_StandInCall(1, "KNpc::CheckCanSkill %d", m_Index);
}

int KNpc::SetActiveSkill(int nSkillId) {
    int ok = g_StandInCall(1, "KNpc::SetActiveSkill %d %d", m_Index, nSkillId);
    if (ok)
        m_ActiveSkill = nSkillId;
    return ok;
}
