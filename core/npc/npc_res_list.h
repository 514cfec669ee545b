#pragma once

#include "base/list.h"
#include "core/npc/action_name.h"
#include "core/npc/npc_res_node.h"
#include "core/npc/state_magic_table.h"
#include "core/player/player_menu_state_graph.h"

// The registry of character types: the action tables and state graphics loaded at start-up,
// and one KNpcResNode per type, loaded on first request and kept for the process.
class KNpcResList {
public:
    KNpcResList() = default;
    ~KNpcResList();
    KNpcResList(const KNpcResList &) = delete;
    KNpcResList &operator=(const KNpcResList &) = delete;

    // The action-number table, the NPC action table, the state graphics and the menu-state
    // graphics, in that order, stopping at the first failure; true only when all four load.
    int Init();
    // The loaded node whose type name is exactly the name; null for none or an empty name.
    KNpcResNode *FindNpcRes(const char *pResName) const;
    // The node of the type, loaded on first use. A failed load is not remembered.
    KNpcResNode *AddNpcRes(const char *pResName);

    const CActionName &ActionTable() const { return m_ActionNames; }
    const CActionName &NpcActionTable() const { return m_NpcActionNames; }
    const CStateMagicTable &StateMagicTable() const { return m_StateMagicTable; }
    const KPlayerMenuStateGraph &MenuStateGraph() const { return m_MenuStateGraph; }
    KPlayerMenuStateGraph &MenuStateGraph() { return m_MenuStateGraph; }
    long GetNodeCount() const { return m_List.GetNodeCount(); }

private:
    KList m_List;
    CActionName m_ActionNames;
    CActionName m_NpcActionNames;
    CStateMagicTable m_StateMagicTable;
    KPlayerMenuStateGraph m_MenuStateGraph;
};

extern KNpcResList g_NpcResList;
