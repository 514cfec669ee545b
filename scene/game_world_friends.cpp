// The main scene's friend entries: the server's relation news reach the friends panel here and
// become system lines.
#include <string>

#include "scene/game_world.h"
#include "ui/chat/chat_centre.h"
#include "ui/chat/friend_messages.h"

namespace {

bool Empty(const char *p) {
    return !p || !p[0];
}

// Out of every group but nKeep, without telling the server.
void LeaveOtherGroups(KuiChatCentre *pCentre, int nKeep, const char *pName) {
    // A nKeep of -1 equals no index, so the name leaves all the groups; AddFriend uses it that
    // way.
    for (int g = 0; g < pCentre->groups().GroupCount(); ++g)
        if (g != nKeep)
            pCentre->DeleteFriend(g, pName, false);
}

} // namespace

// Shows the invitation as a system message that carries a player item filled in for the inviter.
// Without a chat centre the invitation is dropped.
void GameWorld::FriendInvite(const char *pName) {
    auto *pCentre = dynamic_cast<KuiChatCentre *>(childByTag(GW_TAG_CHAT_CENTRE));
    if (Empty(pName) || !pCentre)
        return;
    KSystemMessage msg;
    KUiPlayerItem item;
    g_FriendInviteMessage(pName, &msg, &item);
    AMessageArrival(&msg, &item);
}

// An accepted answer moves the name: off the black list, out of the groups, then into the friends
// group as online. Another result becomes a system line if g_FriendAnswerMessage has a text for
// it.
void GameWorld::AddFriend(const char *pName, int nResult) {
    auto *pCentre = dynamic_cast<KuiChatCentre *>(childByTag(GW_TAG_CHAT_CENTRE));
    if (Empty(pName) || !pCentre)
        return;
    if (nResult == FRIEND_RESULT_ADDED) {
        // The bounded name is used for the removals and for the new entry, so they agree on one
        // spelling even when a long name is cut.
        const std::string name = KFriendGroups::BoundedName(pName);
        pCentre->RemoveBlackList(name.c_str());
        LeaveOtherGroups(pCentre, -1, name.c_str());
        pCentre->AddFriendInfo(KFriendGroups::GROUP_FRIENDS, name.c_str(), "");
        pCentre->FriendStatus(KFriendGroups::GROUP_FRIENDS, name.c_str(), KFriendGroups::STATE_ONLINE);
        return;
    }
    KSystemMessage msg;
    if (g_FriendAnswerMessage(pName, nResult, &msg))
        AMessageArrival(&msg, nullptr);
}

// Entries are filed one at a time by FriendInfo, which leaves nothing to do at the end of the
// list.
void GameWorld::FinishFriendList() {}

// Files one entry of the server's list. An empty group name means the friends group; a group name
// that is not found drops the entry.
void GameWorld::FriendInfo(const char *pName, const char *pGroup, const char *pGroupData, int nState, unsigned int) {
    auto *pCentre = dynamic_cast<KuiChatCentre *>(childByTag(GW_TAG_CHAT_CENTRE));
    if (Empty(pName) || !pCentre)
        return;
    const int nGroup = Empty(pGroup) ? KFriendGroups::GROUP_FRIENDS : pCentre->FindUnitIndex(pGroup);
    if (nGroup < 0)
        return;
    // Leaving the other groups first keeps a name in one group at a time, also when the server
    // sends it again under a new group.
    LeaveOtherGroups(pCentre, nGroup, pName);
    pCentre->AddFriendInfo(nGroup, pName, pGroupData ? pGroupData : "");
    pCentre->FriendStatus(nGroup, pName, nState);
}

// Unlike FriendInfo there is no default group here: the entry is dropped if the group is not
// found. The person is shown as online straight away.
void GameWorld::AddPeople(const char *pGroup, const char *pName, int) {
    auto *pCentre = dynamic_cast<KuiChatCentre *>(childByTag(GW_TAG_CHAT_CENTRE));
    if (Empty(pName) || !pCentre)
        return;
    const int nGroup = pCentre->FindUnitIndex(pGroup);
    if (nGroup < 0)
        return;
    LeaveOtherGroups(pCentre, nGroup, pName);
    pCentre->AddFriendInfo(nGroup, pName, "");
    pCentre->FriendStatus(nGroup, pName, KFriendGroups::STATE_ONLINE);
}

void GameWorld::RemovePeople(const char *pName) {
    auto *pCentre = dynamic_cast<KuiChatCentre *>(childByTag(GW_TAG_CHAT_CENTRE));
    if (Empty(pName) || !pCentre)
        return;
    // The group is found from the name. The false below keeps the deletion local, as the news came
    // from the server.
    const int nGroup = pCentre->FindUnitIndexByRoleNameAtServerUnit(pName);
    if (nGroup >= 0)
        pCentre->DeleteFriend(nGroup, pName, false);
}

void GameWorld::RemoveBlackList(const char *pName) {
    auto *pCentre = dynamic_cast<KuiChatCentre *>(childByTag(GW_TAG_CHAT_CENTRE));
    if (Empty(pName) || !pCentre)
        return;
    pCentre->RemoveBlackList(pName);
}

void GameWorld::FriendStatus(const char *pName, int nState) {
    auto *pCentre = dynamic_cast<KuiChatCentre *>(childByTag(GW_TAG_CHAT_CENTRE));
    if (Empty(pName) || !pCentre)
        return;
    // The group is looked up before a possible deletion, so the message at the end can still name
    // the group of someone who was just removed.
    const int g = pCentre->FindUnitIndexByRoleNameAtServerUnit(pName);
    if (g < 0)
        return;
    // Both cut states end the friendship, so the entry goes away; other states just update it.
    if (nState == FRIEND_STATE_CUT_BY_ME || nState == FRIEND_STATE_CUT_BY_OTHER)
        pCentre->DeleteFriend(g, pName, false);
    else
        pCentre->FriendStatus(g, pName, nState);
    KSystemMessage msg;
    if (g_FriendStatusMessage(pCentre->groups(), g, pName, nState, &msg))
        AMessageArrival(&msg, nullptr);
}
