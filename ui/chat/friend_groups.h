#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/world/client_protocol.h"

class KIniFile;

// The friends panel's data: the relation groups as the server reports them and the player's own
// black list. Names are TCVN3, cut to ROLE_NAME_MAX bytes, compared byte for byte and kept in byte
// order. No engine: the panel shows it, tests and the fuzzer drive it directly.
class KFriendGroups {
public:
    enum { GROUP_FRIENDS = 0, GROUP_ENEMIES = 1, GROUP_BLACK_LIST = 2, GROUP_COUNT = 3, GROUP_MAX = 6 };
    enum { ROLE_NAME_MAX = 31, BLACK_LIST_LOAD_MAX = 1000, STATE_OFFLINE = 0, STATE_ONLINE = 1 };
    // Relation numbers on the wire.
    enum { RELATION_NONE = 0, RELATION_FRIEND = 1, RELATION_RELATIVE = 2, RELATION_SPOUSE = 3, RELATION_ENEMY = 4 };

    struct KGroup {
        std::string name;                           // TCVN3
        std::map<std::string, std::string> members; // role name -> data text (kept, not shown)
        std::map<std::string, uint8_t> states;      // role name -> state, STATE_ONLINE online
        int nNumber = 0;
    };

    KFriendGroups();

    int GroupCount() const { return m_nGroupCount; }
    const KGroup *Group(int nIndex) const;
    int FindUnitIndex(const char *pGroupName) const;
    int FindUnitIndexByRoleNameAtServerUnit(const char *pName) const;
    const char *QueryUnitNameByUnitIndex(int nIndex) const;
    bool IsMember(int nGroup, const char *pName) const;

    // False for a null or empty name, a null data text or an unknown group. *pAdded tells whether
    // the name was new (an existing member keeps its data).
    bool AddFriendInfo(int nGroup, const char *pName, const char *pData, bool *pAdded = nullptr);
    // Creates the state entry when missing. False for an unknown group or an empty name.
    bool FriendStatus(int nGroup, const char *pName, int nState);
    // True when the name was a member; its state entry stays.
    bool DeleteFriend(int nGroup, const char *pName);
    // The relation number of a group name, RELATION_NONE for a group without one.
    static int RelationOfGroup(const std::string &groupName);
    int RelationOfGroup(int nGroup) const;

    // Refuses a null or empty name, the own name, a name with a line break (the settings file
    // could not keep it) and a null data text.
    bool AddBlackList(const char *pName, const char *pData, const char *pOwnName);
    // True when the name was on the black list (it leaves "Sổ đen" too).
    bool RemoveBlackList(const char *pName);
    bool IsInBlackName(const char *pName) const;
    bool IsMyFriend(const char *pName) const;
    const std::map<std::string, std::string> &BlackList() const { return m_BlackList; }

    // The game start: every group's states emptied; members stay.
    void ClearStates();
    // Members of a group, online ones first, each part in name order.
    std::vector<std::string> OrderedMembers(int nGroup, int *pOnlineCount = nullptr) const;

    // Section "BlackList": a damaged "Count" reads as 0 (negative, not a number) or at most
    // BLACK_LIST_LOAD_MAX; missing and empty keys are skipped. The number of names taken.
    int LoadPrivateSetting(const KIniFile *pFile, const char *pOwnName);
    void SavePrivateSetting(KIniFile *pFile) const;
    static int ParseCount(const char *pText);

    static std::string BoundedName(const char *pName);

private:
    KGroup m_Groups[GROUP_MAX];
    int m_nGroupCount = 0;
    std::map<std::string, std::string> m_BlackList;
};

// Client messages of the extended friend message.
enum { FRIEND_SUB_QUERY_GROUPS = 3, FRIEND_SUB_END_RELATION = 8 };
// The query of the relation groups (6 bytes).
std::vector<uint8_t> g_FriendGroupQueryMsg();
// The end of a relation with a role name (at most ROLE_NAME_MAX bytes): n + 10 bytes.
std::vector<uint8_t> g_FriendEndRelationMsg(int nRelation, const char *pName);
