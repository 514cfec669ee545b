/*
 * Keeps the relation groups and the black list in memory, moves the black list to and from an ini
 * section, and builds two client messages as byte vectors. Role names pass through BoundedName
 * before they are stored or looked up, so a long name always meets the key it was stored under. A
 * black-listed name lives twice: m_BlackList is what gets saved and tested, while the
 * GROUP_BLACK_LIST group holds a copy for the group queries. AddBlackList and RemoveBlackList are
 * the calls that change both.
 */
#include "ui/chat/friend_groups.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "base/sprintf.h"

namespace {

constexpr auto kFriends = g_MakeTcvn("Hảo hữu");
constexpr auto kEnemies = g_MakeTcvn("Cừu nhân");
constexpr auto kBlackList = g_MakeTcvn("Sổ đen");

constexpr auto kMate = g_MakeTcvn("Bạn");
constexpr auto kRelatives = g_MakeTcvn("Thân nhân");
constexpr auto kSpouse = g_MakeTcvn("Phối ngẫu");

struct KRelationName {
    const char *pName;
    int nRelation;
};
// Two names lead to RELATION_FRIEND. kBlackList has no row, so that group yields RELATION_NONE.
const KRelationName kRelations[] = {
    {kMate.c_str(), KFriendGroups::RELATION_FRIEND},        {kFriends.c_str(), KFriendGroups::RELATION_FRIEND},
    {kRelatives.c_str(), KFriendGroups::RELATION_RELATIVE}, {kSpouse.c_str(), KFriendGroups::RELATION_SPOUSE},
    {kEnemies.c_str(), KFriendGroups::RELATION_ENEMY},
};

const char *const kSection = "BlackList";

bool Empty(const char *p) {
    return !p || !p[0];
}

} // namespace

// A row's position becomes its group index, so the rows must keep the order of GROUP_FRIENDS,
// GROUP_ENEMIES and GROUP_BLACK_LIST. Three of the GROUP_MAX slots are filled, and Group() refuses
// the rest.
KFriendGroups::KFriendGroups() {
    const struct {
        const char *pName;
        int nNumber;
    } groups[GROUP_COUNT] = {{kFriends.c_str(), 1}, {kEnemies.c_str(), 2}, {kBlackList.c_str(), 3}};
    for (const auto &g : groups) {
        m_Groups[m_nGroupCount].name = g.pName;
        m_Groups[m_nGroupCount].nNumber = g.nNumber;
        ++m_nGroupCount;
    }
}

// strnlen stops after ROLE_NAME_MAX bytes, so a longer buffer needs no terminator within them. Two
// names that share their first 31 bytes become the same key.
std::string KFriendGroups::BoundedName(const char *pName) {
    return pName ? std::string(pName, strnlen(pName, ROLE_NAME_MAX)) : std::string();
}

// The index gate for the other methods, which use m_Groups[nGroup] directly once this returns
// non-null. With three groups, index 3 gives null although the array has a slot there.
const KFriendGroups::KGroup *KFriendGroups::Group(int nIndex) const {
    return nIndex >= 0 && nIndex < m_nGroupCount ? &m_Groups[nIndex] : nullptr;
}

int KFriendGroups::FindUnitIndex(const char *pGroupName) const {
    if (!pGroupName)
        return -1;
    for (int i = 0; i < m_nGroupCount; ++i)
        if (m_Groups[i].name == pGroupName)
            return i;
    return -1;
}

// The lowest group index wins: a name in both the friends and the black list group gives 0, not 2.
int KFriendGroups::FindUnitIndexByRoleNameAtServerUnit(const char *pName) const {
    if (Empty(pName))
        return -1;
    const std::string name = BoundedName(pName);
    for (int i = 0; i < m_nGroupCount; ++i)
        if (m_Groups[i].members.count(name))
            return i;
    return -1;
}

const char *KFriendGroups::QueryUnitNameByUnitIndex(int nIndex) const {
    const KGroup *g = Group(nIndex);
    return g ? g->name.c_str() : nullptr;
}

bool KFriendGroups::IsMember(int nGroup, const char *pName) const {
    const KGroup *g = Group(nGroup);
    return g && !Empty(pName) && g->members.count(BoundedName(pName)) != 0;
}

bool KFriendGroups::AddFriendInfo(int nGroup, const char *pName, const char *pData, bool *pAdded) {
    if (pAdded)
        *pAdded = false;
    if (Empty(pName) || !pData || !Group(nGroup))
        return false;
    // emplace leaves an existing entry alone and reports false in second. A repeated name
    // therefore still returns true from here, with *pAdded false.
    const bool bAdded = m_Groups[nGroup].members.emplace(BoundedName(pName), pData).second;
    if (pAdded)
        *pAdded = bAdded;
    return true;
}

bool KFriendGroups::FriendStatus(int nGroup, const char *pName, int nState) {
    if (Empty(pName) || !Group(nGroup))
        return false;
    // The name need not be a member, so a state may arrive before its member does. Only the low 8
    // bits of nState are kept.
    m_Groups[nGroup].states[BoundedName(pName)] = static_cast<uint8_t>(nState);
    return true;
}

bool KFriendGroups::DeleteFriend(int nGroup, const char *pName) {
    if (Empty(pName) || !Group(nGroup))
        return false;
    // The state entry left behind counts again if the name is added back, until FriendStatus or
    // ClearStates changes it.
    return m_Groups[nGroup].members.erase(BoundedName(pName)) != 0;
}

int KFriendGroups::RelationOfGroup(const std::string &groupName) {
    for (const KRelationName &r : kRelations)
        if (groupName == r.pName)
            return r.nRelation;
    return RELATION_NONE;
}

int KFriendGroups::RelationOfGroup(int nGroup) const {
    const KGroup *g = Group(nGroup);
    return g ? RelationOfGroup(g->name) : RELATION_NONE;
}

bool KFriendGroups::AddBlackList(const char *pName, const char *pData, const char *pOwnName) {
    if (Empty(pName) || !pData)
        return false;
    const std::string name = BoundedName(pName);
    // Both sides are cut first, so an own name over 31 bytes is still recognised.
    if (pOwnName && name == BoundedName(pOwnName))
        return false;
    // The settings file keeps one name a line: a name with a line break could not come back.
    if (name.find_first_of("\r\n") != std::string::npos)
        return false;
    m_BlackList[name] = pData;
    AddFriendInfo(GROUP_BLACK_LIST, name.c_str(), pData);
    return true;
}

bool KFriendGroups::RemoveBlackList(const char *pName) {
    if (Empty(pName))
        return false;
    const std::string name = BoundedName(pName);
    // m_BlackList alone decides the result: a name found only in the group stays there and gives
    // false.
    if (!m_BlackList.erase(name))
        return false;
    DeleteFriend(GROUP_BLACK_LIST, name.c_str());
    return true;
}

bool KFriendGroups::IsInBlackName(const char *pName) const {
    return !Empty(pName) && m_BlackList.count(BoundedName(pName)) != 0;
}

bool KFriendGroups::IsMyFriend(const char *pName) const {
    return IsMember(GROUP_FRIENDS, pName);
}

void KFriendGroups::ClearStates() {
    for (int i = 0; i < m_nGroupCount; ++i)
        m_Groups[i].states.clear();
}

// The map is walked in byte order, so both parts come out sorted. A member without a state entry
// counts as offline: A, B and C with only B online give B, A, C and a count of 1. An unknown group
// gives an empty list and 0.
std::vector<std::string> KFriendGroups::OrderedMembers(int nGroup, int *pOnlineCount) const {
    std::vector<std::string> online, rest;
    if (const KGroup *g = Group(nGroup)) {
        for (const auto &m : g->members) {
            const auto s = g->states.find(m.first);
            (s != g->states.end() && s->second == STATE_ONLINE ? online : rest).push_back(m.first);
        }
    }
    // Counted before the insert below, after which this vector holds the offline names too.
    if (pOnlineCount)
        *pOnlineCount = static_cast<int>(online.size());
    online.insert(online.end(), rest.begin(), rest.end());
    return online;
}

int KFriendGroups::ParseCount(const char *pText) {
    if (Empty(pText))
        return 0;
    errno = 0;
    char *pEnd = nullptr;
    const long long n = std::strtoll(pText, &pEnd, 10);
    // Text after the digits is ignored: "12abc" gives 12, while "abc" leaves pEnd at the start and
    // gives 0.
    if (pEnd == pText || n <= 0)
        return 0;
    // strtoll returns its largest value on overflow, so even a huge number ends at the limit:
    // "5000" gives 1000.
    return n > BLACK_LIST_LOAD_MAX ? BLACK_LIST_LOAD_MAX : static_cast<int>(n);
}

// Adds to the present black list without clearing it. Names go through AddBlackList, so the own
// name is refused here too, and a name listed twice counts twice in the result.
int KFriendGroups::LoadPrivateSetting(const KIniFile *pFile, const char *pOwnName) {
    if (!pFile)
        return 0;
    char count[32] = {};
    pFile->GetString(kSection, "Count", "0", count, sizeof(count));
    const int nCount = ParseCount(count);
    int nLoaded = 0;
    for (int i = 0; i < nCount; ++i) {
        char key[16];
        t_snprintf(key, sizeof(key), "%d", i);
        char name[ROLE_NAME_MAX + 1] = {};
        if (!pFile->GetString(kSection, key, "", name, sizeof(name)) || !name[0])
            continue;
        nLoaded += AddBlackList(name, "", pOwnName);
    }
    return nLoaded;
}

void KFriendGroups::SavePrivateSetting(KIniFile *pFile) const {
    if (!pFile)
        return;
    // Without this, saving 3 names over 5 would leave the old keys 3 and 4 in the section. The
    // data texts are not written, so a load brings the names back with empty ones.
    pFile->EraseSection(kSection);
    int i = 0;
    for (const auto &entry : m_BlackList) {
        char key[16];
        t_snprintf(key, sizeof(key), "%d", i);
        // A name the file refuses leaves no gap for the load to stop at.
        if (pFile->WriteString(kSection, key, entry.first.c_str()))
            ++i;
    }
    // Written last, when i is the number of names the file took, under keys 0 to i - 1.
    pFile->WriteInteger(kSection, "Count", i);
}

std::vector<uint8_t> g_FriendGroupQueryMsg() {
    // Bytes 1 and 2 are the size, low byte first: 5, the 6 bytes of the message without the
    // leading one.
    return {C2S_EXTEND_FRIEND, 5, 0, FRIEND_SUB_QUERY_GROUPS, 0xFF, 1};
}

// Layout: message byte, 2 size bytes, sub-message byte, 4 relation bytes, length byte, n name
// bytes, closing zero. The size leaves out the first byte: a 3-byte name gives 13 bytes in all and
// a size of 12. BoundedName keeps n at 31 or less, so it fits the length byte.
std::vector<uint8_t> g_FriendEndRelationMsg(int nRelation, const char *pName) {
    const std::string name = KFriendGroups::BoundedName(pName);
    const size_t n = name.size();
    std::vector<uint8_t> msg;
    msg.reserve(n + 10);
    const uint16_t size = static_cast<uint16_t>(n + 9);
    const uint32_t relation = static_cast<uint32_t>(nRelation);
    msg.push_back(C2S_EXTEND_FRIEND);
    msg.push_back(static_cast<uint8_t>(size & 0xFF));
    msg.push_back(static_cast<uint8_t>(size >> 8));
    msg.push_back(FRIEND_SUB_END_RELATION);
    // Low byte first whatever the host's byte order: relation 4 goes out as 4, 0, 0, 0.
    for (int i = 0; i < 4; ++i)
        msg.push_back(static_cast<uint8_t>(relation >> (8 * i)));
    msg.push_back(static_cast<uint8_t>(n));
    msg.insert(msg.end(), name.begin(), name.end());
    msg.push_back(0);
    return msg;
}
