/*
 * Keeps named nodes in a list whose head is the latest one made, reused or confirmed by GetNode,
 * and lets a derived class fill and drop their payloads through LoadNode and FreeNode. The m_bUsed
 * mark protects a node from reuse and payload release until Prepare clears it. FreeNode must
 * accept a node with null data, and Release has to run while the derived class still exists.
 */
#include "base/cache.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/str_base.h"

KStrNode::KStrNode() {
    std::memset(m_Name, 0, sizeof m_Name);
}

void KStrNode::SetName(const char *pszName) {
    // One byte short of the buffer so that the name stays terminated.
    g_StrCpyLen(m_Name, pszName ? pszName : "", NAME_SIZE - 1);
    m_Name[NAME_SIZE - 1] = 0;
}

KStrNode *KStrList::Find(const char *pszName) const {
    if (!pszName)
        return nullptr;
    for (KNode *p = GetHead(); p; p = p->GetNext()) {
        KStrNode *n = static_cast<KStrNode *>(p);
        // A non-zero result of g_StrCmp is taken as a match, unlike with strcmp.
        if (g_StrCmp(n->GetName(), pszName))
            return n;
    }
    return nullptr;
}

void KCache::Init(int nMaxNode) {
    m_nMaxNode = nMaxNode;
    m_nLimitNode = nMaxNode;
    std::printf(" KCache::Init(%d) OK!!!..\n", nMaxNode);
}

KCacheNode *KCache::MakeNode(const char *pszName) {
    KCacheNode *pNode = new (std::nothrow) KCacheNode;
    if (!pNode)
        return nullptr;
    pNode->SetName(pszName);
    m_HashList.AddHead(pNode);
    LoadNode(pNode);
    pNode->m_bUsed = 1;
    return pNode;
}

KCacheNode *KCache::NewNode(const char *pszName) {
    if (KStrNode *p = m_HashList.Find(pszName))
        return static_cast<KCacheNode *>(p);
    // An empty list has no last node to reuse, whatever the capacity.
    if (m_HashList.GetNodeCount() < m_nMaxNode || m_HashList.IsEmpty())
        return MakeNode(pszName);
    KCacheNode *pLast = GetTail();
    // A used tail is not evicted; the capacity grows instead. After Init(2) with both nodes used,
    // a third name gives three nodes and m_nMaxNode 3, while m_nLimitNode stays 2.
    if (pLast->m_bUsed) {
        KCacheNode *pNode = MakeNode(pszName);
        if (pNode)
            ++m_nMaxNode;
        return pNode;
    }
    pLast->Remove();
    // Freed while the node still has its old name, and cleared before loading, so a LoadNode that
    // sets nothing leaves no pointer to the released payload.
    FreeNode(pLast);
    pLast->m_lpData = nullptr;
    pLast->SetName(pszName);
    LoadNode(pLast);
    m_HashList.AddHead(pLast);
    pLast->m_bUsed = 1;
    return pLast;
}

KCacheNode *KCache::GetNode(const char *pszName, KCacheNode *pNode) {
    // The hinted node may have been reused for another name, hence the comparison. It is read
    // here, so it must not be one that ClearNode or Release has deleted.
    if (pNode && pszName && pNode->IsLinked() && g_StrCmp(pNode->GetName(), pszName)) {
        pNode->Remove();
        m_HashList.AddHead(pNode);
        pNode->m_bUsed = 1;
        return pNode;
    }
    return NewNode(pszName);
}

void KCache::Prepare() {
    // A maximum of 5 and a limit of 3 free at most two payloads from the tail, ending early at a
    // used node; the nodes stay linked.
    int nCount = m_nMaxNode;
    for (KNode *p = m_HashList.GetTail(); p && nCount > m_nLimitNode; p = p->GetPrev()) {
        KCacheNode *n = static_cast<KCacheNode *>(p);
        if (n->m_bUsed)
            break;
        FreeNode(n);
        n->m_lpData = nullptr;
        --nCount;
    }
    for (KNode *p = m_HashList.GetHead(); p; p = p->GetNext())
        static_cast<KCacheNode *>(p)->m_bUsed = 0;
}

void KCache::ClearNode(const char *pszName) {
    if (!pszName || !pszName[0])
        return;
    KStrNode *p = m_HashList.Find(pszName);
    if (!p)
        return;
    KCacheNode *n = static_cast<KCacheNode *>(p);
    n->Remove();
    FreeNode(n);
    delete n;
}

void KCache::Release() {
    while (KNode *p = m_HashList.RemoveHead()) {
        KCacheNode *n = static_cast<KCacheNode *>(p);
        FreeNode(n);
        delete n;
    }
}
