/*
 * Turns friend requests, answers and state changes into ready-made system message records. Each
 * public function cuts the name with KFriendGroups::BoundedName, picks a format text and lets Fill
 * write the whole record. The answer and status functions return false before touching *pMsg when
 * the code they get has no line.
 */
#include "ui/chat/friend_messages.h"

#include <cstring>

#include "base/code_page.h"
#include "base/sprintf.h"

namespace {

// Each of these formats must hold exactly one %s, since Fill passes the name as its single
// argument.
constexpr auto kRefused = g_MakeTcvn("%s từ chối yêu cầu kết bạn");
constexpr auto kAddFailed = g_MakeTcvn("Thêm %s vào danh sách bằng hữu thất bại");
constexpr auto kInvite = g_MakeTcvn("%s xin phép gia nhập bằng hữu");
constexpr auto kCutByMe = g_MakeTcvn("Bạn đã cắt quan hệ hảo hữu với %s!");
constexpr auto kCutFriend = g_MakeTcvn("%s đã cắt quan hệ hảo hữu với bạn!");
constexpr auto kCutRelative = g_MakeTcvn("%s đã cắt quan hệ thân nhân với bạn!");
constexpr auto kCutSpouse = g_MakeTcvn("%s đã hủy quan hệ phu thê với bạn!");
constexpr auto kCutOther = g_MakeTcvn("%s đã hủy quan hệ với bạn!");
constexpr auto kEnemyOnline = g_MakeTcvn("Cừu nhân %s lên mạng rồi!");
constexpr auto kFriendOnline = g_MakeTcvn("Hảo hữu %s lên mạng rồi!");
constexpr auto kEnemyOffline = g_MakeTcvn("Cừu nhân %s rời mạng rồi!");
constexpr auto kFriendOffline = g_MakeTcvn("Hảo hữu %s rời mạng rồi!");

// Clears the whole record first, so nothing from an earlier message remains in fields not set
// here. The name is an argument and never part of the format, so a percent sign in it is printed
// as it is.
void Fill(KSystemMessage *pMsg, const char *pFormat, const std::string &name, uint8_t eType, uint8_t byKind,
          uint8_t byPriority, uint8_t byParamSize) {
    std::memset(pMsg, 0, sizeof(*pMsg));
    t_snprintf(pMsg->szMessage, sizeof(pMsg->szMessage), pFormat, name.c_str());
    pMsg->eType = eType;
    pMsg->byConfirmType = byKind;
    pMsg->byPriority = byPriority;
    pMsg->byParamSize = byParamSize;
}

} // namespace

void g_FriendInviteMessage(const char *pName, KSystemMessage *pMsg, KUiPlayerItem *pItem) {
    const std::string name = KFriendGroups::BoundedName(pName);
    // The parameter size tells that *pItem belongs to this message; the other lines in this code
    // pass 0.
    Fill(pMsg, kInvite.c_str(), name, FRIEND_MSG_TYPE, FRIEND_MSG_KIND_REQUEST, FRIEND_MSG_PRIORITY_REQUEST,
         sizeof(KUiPlayerItem));
    std::memset(pItem, 0, sizeof(*pItem));
    t_snprintf(pItem->Name, sizeof(pItem->Name), "%s", name.c_str());
    pItem->uId = 0;
    // The request brings a name and nothing else, so the id is 0 and the index is -1, which no
    // array position can equal.
    pItem->nIndex = -1;
}

bool g_FriendAnswerMessage(const char *pName, int nResult, KSystemMessage *pMsg) {
    const std::string name = KFriendGroups::BoundedName(pName);
    switch (nResult) {
    case FRIEND_RESULT_REFUSED:
        Fill(pMsg, kRefused.c_str(), name, FRIEND_MSG_TYPE, FRIEND_MSG_KIND_REFUSED, FRIEND_MSG_PRIORITY_REFUSED, 0);
        return true;
    case FRIEND_RESULT_FAILED:
        Fill(pMsg, kAddFailed.c_str(), name, FRIEND_MSG_TYPE_NONE, FRIEND_MSG_KIND_NONE, FRIEND_MSG_PRIORITY_NONE, 0);
        return true;
    // FRIEND_RESULT_ADDED lands here as well, so a successful request posts no line.
    default:
        return false;
    }
}

bool g_FriendStatusMessage(const KFriendGroups &groups, int nGroup, const char *pName, int nState,
                           KSystemMessage *pMsg) {
    const char *pFormat = nullptr;
    // Only the enemies group gets the enemy wording; other groups, the black list included, use
    // the friend wording when a member comes or goes.
    const bool bEnemy = nGroup == KFriendGroups::GROUP_ENEMIES;
    switch (nState) {
    case FRIEND_STATE_CUT_BY_ME:
        pFormat = kCutByMe.c_str();
        break;
    case FRIEND_STATE_CUT_BY_OTHER:
        // The relation is found through the group's name. The enemies and the black list have no
        // case of their own and take the general text, as does an unknown group index.
        switch (groups.RelationOfGroup(nGroup)) {
        case KFriendGroups::RELATION_FRIEND:
            pFormat = kCutFriend.c_str();
            break;
        case KFriendGroups::RELATION_RELATIVE:
            pFormat = kCutRelative.c_str();
            break;
        case KFriendGroups::RELATION_SPOUSE:
            pFormat = kCutSpouse.c_str();
            break;
        default:
            pFormat = kCutOther.c_str();
            break;
        }
        break;
    case KFriendGroups::STATE_ONLINE:
        pFormat = bEnemy ? kEnemyOnline.c_str() : kFriendOnline.c_str();
        break;
    case KFriendGroups::STATE_OFFLINE:
        pFormat = bEnemy ? kEnemyOffline.c_str() : kFriendOffline.c_str();
        break;
    default:
        return false;
    }
    // Built apart from *pMsg because the black list prefix below formats this text into
    // pMsg->szMessage; reading and writing the same buffer in one call would overlap.
    KSystemMessage line;
    Fill(&line, pFormat, KFriendGroups::BoundedName(pName), FRIEND_MSG_TYPE, FRIEND_MSG_KIND_NONE,
         FRIEND_MSG_PRIORITY_NONE, 0);
    *pMsg = line;
    const char *pGroupName = groups.QueryUnitNameByUnitIndex(nGroup);
    // A black list member's line starts with the group name in brackets, as in "[Sổ đen]Hảo hữu
    // ...". The other record fields stay as copied from line.
    if (nGroup == KFriendGroups::GROUP_BLACK_LIST && pGroupName && pGroupName[0])
        t_snprintf(pMsg->szMessage, sizeof(pMsg->szMessage), "[%s]%s", pGroupName, line.szMessage);
    return true;
}
