/*
 * Calls the routing, text-copy and queueing functions directly on hand-built records, with no
 * scene or panel involved. The routing test checks one table of type, kind and parameter
 * combinations, while the queue tests push messages one after another and then read the list from
 * head to tail. Queued nodes are heap objects left in the caller's list, so each queue test ends
 * by emptying it. The expected lengths and counts are written as plain numbers, so a change to the
 * record size or the queue limit shows up here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scene/system_message_node.h"
#include "scene/system_message_route.h"
#include "ui/character/information.h"

namespace {

// Starts from a zeroed record and copies at most one byte less than the array, so the text is
// always terminated; tests that need an unterminated one overwrite it afterwards. The fixed
// default priority lets two messages differ only in what a test sets.
KSystemMessage Msg(int nType, int nKind, const char *pText = "x", int nParamSize = 0, int nPriority = 3) {
    KSystemMessage m{};
    std::strncpy(m.szMessage, pText, sizeof(m.szMessage) - 1);
    m.eType = static_cast<uint8_t>(nType);
    m.byConfirmType = static_cast<uint8_t>(nKind);
    m.byPriority = static_cast<uint8_t>(nPriority);
    m.byParamSize = static_cast<uint8_t>(nParamSize);
    return m;
}

KUiPlayerItem Player(const char *pName, uint32_t uId = 7) {
    KUiPlayerItem p{};
    std::strncpy(p.Name, pName, sizeof(p.Name) - 1);
    p.uId = uId;
    return p;
}

// Each node is unlinked before it is deleted, so the list never points at freed memory.
void Clear(KList &list) {
    while (KNode *p = list.RemoveHead())
        delete p;
}

// Head to tail means oldest first. The cast holds only for lists filled by g_QueueSystemMessage,
// and building the string relies on the queued text being terminated.
std::vector<std::string> Texts(KList &list) {
    std::vector<std::string> v;
    for (KNode *p = list.GetHead(); p; p = p->GetNext())
        v.push_back(static_cast<KSystemMessageNode *>(p)->m_Message.szMessage);
    return v;
}

TEST(SystemMessageRoute, TypeAndKindChooseTheWay) {
    const KUiPlayerItem who = Player("Lan");
    struct Row {
        int type, kind, paramSize;
        // Separate from paramSize so that a row can claim a parameter and pass none, which is the
        // Reject case.
        bool withParam;
        SystemMessageRoute route;
    } rows[] = {
        {SMT_PLAYER, SMCT_DEATH, 0, false, SystemMessageRoute::Popup},
        {SMT_PLAYER, SMCT_SERVER_NOTICE, 0, false, SystemMessageRoute::Popup},
        {SMT_PLAYER, SMCT_LEVEL_UP, 0, false, SystemMessageRoute::Line},
        {SMT_NONE_5, 0, 0, false, SystemMessageRoute::Drop},
        {SMT_DROPPED_FROM, 0, 0, false, SystemMessageRoute::Drop},
        {9, 1, 0, false, SystemMessageRoute::Drop},
        {255, 13, 0, false, SystemMessageRoute::Drop},
        {SMT_NORMAL, SMCT_TRADE_INVITE, 48, true, SystemMessageRoute::QueueLine},
        {SMT_SYSTEM, SMCT_GAME_INVITE, 48, true, SystemMessageRoute::QueueLine},
        {SMT_NORMAL, SMCT_TEAM_INVITE, 0, false, SystemMessageRoute::Line},
        {SMT_TEAM, SMCT_TEAM_INVITE, 48, true, SystemMessageRoute::QueueLine},
        {SMT_TEAM, SMCT_TEAM_APPLY, 48, true, SystemMessageRoute::QueueLine},
        {SMT_TEAM, 10, 0, false, SystemMessageRoute::Line},
        {SMT_FRIEND, SMCT_FRIEND_REQUEST, 48, true, SystemMessageRoute::QueueLine},
        {SMT_FRIEND, 1, 0, false, SystemMessageRoute::Line},
        {SMT_TONG, SMCT_TONG_APPLY, 48, true, SystemMessageRoute::QueueLine},
        {SMT_TONG, 16, 0, false, SystemMessageRoute::Line},
        // A parameter size without a parameter is refused, whatever the type.
        {SMT_TEAM, SMCT_TEAM_INVITE, 48, false, SystemMessageRoute::Reject},
        {SMT_PLAYER, SMCT_DEATH, 1, false, SystemMessageRoute::Reject},
    };
    // The kind is printed with the type because the same type leads to different routes:
    // SMT_PLAYER gives a popup for a death but a line for a level-up.
    for (const Row &r : rows) {
        const KSystemMessage m = Msg(r.type, r.kind, "t", r.paramSize);
        EXPECT_EQ(g_RouteSystemMessage(&m, r.withParam ? &who : nullptr), r.route) << r.type << "," << r.kind;
    }
    // A null message is refused even when a parameter comes with it.
    EXPECT_EQ(g_RouteSystemMessage(nullptr, &who), SystemMessageRoute::Reject);
    EXPECT_EQ(g_SystemMessagePopupKind(Msg(SMT_PLAYER, SMCT_DEATH)), INFORMATION_KIND_REVIVE_HOME);
    EXPECT_EQ(g_SystemMessagePopupKind(Msg(SMT_PLAYER, SMCT_SERVER_NOTICE)), INFORMATION_KIND_NOTICE);
}

TEST(SystemMessageRoute, TextCopyStopsAtTheRecord) {
    KSystemMessage m{};
    std::memset(m.szMessage, 'a', sizeof(m.szMessage)); // no terminator at all
    // Non-zero, so a copy that ran on into this field would not find a terminator there.
    m.eType = 0x7F;
    char out[300];
    // The filler proves that the zero at out[259] was written by the call and was not there
    // before.
    std::memset(out, 'z', sizeof(out));
    // The result counts the characters without the terminator. The output has room for 300, so the
    // limit of 259 comes from the record's own text array.
    EXPECT_EQ(g_CopySystemMessageText(m, out, sizeof(out)), 259u);
    EXPECT_EQ(out[259], 0);
    char small[8];
    // Here the output is the limit: 8 bytes hold 7 characters and the terminator.
    EXPECT_EQ(g_CopySystemMessageText(m, small, sizeof(small)), 7u);
    EXPECT_EQ(std::string(small), "aaaaaaa");
    EXPECT_EQ(g_CopySystemMessageText(m, nullptr, 0), 0u);
}

TEST(SystemMessageQueue, EqualRequestsLeaveTheNewerAtTheTail) {
    KList list;
    KUiPlayerItem lan = Player("Lan", 1), hoa = Player("Hoa", 2);
    const KSystemMessage fromLan = Msg(SMT_NORMAL, SMCT_TRADE_INVITE, "Lan invites", 48);
    const KSystemMessage fromHoa = Msg(SMT_NORMAL, SMCT_TRADE_INVITE, "Hoa invites", 48);
    ASSERT_TRUE(g_QueueSystemMessage(list, &fromLan, &lan));
    ASSERT_TRUE(g_QueueSystemMessage(list, &fromHoa, &hoa));
    // Only the id changes, from 1 to 11. The repeat still replaces the queued invitation, so the
    // id does not make a request different, and the node that stays must carry the new id.
    lan.uId = 11;
    ASSERT_TRUE(g_QueueSystemMessage(list, &fromLan, &lan));
    // Lan was queued first, yet now stands last: the old node went and the new one was appended,
    // not updated in place.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"Hoa invites", "Lan invites"}));
    auto *pTail = static_cast<KSystemMessageNode *>(list.GetTail());
    EXPECT_EQ(pTail->m_Sender.uId, 11u);
    EXPECT_STREQ(pTail->m_Sender.Name, "Lan");

    // Another priority, kind, or a larger parameter than the queued one's keeps both.
    const KSystemMessage otherPriority = Msg(SMT_NORMAL, SMCT_TRADE_INVITE, "Lan invites", 48, 2);
    ASSERT_TRUE(g_QueueSystemMessage(list, &otherPriority, &lan));
    const KSystemMessage noParam = Msg(SMT_NORMAL, SMCT_TRADE_INVITE, "Hoa invites", 0);
    ASSERT_TRUE(g_QueueSystemMessage(list, &noParam, nullptr)); // smaller: the old one goes
    // Before the last call the queue held Hoa, Lan and Lan with priority 2. The message without a
    // parameter removed Hoa's old node and added its own, so the count stays at 3.
    EXPECT_EQ(list.GetNodeCount(), 3);
    auto *pLast = static_cast<KSystemMessageNode *>(list.GetTail());
    // With no parameter the node's sender is blank; nothing of the replaced node's sender is
    // carried over.
    EXPECT_EQ(pLast->m_Sender.Name[0], 0);
    EXPECT_EQ(pLast->m_Sender.uId, 0u);

    // A bad call leaves the queue as it is.
    const KSystemMessage orphan = Msg(SMT_TEAM, SMCT_TEAM_INVITE, "t", 48);
    // The record announces 48 parameter bytes but none are passed, the same mismatch that routing
    // rejects.
    EXPECT_FALSE(g_QueueSystemMessage(list, &orphan, nullptr));
    EXPECT_FALSE(g_QueueSystemMessage(list, nullptr, &lan));
    EXPECT_EQ(list.GetNodeCount(), 3);
    Clear(list);
}

TEST(SystemMessageQueue, KeepsTheNewestThirtyTwo) {
    KList list;
    for (int i = 0; i < 40; ++i) {
        // The texts must differ, or a later request would replace an earlier one and the queue
        // would never fill.
        const std::string text = "request " + std::to_string(i);
        const KSystemMessage m = Msg(SMT_TEAM, SMCT_TEAM_APPLY, text.c_str(), 48);
        KUiPlayerItem who = Player(text.c_str(), static_cast<uint32_t>(i));
        ASSERT_TRUE(g_QueueSystemMessage(list, &m, &who));
        // Checked after each call, so the queue may not exceed its limit even for a while.
        ASSERT_LE(list.GetNodeCount(), SYSTEM_MESSAGE_QUEUE_MAX);
    }
    const std::vector<std::string> texts = Texts(list);
    ASSERT_EQ(texts.size(), 32u);
    // 40 requests less the 32 kept leaves 8 dropped from the head, numbers 0 to 7.
    EXPECT_EQ(texts.front(), "request 8");
    EXPECT_EQ(texts.back(), "request 39");
    Clear(list);
}

TEST(SystemMessageQueue, AnUnterminatedTextIsQueuedTerminated) {
    KList list;
    KSystemMessage m = Msg(SMT_FRIEND, SMCT_FRIEND_REQUEST, "", 48);
    // Overwrites the whole array, including the terminator that Msg left.
    std::memset(m.szMessage, 'b', sizeof(m.szMessage));
    KUiPlayerItem who = Player("Lan");
    ASSERT_TRUE(g_QueueSystemMessage(list, &m, &who));
    ASSERT_TRUE(g_QueueSystemMessage(list, &m, &who)); // the same 259 bytes: one node
    ASSERT_EQ(list.GetNodeCount(), 1);
    const auto *p = static_cast<KSystemMessageNode *>(list.GetHead());
    EXPECT_EQ(std::strlen(p->m_Message.szMessage), 259u);
    Clear(list);
}

} // namespace
