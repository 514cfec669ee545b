/*
 * Links nodes in at the head of a list and takes them out from any position, using each node's
 * back pointer to decide which list may remove it.
 */
#include "net/node_list.h"

// A destroyed node takes itself out, so its list keeps no pointer to it.
CNodeList::Node::~Node() {
    try {
        RemoveFromList();
    } catch (...) {
    }
}

void CNodeList::Node::RemoveFromList() {
    if (m_pList)
        m_pList->RemoveNode(this);
}

void CNodeList::Node::Unlink() {
    if (m_pPrev)
        m_pPrev->m_pNext = m_pNext;
    if (m_pNext)
        m_pNext->m_pPrev = m_pPrev;
    m_pNext = nullptr;
    m_pPrev = nullptr;
    m_pList = nullptr;
}

void CNodeList::PushNode(Node *pNode) {
    if (!pNode)
        return;
    pNode->AddToList(this);
    pNode->m_pPrev = nullptr;
    pNode->m_pNext = m_pHead;
    if (m_pHead)
        m_pHead->m_pPrev = pNode;
    m_pHead = pNode;
    ++m_nCount;
}

void CNodeList::RemoveNode(Node *pNode) {
    if (!pNode || pNode->m_pList != this)
        return;
    // The head has to move on before Unlink clears the node's next pointer.
    if (pNode == m_pHead)
        m_pHead = pNode->m_pNext;
    pNode->Unlink();
    --m_nCount;
}

CNodeList::Node *CNodeList::PopNode() {
    Node *p = m_pHead;
    if (p)
        RemoveNode(p);
    return p;
}
