/*
 * Builds named inputs out of fuzz steps, compares each with its corpus file byte for byte and runs
 * it, both whole and cut short. Records go into an input as raw struct bytes, so a change to a
 * record's layout or to the step format makes the files differ. The helpers zero each record
 * before filling it, which keeps unused text bytes the same from run to run. In write mode a file
 * is written first and then passes through the same comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"
#include "system_message_fuzz.h"

// The system-message fuzz seeds under corpus/ are made here, one for each routing, queue and
// news case; this test keeps them in step (WRITE_FUZZ_SEEDS=1 rewrites them) and runs them.
namespace {

using notice_fuzz::Bytes;

// Copies by the string's own length, capped one byte short of the array so that a terminator
// remains.
KSystemMessage Msg(int nType, int nKind, const std::string &text, int nParamSize = 0) {
    KSystemMessage m{};
    std::memcpy(m.szMessage, text.data(), std::min(text.size(), sizeof(m.szMessage) - 1));
    m.eType = static_cast<uint8_t>(nType);
    m.byConfirmType = static_cast<uint8_t>(nKind);
    m.byPriority = 3;
    m.byParamSize = static_cast<uint8_t>(nParamSize);
    return m;
}

KUiPlayerItem Player(const char *pName) {
    KUiPlayerItem p{};
    std::strncpy(p.Name, pName, sizeof(p.Name) - 1);
    return p;
}

// A negative nLen means the text's real length. An explicit one can contradict the text, which the
// refused-length cases need.
KNewsMessage NewsMsg(int nType, const char *pText, int nLen = -1) {
    KNewsMessage m{};
    m.nType = nType;
    std::strncpy(m.sMsg, pText, sizeof(m.sMsg));
    m.nMsgLen = nLen >= 0 ? nLen : static_cast<int>(std::strlen(pText));
    return m;
}

_SYSTEMTIME Time(uint16_t wSecond) {
    _SYSTEMTIME t{};
    t.wSecond = wSecond;
    return t;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &b : parts)
        out.insert(out.end(), b.begin(), b.end());
    return out;
}

std::vector<std::pair<std::string, Bytes>> Seeds() {
    using namespace notice_fuzz;
    const KUiPlayerItem lan = Player("Lan"), hoa = Player("Hoa");
    std::vector<std::pair<std::string, Bytes>> out;
    out.push_back({"death", System(Msg(SMT_PLAYER, SMCT_DEATH, "You died"), nullptr)});
    out.push_back({"server_notice", System(Msg(SMT_PLAYER, SMCT_SERVER_NOTICE, "Notice"), nullptr)});
    out.push_back({"level_up", System(Msg(SMT_PLAYER, SMCT_LEVEL_UP, "Level 10"), nullptr)});
    out.push_back({"dropped", Join({System(Msg(SMT_NONE_5, 0, "a"), nullptr),
                                    System(Msg(SMT_DROPPED_FROM, 0, "b"), nullptr), System(Msg(9, 1, "c"), nullptr)})});
    out.push_back({"trade_invite", System(Msg(SMT_NORMAL, SMCT_TRADE_INVITE, "Lan invites", 48), &lan)});
    // The record claims 48 parameter bytes while the flag byte after it is 0, so Run passes a null
    // parameter.
    out.push_back({"team_no_param", System(Msg(SMT_TEAM, SMCT_TEAM_INVITE, "t", 48), nullptr)});
    out.push_back({"colour_line", System(Msg(SMT_SYSTEM, 0, std::string("a\x02\xFF\x10\x10red\x03\nb")), nullptr)});
    KSystemMessage full = Msg(SMT_SYSTEM, 0, "");
    // Done after Msg, which would have left a terminator.
    std::memset(full.szMessage, 'a', sizeof(full.szMessage));
    out.push_back({"unterminated", System(full, nullptr)});
    const KSystemMessage invite = Msg(SMT_NORMAL, SMCT_TRADE_INVITE, "Lan invites", 48);
    out.push_back({"same_invite_twice", Join({System(invite, &lan), System(invite, &lan)})});
    out.push_back({"two_players",
                   Join({System(invite, &lan), System(Msg(SMT_NORMAL, SMCT_TRADE_INVITE, "Hoa invites", 48), &hoa)})});
    // Each step is 314 bytes: the tag, 264 of message, the flag and 48 of parameter. The sender is
    // the same throughout, so only the texts P0 to P39 tell the requests apart and let them pass
    // the queue limit.
    Bytes forty;
    for (int i = 0; i < 40; ++i) {
        const Bytes b = System(Msg(SMT_TEAM, SMCT_TEAM_APPLY, "P" + std::to_string(i), 48), &lan);
        forty.insert(forty.end(), b.begin(), b.end());
    }
    out.push_back({"forty_requests", forty});
    const _SYSTEMTIME two = Time(2), zero = Time(0), five = Time(5);
    // A frame with no current message only picks one, whatever its time; a frame with a current
    // one scrolls it, and rotates the ticker once the scroll reports its end. Hence the
    // alternation of 0 and 100.
    out.push_back(
        {"count_two", Join({News(NewsMsg(NEWS_MESSAGE_COUNT, "a"), &two), News(NewsMsg(NEWS_MESSAGE_COUNT, "b"), &five),
                            Frame(0), Frame(100), Frame(0), Frame(100), Frame(0), Frame(100), Frame(0)})});
    out.push_back({"count_zero", Join({News(NewsMsg(NEWS_MESSAGE_COUNT, "a"), &zero), Frame(0)})});
    // The clock steps add up to exactly 3000 ms, with frames before and after the last
    // millisecond. Run starts the clock 4096 ms short of its wrap, so it does not wrap here.
    out.push_back({"time_zero", Join({News(NewsMsg(NEWS_MESSAGE_TIME, "a"), &zero), Frame(0), Clock(2999), Frame(100),
                                      Frame(0), Clock(1), Frame(100), Frame(0)})});
    out.push_back({"time_no_record", Join({News(NewsMsg(NEWS_MESSAGE_TIME, "a"), nullptr), Clock(3000), Frame(0)})});
    out.push_back(
        {"not_queued",
         Join({News(NewsMsg(NEWS_MESSAGE_COUNT, "a"), nullptr), News(NewsMsg(NEWS_MESSAGE_DATE, "a"), &two),
               News(NewsMsg(NEWS_MESSAGE_COUNT, "a", 0), &two), News(NewsMsg(NEWS_MESSAGE_COUNT, "a", 513), &two)})});
    // The first frame picks the message and sets up the scroll with 640 and a width of 7 for its
    // one character. The others scroll it, ending with a negative time and a NaN.
    out.push_back({"scroll", Join({News(NewsMsg(NEWS_MESSAGE_COUNT, "a"), &two), Frame(0), Frame(0.5f), Frame(0.1f),
                                   Frame(0.1f), Frame(-1), Frame(std::numeric_limits<float>::quiet_NaN())})});
    return out;
}

std::string CorpusDir() {
    return std::string(TESTS_SOURCE_DIR) + "/scene/corpus/fuzz_system_messages";
}

TEST(SystemMessageFuzzSeeds, MatchTheWritersAndRunClean) {
    // Only the variable's presence counts, so even WRITE_FUZZ_SEEDS=0 rewrites the files.
    const bool write = std::getenv("WRITE_FUZZ_SEEDS") != nullptr;
    for (const auto &seed : Seeds()) {
        const std::string path = CorpusDir() + "/" + seed.first;
        SCOPED_TRACE(path);
        if (write) {
            ASSERT_TRUE(testsupport::WriteFile(path, seed.second));
        }
        // After a rewrite this reads the new file back, so a bad write is caught too.
        EXPECT_EQ(testsupport::ReadFile(path), seed.second);
        EXPECT_TRUE(notice_fuzz::Run(seed.second.data(), seed.second.size()));
    }
}

// Every cut of a seed is an input too: a step cut short ends it cleanly.
TEST(SystemMessageFuzzSeeds, CutInputsRunClean) {
    // A step of 37 keeps the number of runs small: a 314-byte seed is cut at 0, 37 and so on up to
    // 296. Run stops at a step it cannot read in full, still frees its queue and returns true
    // unless an earlier check failed.
    for (const auto &seed : Seeds())
        for (size_t n = 0; n <= seed.second.size(); n += 37)
            EXPECT_TRUE(notice_fuzz::Run(seed.second.data(), n)) << seed.first << " " << n;
}

} // namespace
