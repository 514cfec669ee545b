/*
 * Chains objects through pointers held in the objects themselves, so linking allocates nothing and
 * the list neither owns nor deletes its nodes.
 */
#pragma once

#include <cstdint>

// Intrusive doubly linked list without a lock of its own; its user holds one around every call.
class CNodeList {
public:
    class Node {
    public:
        Node() = default;
        virtual ~Node();
        // A copy would carry links to neighbours that do not point back at it.
        Node(const Node &) = delete;
        Node &operator=(const Node &) = delete;

        Node *Next() const { return m_pNext; }
        Node *Prev() const { return m_pPrev; }
        CNodeList *List() const { return m_pList; }
        void RemoveFromList();

    private:
        friend class CNodeList;
        void AddToList(CNodeList *pList) { m_pList = pList; }
        void Unlink();

        Node *m_pNext = nullptr;
        Node *m_pPrev = nullptr;
        // Null while the node is in no list. RemoveNode compares it with its own address, so a
        // second removal changes neither the links nor the count.
        CNodeList *m_pList = nullptr;
    };

    CNodeList() = default;
    CNodeList(const CNodeList &) = delete;
    CNodeList &operator=(const CNodeList &) = delete;

    void PushNode(Node *pNode);
    void RemoveNode(Node *pNode);
    Node *PopNode();

    Node *Head() const { return m_pHead; }
    uint64_t Count() const { return m_nCount; }
    bool Empty() const { return m_pHead == nullptr; }

private:
    Node *m_pHead = nullptr;
    uint64_t m_nCount = 0;
};
