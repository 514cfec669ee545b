/*
 * Keeps an index list threaded through one node table, where link value 0 means the head and so
 * also the end.
 */
#include "base/link_array.h"

void KLinkArray::Init(int n) {
    delete[] pNode;
    pNode = nullptr;
    nCount = 0;
    nSize = 0;
    if (n < 1)
        return;
    pNode = new KLinkNode[n]();
    nSize = n;
}

bool KLinkArray::IsMember(int i) const {
    if (!Valid(i))
        return false;
    // A sole member has both links 0, just like a free slot, so only the head's next link can tell
    // them apart.
    return pNode[i].nPrev != 0 || pNode[i].nNext != 0 || pNode[0].nNext == i;
}

void KLinkArray::Insert(int i) {
    if (!Valid(i) || IsMember(i))
        return;
    int first = pNode[0].nNext;
    pNode[i].nNext = first;
    pNode[first].nPrev = i; // the head's own previous when the list was empty
    pNode[0].nNext = i;
    pNode[i].nPrev = 0;
    ++nCount;
}

void KLinkArray::Remove(int i) {
    if (!IsMember(i))
        return;
    int prev = pNode[i].nPrev, next = pNode[i].nNext;
    pNode[prev].nNext = next;
    pNode[next].nPrev = prev;
    pNode[i].nPrev = 0;
    pNode[i].nNext = 0;
    --nCount;
}
