/*
 * Keeps one loaded KNpcResNode per type name in a linked list and finds it by a linear,
 * case-sensitive search. Init has to fill the action tables before AddNpcRes is used, because a
 * new node takes its action count and names from them.
 */
#include "core/npc/npc_res_list.h"

#include <cstring>
#include <new>

KNpcResList g_NpcResList;

namespace {

const char kActionTable[] = "\\settings\\npcres\\\xB6\xAF\xD7\xF7\xB1\xE0\xBA\xC5\xB1\xED.txt"; // 动作编号表
const char kNpcActionTable[] = "\\settings\\npcres\\npc\xB6\xAF\xD7\xF7\xB1\xED.txt";           // npc动作表
const char kStateTable[] =
    "\\settings\\npcres\\\xD7\xB4\xCC\xAC\xCD\xBC\xD0\xCE\xB6\xD4\xD5\xD5\xB1\xED.txt"; // 状态图形对照表

} // namespace

KNpcResList::~KNpcResList() {
    // The list owns its nodes, so each is unlinked first and then deleted.
    while (KNode *p = m_List.RemoveHead())
        delete static_cast<KNpcResNode *>(p);
}

int KNpcResList::Init() {
    if (!m_ActionNames.Init(kActionTable))
        return 0;
    if (!m_NpcActionNames.Init(kNpcActionTable))
        return 0;
    if (!m_StateMagicTable.Init(kStateTable))
        return 0;
    return m_MenuStateGraph.Init() ? 1 : 0;
}

KNpcResNode *KNpcResList::FindNpcRes(const char *pResName) const {
    if (!pResName || !*pResName)
        return nullptr;
    for (KNode *p = m_List.GetHead(); p; p = p->GetNext()) {
        KNpcResNode *pNode = static_cast<KNpcResNode *>(p);
        if (std::strcmp(pNode->GetResName(), pResName) == 0)
            return pNode;
    }
    return nullptr;
}

KNpcResNode *KNpcResList::AddNpcRes(const char *pResName) {
    if (!pResName || !*pResName)
        return nullptr;
    // Returning the existing node keeps names unique in the list, so pointers handed out earlier
    // remain the ones for their type.
    if (KNpcResNode *pFound = FindNpcRes(pResName))
        return pFound;
    KNpcResNode *pNode = new (std::nothrow) KNpcResNode;
    if (!pNode)
        return nullptr;
    if (!pNode->Init(pResName, m_ActionNames, m_NpcActionNames)) {
        delete pNode;
        return nullptr;
    }
    m_List.AddTail(pNode);
    return pNode;
}
