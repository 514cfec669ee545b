#pragma once

// A doubly linked list of copies with a cursor, used for small per-place and per-player lists
// (background pictures, task, rank and item records).
template <typename T>
class KLinkStruct {
public:
    struct Node {
        T Data;
        Node *pNext;
        Node *pPrev;
    };

    KLinkStruct() = default;
    KLinkStruct(const KLinkStruct &) = delete;
    KLinkStruct &operator=(const KLinkStruct &) = delete;
    virtual ~KLinkStruct() { Clear(); }

    // Appends a copy of item at the end; the cursor moves to it.
    void AddItem(const T &item)
    {
        Node *pNode = new Node{item, nullptr, m_pLast};
        if (m_pLast)
            m_pLast->pNext = pNode;
        else
            m_pFirst = pNode;
        m_pLast = pNode;
        ++m_nCount;
        m_pCurrent = pNode;
    }

    // Walk: Reset puts the cursor on the first node, Next on the following one; Current is
    // null past the end.
    T *Reset()
    {
        m_pCurrent = m_pFirst;
        return Current();
    }
    T *Next()
    {
        if (m_pCurrent)
            m_pCurrent = m_pCurrent->pNext;
        return Current();
    }
    T *Current() const { return m_pCurrent ? &m_pCurrent->Data : nullptr; }

    // Removes the node at the cursor; the cursor moves to the node that took its place (the new
    // first, the new last, or the successor). False when the cursor is on no node.
    bool RemoveCurrent()
    {
        Node *pNode = m_pCurrent;
        if (!pNode)
            return false;
        if (pNode == m_pFirst && pNode == m_pLast) {
            m_pFirst = m_pLast = m_pCurrent = nullptr;
        } else if (pNode == m_pFirst) {
            m_pFirst = pNode->pNext;
            m_pFirst->pPrev = nullptr;
            m_pCurrent = m_pFirst;
        } else if (pNode == m_pLast) {
            m_pLast = pNode->pPrev;
            m_pLast->pNext = nullptr;
            m_pCurrent = m_pLast;
        } else {
            pNode->pPrev->pNext = pNode->pNext;
            pNode->pNext->pPrev = pNode->pPrev;
            m_pCurrent = pNode->pNext;
        }
        delete pNode;
        --m_nCount;
        return true;
    }

    void Clear()
    {
        m_pCurrent = m_pFirst;
        while (m_pCurrent)
            RemoveCurrent();
    }

    int GetCount() const { return m_nCount; }
    T *First() const { return m_pFirst ? &m_pFirst->Data : nullptr; }
    T *Last() const { return m_pLast ? &m_pLast->Data : nullptr; }

private:
    int m_nCount = 0;
    Node *m_pFirst = nullptr;
    Node *m_pLast = nullptr;
    Node *m_pCurrent = nullptr;
};
