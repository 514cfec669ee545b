#pragma once

#include "core/world/client_callback.h"
#include "core/world/ui_records.h"
#include "ui/chat/friend_groups.h"

// The system lines of the friend news (TCVN3): what the main scene posts to its notices.
enum { FRIEND_MSG_TYPE_NONE = 0, FRIEND_MSG_TYPE = 4 };
enum { FRIEND_MSG_KIND_NONE = 0, FRIEND_MSG_KIND_REFUSED = 1, FRIEND_MSG_KIND_REQUEST = 12 };
enum { FRIEND_MSG_PRIORITY_NONE = 0, FRIEND_MSG_PRIORITY_REFUSED = 1, FRIEND_MSG_PRIORITY_REQUEST = 3 };
enum { FRIEND_RESULT_FAILED = 0, FRIEND_RESULT_ADDED = 1, FRIEND_RESULT_REFUSED = 2 };
enum { FRIEND_STATE_CUT_BY_ME = 4, FRIEND_STATE_CUT_BY_OTHER = 5 };

// A request from another player: the line and its answerable parameter.
void g_FriendInviteMessage(const char *pName, KSystemMessage *pMsg, KUiPlayerItem *pItem);
// The line of an answer to the player's request; false for a result that posts nothing.
bool g_FriendAnswerMessage(const char *pName, int nResult, KSystemMessage *pMsg);
// The line of a state of a member of group nGroup; false for a state that posts nothing.
// The relation-ended text follows the group's relation.
bool g_FriendStatusMessage(const KFriendGroups &groups, int nGroup, const char *pName, int nState,
                           KSystemMessage *pMsg);
