#include "net/message_check.h"

#include <climits>

namespace {

constexpr int kNameMax = 31;
constexpr int kAnyLength = INT_MAX;
constexpr int kFriendTextAt = 9;       // sub-kinds 0 and 1
constexpr int kFriendListAt = 5;       // sub-kinds 4 and 10
constexpr int kFriendGroupTextAt = 10; // sub-kind 9
constexpr int kFriendGroupMax = 4;     // sub-kind 9: the byte at offset 4
constexpr int kFriendPrefixAt = 4;     // sub-kind 12
constexpr int kEntrySkipped = 4;       // after the text of a byte-2 entry

// Texts of at most 31 characters one after another, ended by an empty one inside the message.
bool NameRun(const unsigned char *pMsg, int nSize, int nPos) {
    for (;;) {
        if (nPos >= nSize)
            return false;
        if (pMsg[nPos] == 0)
            return true;
        if (!NextBoundedString(pMsg, nSize, nPos, kNameMax))
            return false;
    }
}

// Entries from offset 5 ended by a 0 byte: 1 + text, or (not first) 2 + status + name + 4 bytes.
bool EntryList(const unsigned char *pMsg, int nSize) {
    int nPos = kFriendListAt;
    bool bAny = false;
    for (;;) {
        if (nPos >= nSize)
            return false;
        const unsigned char nKind = pMsg[nPos];
        if (nKind == 0)
            return true;
        ++nPos;
        if (nKind == 1) {
            if (!NextBoundedString(pMsg, nSize, nPos, kAnyLength))
                return false;
        } else if (nKind == 2 && bAny) {
            // The status byte comes before the name; the friend-list reader takes it.
            if (nPos >= nSize)
                return false;
            ++nPos;
            if (!NextBoundedString(pMsg, nSize, nPos, kNameMax) || nSize - nPos < kEntrySkipped)
                return false;
            nPos += kEntrySkipped;
        } else {
            return false;
        }
        bAny = true;
    }
}

} // namespace

bool NextBoundedString(const unsigned char *pMsg, int nSize, int &nPos, int nMaxLength) {
    if (!pMsg || nPos < 0 || nPos >= nSize || nMaxLength < 0)
        return false;
    // Look no further than the longest text allowed and its NUL.
    const int nEnd = nSize - nPos > nMaxLength ? nPos + nMaxLength + 1 : nSize;
    for (int i = nPos; i < nEnd; ++i) {
        if (pMsg[i] == 0) {
            nPos = i + 1;
            return true;
        }
    }
    return false;
}

bool IsFriendExtensionWellFormed(const unsigned char *pMsg) {
    if (!pMsg)
        return false;
    const int nSize = (pMsg[1] | (pMsg[2] << 8)) + 1;
    if (nSize < 4)
        return false;
    int nPos;
    switch (pMsg[3]) {
    case 0:
    case 1:
        nPos = kFriendTextAt;
        return NextBoundedString(pMsg, nSize, nPos, kNameMax);
    case 4:
        return EntryList(pMsg, nSize);
    case 9:
        nPos = kFriendGroupTextAt;
        return nSize > kFriendGroupTextAt && pMsg[4] <= kFriendGroupMax &&
               NextBoundedString(pMsg, nSize, nPos, kNameMax);
    case 10:
        return NameRun(pMsg, nSize, kFriendListAt);
    case 12:
        nPos = kFriendPrefixAt;
        return NextBoundedString(pMsg, nSize, nPos, kAnyLength) && NameRun(pMsg, nSize, nPos);
    default:
        return true;
    }
}
