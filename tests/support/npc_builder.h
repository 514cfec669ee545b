#pragma once

// Sets the fields of an NPC record that the relation rules, picking and the around-player
// queries read, one named field at a time:
//
//   testsupport::NpcBuilder(Npc[5]).Kind(1).Camp(2).Team(7).Fight().Life(40, 100);
//   testsupport::Relate(nMe, 5, relation_enemy); // NPC 5 becomes an enemy of nMe

#include <cstdint>
#include <cstring>

#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/player.h"

namespace testsupport {

class NpcBuilder {
public:
    explicit NpcBuilder(KNpc &npc) : m_Npc(npc) {}

    NpcBuilder &Kind(int n) { return Set(m_Npc.m_Kind, static_cast<uint8_t>(n)); }
    // Camp and current camp.
    NpcBuilder &Camp(int n) {
        m_Npc.m_Camp = n;
        return Set(m_Npc.m_CurrentCamp, n);
    }
    NpcBuilder &CurrentCamp(int n) { return Set(m_Npc.m_CurrentCamp, n); }
    NpcBuilder &Team(int n) { return Set(m_Npc.m_TeamServerID, n); }
    NpcBuilder &Side(int n) { return Set(m_Npc.m_SideNo, n); }
    NpcBuilder &PK(int n) { return Set(m_Npc.m_PKState, static_cast<uint8_t>(n)); }
    NpcBuilder &Fight(bool b = true) { return Set(m_Npc.m_FightMode, b ? 1 : 0); }
    NpcBuilder &Doing(int n) { return Set(m_Npc.m_Doing, n); }
    NpcBuilder &Id(uint32_t n) { return Set(m_Npc.m_dwID, n); }
    NpcBuilder &Feud(uint32_t n) { return Set(m_Npc.m_FeudTargetID, n); }
    NpcBuilder &Guild(int n) { return Set(m_Npc.m_TongId, n); }
    NpcBuilder &ClientCreated(bool b = true) { return Set(m_Npc.m_ClientOnly, b ? 1 : 0); }
    NpcBuilder &HighNibble(int n) { return Set(m_Npc.m_SyncHighNibble, n); }
    NpcBuilder &Flag3(int n) { return Set(m_Npc.m_SyncFlag3, n); }
    NpcBuilder &Level(int n) { return Set(m_Npc.m_Level, n); }
    NpcBuilder &Life(int nLife, int nMax) {
        m_Npc.m_CurrentLife = nLife;
        return Set(m_Npc.m_CurrentLifeMax, nMax);
    }
    NpcBuilder &Name(const char *p) {
        std::memset(m_Npc.m_Name, 0, sizeof(m_Npc.m_Name));
        std::strncpy(m_Npc.m_Name, p, sizeof(m_Npc.m_Name) - 1);
        return *this;
    }
    KNpc &Npc() { return m_Npc; }

private:
    template <class T, class V> NpcBuilder &Set(T &field, V v) {
        field = static_cast<T>(v);
        return *this;
    }
    KNpc &m_Npc;
};

// Gives NPC n the fields that make GetRelation (nMe, n) the wanted value, keeping its kind
// and camp: 1 client-created, 4 one team with nMe (nMe joins a team when it has none),
// 8 a duel with the client player (a feud otherwise), 16 a dialog NPC (kind 3).
inline void Relate(int nMe, int n, int nRelation) {
    KNpc &me = ::Npc[nMe], &o = ::Npc[n];
    if (!me.m_dwID)
        me.m_dwID = 50000 + nMe;
    if (!o.m_dwID)
        o.m_dwID = 50000 + n;
    NpcBuilder(o).Team(-1).Side(-1).ClientCreated(false).Feud(0);
    const bool bPlayer = nMe == g_PlayerNpcIndex();
    KPlayerPK &pk = ::Player[CLIENT_PLAYER_INDEX].m_cPK;
    if (bPlayer && pk.m_dwExerciseID == o.m_dwID)
        pk.m_dwExerciseID = 0;
    if (me.m_FeudTargetID == o.m_dwID)
        me.m_FeudTargetID = 0;
    switch (nRelation) {
    case relation_none:
        o.m_ClientOnly = 1;
        break;
    case relation_ally:
        if (me.m_TeamServerID < 0)
            me.m_TeamServerID = 4242;
        o.m_TeamServerID = me.m_TeamServerID;
        break;
    case relation_enemy:
        if (bPlayer)
            pk.m_dwExerciseID = o.m_dwID;
        else
            me.m_FeudTargetID = o.m_dwID;
        break;
    case relation_dialog:
        o.m_Kind = 3;
        break;
    default:
        break;
    }
}

} // namespace testsupport
