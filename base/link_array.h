#pragma once

// Doubly linked list of indexes 1..n-1 in one table; index 0 is the head.
// New members go to the front, so a released slot is handed out first.
class KLinkArray {
public:
    struct KLinkNode {
        int nPrev;
        int nNext;
    };

    KLinkArray() = default;
    ~KLinkArray() { delete[] pNode; }
    KLinkArray(const KLinkArray &) = delete;
    KLinkArray &operator=(const KLinkArray &) = delete;

    void Init(int n);
    // Indexes outside 1..n-1 are ignored.
    void Insert(int i);
    void Remove(int i);
    bool IsMember(int i) const;

    int GetNext(int i) const { return Valid(i) || i == 0 ? pNode[i].nNext : 0; }
    int GetPrev(int i) const { return Valid(i) || i == 0 ? pNode[i].nPrev : 0; }
    int GetCount() const { return nCount; }
    int GetFirst() const { return pNode ? pNode[0].nNext : 0; }
    int GetLast() const { return pNode ? pNode[0].nPrev : 0; }
    int GetSize() const { return nSize; }

private:
    bool Valid(int i) const { return pNode && i >= 1 && i < nSize; }

    KLinkNode *pNode = nullptr;
    int nCount = 0;
    int nSize = 0;
};
