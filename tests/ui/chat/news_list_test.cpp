/*
 * Drives the news message queue with made-up arrival times and checks which text it shows next,
 * when a message ends and how its text scrolls. A message comes with a time record whose seconds
 * field means a number of showings for one type and a life in seconds for another. PickAMessage
 * chooses the current message and drops spent ones, and Rotate finishes one showing. The clock is
 * a plain millisecond argument, so no test has to wait, and scrolling is tested on its own from
 * ResetScroll.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/player/script_action.h"
#include "ui/chat/news_list.h"

namespace {

// The record starts zeroed and the texts used here are shorter than the field, so strncpy leaves
// them terminated.
KNewsMessage News(int nType, const char *pText) {
    KNewsMessage m{};
    m.nType = nType;
    std::strncpy(m.sMsg, pText, sizeof(m.sMsg));
    m.nMsgLen = static_cast<int>(std::strlen(pText));
    return m;
}

// Sets a length that need not match the text, for the tests of refused lengths.
KNewsMessage News(int nType, const char *pText, int nLen) {
    KNewsMessage m = News(nType, pText);
    m.nMsgLen = nLen;
    return m;
}

_SYSTEMTIME Time(uint16_t wSecond) {
    _SYSTEMTIME t{};
    t.wSecond = wSecond;
    t.wMilliseconds = 0xBEEF; // never read
    return t;
}

// The texts shown by picking and finishing one message after another until none is left.
std::vector<std::string> ShowAll(KNewsMessageList &list, uint32_t uNow, int nMax = 20) {
    std::vector<std::string> shown;
    // The limit ends the loop if a list never runs empty, so a message that is not used up gives a
    // wrong result instead of a hang.
    while (nMax-- > 0 && list.PickAMessage(uNow)) {
        shown.push_back(list.current()->sMsg);
        list.Rotate();
    }
    return shown;
}

TEST(NewsMessageList, CountedMessagesShowTheirCountInterleaved) {
    KNewsMessageList list;
    const _SYSTEMTIME twice = Time(2), thrice = Time(3);
    const KNewsMessage a = News(NEWS_MESSAGE_COUNT, "a"), b = News(NEWS_MESSAGE_COUNT, "b");
    list.MessageArrival(&b, &thrice, 0);
    list.MessageArrival(&a, &twice, 0);
    // The later arrival "a" leads. With two showings against three they alternate as a, b, a, b,
    // and the last "b" runs alone.
    EXPECT_EQ(ShowAll(list, 0), (std::vector<std::string>{"a", "b", "a", "b", "b"}));
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.current(), nullptr);
}

TEST(NewsMessageList, ACountOfZeroIsDroppedUnseen) {
    KNewsMessageList list;
    const _SYSTEMTIME never = Time(0);
    const KNewsMessage a = News(NEWS_MESSAGE_COUNT, "a");
    list.MessageArrival(&a, &never, 0);
    // The arrival still queues the message. It is the pick that finds no showings left and removes
    // it.
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.PickAMessage(0), nullptr);
    EXPECT_EQ(list.count(), 0);
}

TEST(NewsMessageList, ATimedMessageLivesItsTime) {
    struct Row {
        bool withTime;
        uint16_t wSecond;
        uint32_t uLife;
    } rows[] = {{true, 0, 3000}, {false, 5, 3000}, {true, 5, 5000}, {true, 65535, 65535000u}};
    for (const Row &r : rows) {
        KNewsMessageList list;
        const _SYSTEMTIME t = Time(r.wSecond);
        const KNewsMessage m = News(NEWS_MESSAGE_TIME, "timed");
        // The start is 4096 ms before the 32-bit wrap, so the lives of 5000 and 65535000 ms end
        // after it and those of 3000 ms just before it.
        const uint32_t uArrival = 0xFFFFF000u; // the life crosses the clock's wrap
        list.MessageArrival(&m, r.withTime ? &t : nullptr, uArrival);
        // The last millisecond of the life still shows the message, and the next one removes it.
        // Rotate in between does not use up a timed message.
        ASSERT_NE(list.PickAMessage(uArrival + r.uLife - 1), nullptr) << r.wSecond;
        list.Rotate();
        EXPECT_EQ(list.PickAMessage(uArrival + r.uLife), nullptr) << r.wSecond;
        EXPECT_EQ(list.count(), 0);
    }
}

TEST(NewsMessageList, OnlyShowableMessagesAreQueued) {
    const _SYSTEMTIME t = Time(1);
    KNewsMessage longest = News(NEWS_MESSAGE_COUNT, "");
    // Every byte is filled, the last one too, so the field carries no terminator and the queue has
    // to place its own after nMsgLen bytes.
    std::memset(longest.sMsg, 'q', sizeof(longest.sMsg));
    longest.nMsgLen = 512;
    struct Row {
        KNewsMessage msg;
        bool withTime;
        long count;
    } rows[] = {
        {News(NEWS_MESSAGE_COUNT, "a"), false, 0},
        {News(NEWS_MESSAGE_DATE, "a"), true, 0},
        {News(7, "a"), true, 0},
        {News(NEWS_MESSAGE_COUNT, "a", 0), true, 0},
        {News(NEWS_MESSAGE_COUNT, "a", 513), true, 0},
        {News(NEWS_MESSAGE_COUNT, "a", -1 - std::numeric_limits<int>::max()), true, 0},
        {News(NEWS_MESSAGE_COUNT, "a"), true, 1},
        {longest, true, 1},
    };
    // A length from 1 to 512 is accepted. The rows try 0, 513 and the smallest int as well as a
    // missing time and types that are not shown.
    for (const Row &r : rows) {
        KNewsMessageList list;
        list.MessageArrival(&r.msg, r.withTime ? &t : nullptr, 0);
        EXPECT_EQ(list.count(), r.count) << r.msg.nType << " " << r.msg.nMsgLen;
    }
    KNewsMessageList list;
    list.MessageArrival(nullptr, &t, 0);
    EXPECT_EQ(list.count(), 0);
    list.MessageArrival(&longest, &t, 0);
    ASSERT_NE(list.PickAMessage(0), nullptr);
    EXPECT_EQ(std::strlen(list.current()->sMsg), 512u);
    EXPECT_EQ(list.current()->sMsg[512], 0);
}

TEST(NewsMessageList, TheNewestComesFirst) {
    KNewsMessageList list;
    const _SYSTEMTIME once = Time(1);
    const KNewsMessage a = News(NEWS_MESSAGE_COUNT, "old"), b = News(NEWS_MESSAGE_COUNT, "new");
    list.MessageArrival(&a, &once, 0);
    list.MessageArrival(&b, &once, 0);
    EXPECT_EQ(ShowAll(list, 0), (std::vector<std::string>{"new", "old"}));
}

TEST(NewsMessageList, ScrollMovesWholeUnitsAndCarriesTheFraction) {
    KNewsMessageList list;
    list.ResetScroll(100, 20);
    EXPECT_EQ(list.end(), -20);
    // The expected values fit 15 units a second with a frame capped at 0.25 s: 0.5 s counts as
    // 0.25, which is 3.75 units, so the text moves 3 and 0.75 is carried.
    EXPECT_FALSE(list.ScrollMsg(0.5f));
    EXPECT_EQ(list.textX(), 97);
    EXPECT_EQ(list.remaining(), 97);
    EXPECT_FLOAT_EQ(list.fraction(), 0.75f);

    list.ResetScroll(100, 20);
    // The reset has also cleared the carried 0.75. Now 0.1 s is 1.5 units, so the text moves 1 and
    // keeps 0.5, and the next 1.5 makes a whole 2.
    EXPECT_FALSE(list.ScrollMsg(0.1f));
    EXPECT_EQ(list.textX(), 99);
    EXPECT_FLOAT_EQ(list.fraction(), 0.5f);
    EXPECT_FALSE(list.ScrollMsg(0.1f));
    EXPECT_EQ(list.textX(), 97);
    EXPECT_NEAR(list.fraction(), 0.0f, 1e-6);

    // No time, a negative, a NaN or an endless frame: no step, or the largest one.
    const struct {
        float dt;
        int x;
    } steps[] = {{0.0f, 100},
                 {-1.0f, 100},
                 {std::numeric_limits<float>::quiet_NaN(), 100},
                 {std::numeric_limits<float>::infinity(), 97},
                 {1e30f, 97},
                 {0.25f, 97}};
    for (const auto &s : steps) {
        list.ResetScroll(100, 20);
        EXPECT_FALSE(list.ScrollMsg(s.dt));
        EXPECT_EQ(list.textX(), s.x) << s.dt;
        EXPECT_TRUE(std::isfinite(list.fraction()));
    }

    // Done once the text has left the strip on the left.
    list.ResetScroll(10, 5);
    int nSteps = 0;
    while (!list.ScrollMsg(1.0f))
        ++nSteps;
    EXPECT_LT(list.remaining(), -5);
    // From 10 the text goes to 7, 3, -1, -5 and -8. At -5 it is level with the end but not past
    // it, so four calls return false and the fifth returns true.
    EXPECT_EQ(nSteps, 4); // 3, 4, 4, 4, then 3 units: past the end at the fifth
}

} // namespace
