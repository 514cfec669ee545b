#pragma once

// A crowd of NPCs around the player for the renderer's crowd and body cases and benchmarks: n
// NPCs on a grid in map units around the player's NPC, each with the fields the body drawing
// reads (kind, server id, name, action, body resource, mantle row, horse row, tint), and the view
// centred on the player. Header-only, on NpcWorld and NpcBuilder:
//
//   testsupport::NpcCrowd crowd(world);
//   crowd.Player(10000, 20000);
//   crowd.Fill(200);           // NPCs 1..200 (the player's slot skipped)
//   crowd.Move(*g_pGameWorld); // their body nodes

#include <vector>

#include "core/world/game_world.h"
#include "support/npc_builder.h"
#include "support/npc_world.h"

namespace testsupport {

struct CrowdNpc {
    int kind = 0;
    uint32_t serverId = 0; // 0: 1000 + index
    const char *name = "npc";
    int x = 0, y = 0; // map units
    int action = 0;
    int shownDisguise = -1;
    int armorThird = 0;
    int horse = -1;
    int tint = 0;
};

class NpcCrowd {
public:
    explicit NpcCrowd(NpcWorld &w) : m_World(w) {}

    // The player's NPC (NpcWorld::PLAYER_NPC) at map point (x, y), the view centred on it.
    KNpc &Player(int x, int y) {
        KNpc &n = m_World.AddPlayer(x, y);
        NpcBuilder(n).Name("player");
        m_nX = x;
        m_nY = y;
        m_World.World().LookAt(x, y, 0);
        m_Indexes.push_back(NpcWorld::PLAYER_NPC);
        return n;
    }

    KNpc &Add(int nIndex, const CrowdNpc &c) {
        KNpc &n = m_World.AddNpc(nIndex, c.kind, 0, c.x, c.y);
        NpcBuilder(n).Kind(c.kind).Id(c.serverId ? c.serverId : 1000u + static_cast<uint32_t>(nIndex)).Name(c.name);
        n.m_ClientAction = c.action;
        n.m_ShownDisguise = c.shownDisguise;
        n.m_ArmorThird = c.armorThird;
        n.m_HorseType = c.horse;
        n.m_StateTint = c.tint;
        m_Indexes.push_back(nIndex);
        return n;
    }

    // n NPCs from slot first on (the player's slot skipped), columns of `columns` with the given
    // spacing in map units, centred on the player; the template gives the other fields.
    std::vector<int> Fill(int n, int first = 1, int columns = 16, int dx = 14, int dy = 28, CrowdNpc c = {}) {
        std::vector<int> out;
        const int rows = (n + columns - 1) / columns;
        int slot = first;
        for (int i = 0; i < n; ++i, ++slot) {
            if (slot == NpcWorld::PLAYER_NPC)
                ++slot;
            c.x = m_nX + (i % columns - columns / 2) * dx;
            c.y = m_nY + (i / columns - rows / 2) * dy;
            Add(slot, c);
            out.push_back(slot);
        }
        return out;
    }

    // MoveObject for every NPC of the crowd at its map point.
    void Move(iGameWorld &w) const {
        for (int i : m_Indexes) {
            int x = 0, y = 0;
            ::Npc[i].GetMpsPos(&x, &y);
            w.MoveObject(4, i, 0, false, x, y, 0);
        }
    }

    const std::vector<int> &Indexes() const { return m_Indexes; }

private:
    NpcWorld &m_World;
    int m_nX = 0, m_nY = 0;
    std::vector<int> m_Indexes;
};

} // namespace testsupport
