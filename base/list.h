#pragma once

// Intrusive doubly linked node; owners derive their payload from it.
// may_alias: a list's sentinels are plain KNode members reached through the same link pointers as
// the derived nodes, and GCC 12 at -O3 moved a sentinel's link load out of a loop that unlinks
// nodes (type-based alias analysis), so a pop loop never ended. Links are read as aliasing anything.
class __attribute__((may_alias)) KNode {
public:
    KNode *m_pNext = nullptr;
    KNode *m_pPrev = nullptr;

    virtual ~KNode() {}

    KNode *GetNext() const { return m_pNext && m_pNext->m_pNext ? m_pNext : nullptr; }
    KNode *GetPrev() const { return m_pPrev && m_pPrev->m_pPrev ? m_pPrev : nullptr; }
    bool IsLinked() const { return m_pNext != nullptr; }

    // Joins the neighbours and clears this node's links; nothing for an unlinked node.
    void Remove() {
        if (!m_pNext || !m_pPrev)
            return;
        m_pPrev->m_pNext = m_pNext;
        m_pNext->m_pPrev = m_pPrev;
        m_pNext = nullptr;
        m_pPrev = nullptr;
    }

    // Links pNode right after this one.
    void InsertAfter(KNode *pNode) {
        pNode->m_pPrev = this;
        pNode->m_pNext = m_pNext;
        m_pNext->m_pPrev = pNode;
        m_pNext = pNode;
    }

    // Links pNode right before this one.
    void InsertBefore(KNode *pNode) {
        pNode->m_pNext = this;
        pNode->m_pPrev = m_pPrev;
        m_pPrev->m_pNext = pNode;
        m_pPrev = pNode;
    }
};

// Two sentinels; the list never deletes the nodes it holds.
class KList {
public:
    KNode m_ListHead;
    KNode m_ListTail;

    KList() {
        m_ListHead.m_pNext = &m_ListTail;
        m_ListTail.m_pPrev = &m_ListHead;
    }
    virtual ~KList() {}

    KNode *GetHead() const { return IsEmpty() ? nullptr : m_ListHead.m_pNext; }
    KNode *GetTail() const { return IsEmpty() ? nullptr : m_ListTail.m_pPrev; }
    bool IsEmpty() const { return m_ListHead.m_pNext->m_pNext == nullptr; }

    void AddHead(KNode *pNode) { m_ListHead.InsertAfter(pNode); }
    void AddTail(KNode *pNode) { m_ListTail.InsertBefore(pNode); }

    KNode *RemoveHead() {
        KNode *p = GetHead();
        if (p)
            p->Remove();
        return p;
    }
    KNode *RemoveTail() {
        KNode *p = GetTail();
        if (p)
            p->Remove();
        return p;
    }

    long GetNodeCount() const {
        long n = 0;
        for (KNode *p = m_ListHead.m_pNext; p->m_pNext; p = p->m_pNext)
            ++n;
        return n;
    }
};
