/*
 * Checks what the core sends when the auto-play settings are uploaded with CORE_OP_TRAIN_OFF. A
 * test fills m_Brain and the player, calls Upload(), then reads the fake net client, the call
 * recorder and the message box recorder. A full upload is a run of notify 102 pairs, then a text
 * command if the player is locked, then notify 8 as the start. The tests pin that order, the
 * 16-bit conversions, the potion limits and the two failure texts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/world/auto_play.h"
#include "core/world/core_shell.h"
#include "support/core_fakes.h"
#include "support/core_pools.h"
#include "support/log_capture.h"
#include "support/message_box_recorder.h"

namespace {

const int kMe = 10;

class TrainOff : public ::testing::Test {
protected:
    // m_Net takes the address of m_Rec, so m_Rec has to stay declared before it.
    TrainOff() : m_Net(&m_Rec) {
        g_SetAutoPlay(&m_Brain);
        Player[CLIENT_PLAYER_INDEX].m_nIndex = kMe;
        Player[CLIENT_PLAYER_INDEX].m_nLeftSkill = 53;
    }
    // The core was handed a pointer to m_Brain, so it is cleared before the members are destroyed.
    ~TrainOff() override { g_SetAutoPlay(nullptr); }

    // The settings pairs (notify 102) as key -> values in send order.
    std::vector<std::pair<int, int>> Pairs() const {
        std::vector<std::pair<int, int>> out;
        // A pair packs its key in the high 16 bits and its value in the low 16; the unsigned cast
        // keeps a key of 0x8000 or more from turning negative.
        for (auto &n : m_Net.notifies)
            if (n.first == 102)
                out.push_back({static_cast<int>(static_cast<uint32_t>(n.second) >> 16), n.second & 0xFFFF});
        return out;
    }
    int Value(int key) const {
        for (auto &p : Pairs())
            if (p.first == key)
                return p.second;
        // No sent value can be -1, because Pairs() masks values to 0..65535.
        return -1;
    }
    int Upload() { return g_CoreShell.OperationRequest(CORE_OP_TRAIN_OFF, 0, 0); }

    coretest::Pools m_Pools;
    testsupport::StandInRecorder m_Rec;
    testsupport::FakeNetClient m_Net;
    testsupport::MessageBoxRecorder m_Boxes;
    KAutoPlayMarks m_Brain;
};

TEST_F(TrainOff, SendsEveryPairInOrderThenStarts) {
    EXPECT_EQ(Upload(), 1);
    // 342 pairs and the start. Key 598 opens the pairs and key 599 closes them with the number in
    // between: 342 - 2 = 340.
    ASSERT_EQ(m_Net.notifies.size(), 343u);
    EXPECT_EQ(m_Net.notifies.front(), std::make_pair(102, (598 << 16) + 2));
    EXPECT_EQ(m_Net.notifies.back(), std::make_pair(8, 0));
    auto pairs = Pairs();
    EXPECT_EQ(pairs[1], std::make_pair(530, 53));
    EXPECT_EQ(pairs[2], std::make_pair(1, 0));
    EXPECT_EQ(pairs[pairs.size() - 1], std::make_pair(599, 340));
    EXPECT_EQ(Value(349), -1);
    EXPECT_TRUE(m_Boxes.boxes().empty());
    EXPECT_TRUE(m_Net.packets.empty()) << "no text command";
}

TEST_F(TrainOff, ClampsPlainKeysAndSplitsWideOnes) {
    // Plain keys are clamped to 0..65535. Wide ones take two keys, low half first: 0x12345 gives
    // 0x2345 at 16 and 1 at 17.
    m_Brain.m_TrainSettings[5] = 70000;
    m_Brain.m_TrainSettings[6] = -1;
    m_Brain.m_TrainSettings[16] = 0x12345;
    m_Brain.m_TrainSettings[513] = -1;
    m_Brain.m_Route[2][0] = 7;
    m_Brain.m_Route[2][1] = 0x20003;
    m_Brain.m_Route[2][2] = 9;
    Upload();
    EXPECT_EQ(Value(5), 65535);
    EXPECT_EQ(Value(6), 0);
    EXPECT_EQ(Value(16), 0x2345);
    EXPECT_EQ(Value(17), 1);
    EXPECT_EQ(Value(513), 0xFFFF);
    EXPECT_EQ(Value(514), 0xFFFF);
    EXPECT_EQ(Value(70), 7);
    EXPECT_EQ(Value(71), 3);
    EXPECT_EQ(Value(72), 2);
    EXPECT_EQ(Value(73), 9);
    EXPECT_EQ(Value(74), 0);
}

TEST_F(TrainOff, LimitsPotionPurchases) {
    struct {
        int n1, on1, n2, on2, expand, want1, want2;
    } cases[] = {
        {50, 1, 30, 1, 0, 50, 10}, {50, 1, 30, 1, 6, 50, 15}, {70, 1, 0, 0, 0, 60, 0},
        {50, 1, 30, 0, 0, 50, 30}, {90, 0, 90, 0, 7, 65, 65},
    };
    // Upload() writes the limited amounts back into m_Brain, so each case sets its inputs again.
    // With both potions on they share 60, or 65 at expand 6: 50 and 30 become 50 and 10, or 50 and
    // 15. A potion that is off leaves the other its own full limit.
    for (auto &c : cases) {
        m_Brain.m_nPotion[0] = c.n1;
        m_Brain.m_bPotionOn[0] = c.on1;
        m_Brain.m_nPotion[1] = c.n2;
        m_Brain.m_bPotionOn[1] = c.on2;
        Player[CLIENT_PLAYER_INDEX].SetEquipExpand(c.expand);
        Upload();
        EXPECT_EQ(m_Brain.m_nPotion[0], c.want1) << c.n1 << " " << c.expand;
        EXPECT_EQ(m_Brain.m_nPotion[1], c.want2) << c.n2 << " " << c.expand;
    }
}

TEST_F(TrainOff, AttributeListStopsAtTheFirstEmptyEntry) {
    m_Brain.m_bAttribListOn = 1;
    m_Brain.m_nAttribCount = 4;
    // 70000 is sent as 4464 and 1, since 65536 + 4464 = 70000. The -1 entry ends the list, so 87
    // is not sent and key 349 says 2, not 4.
    int entries[4][2] = {{85, 100}, {86, 70000}, {-1, 5}, {87, 1}};
    std::memcpy(m_Brain.m_Attrib, entries, sizeof(entries));
    Upload();
    std::vector<std::pair<int, int>> want = {{360, 85},   {361, 100}, {362, 0}, {363, 86},
                                             {364, 4464}, {365, 1},   {349, 2}, {350, 1}};
    auto pairs = Pairs();
    auto at = std::find(pairs.begin(), pairs.end(), std::make_pair(348, 1));
    ASSERT_NE(at, pairs.end());
    std::vector<std::pair<int, int>> got(at + 1, at + 9);
    EXPECT_EQ(got, want);
    // Eight more pairs than the 340 sent without the list.
    EXPECT_EQ(Value(599), 348);
}

TEST_F(TrainOff, LockCodeGoesAsTextCommandAndNeverToTheLog) {
    testsupport::LogCapture log;
    m_Brain.m_sLockCode = "1234";
    Player[CLIENT_PLAYER_INDEX].SetLockState(1);
    Upload();
    // Text command 3 with the code, just before the start.
    std::vector<unsigned char> want(34, 0);
    want[0] = 120;
    want[1] = 3;
    std::memcpy(want.data() + 2, "1234", 4);
    EXPECT_EQ(m_Net.packets, std::vector<std::vector<unsigned char>>{want});
    int nText = m_Rec.IndexOf("SendPackToServer");
    ASSERT_GE(nText, 0);
    ASSERT_LT(static_cast<size_t>(nText + 1), m_Rec.calls.size());
    EXPECT_EQ(m_Rec.calls[nText + 1], "SendClientCmdNotify 8 0");
    EXPECT_EQ(log.count("1234"), 0u);

    m_Net.packets.clear();
    Player[CLIENT_PLAYER_INDEX].SetLockState(0);
    Upload();
    EXPECT_TRUE(m_Net.packets.empty());
}

TEST_F(TrainOff, FailuresShowTheBox) {
    const std::string kBox = "Khong gui duoc day du thiet lap TrainOff. Hay kiem tra ket noi.";
    // The cut falls among the pairs here; a limit of 342 lets them all through and refuses only
    // the start, which has its own text.
    m_Net.notifyLimit = 9;
    EXPECT_EQ(Upload(), 1);
    EXPECT_EQ(m_Net.notifies.size(), 9u);
    ASSERT_EQ(m_Boxes.boxes().size(), 1u);
    EXPECT_EQ(m_Boxes.boxes()[0].text, kBox);
    EXPECT_EQ(m_Boxes.boxes()[0].title, "Auto");

    m_Net.notifyLimit = 342;
    m_Net.notifies.clear();
    Upload();
    ASSERT_EQ(m_Boxes.boxes().size(), 2u);
    EXPECT_EQ(m_Boxes.boxes()[1].text, "Khong gui duoc yeu cau TrainOff.");

    m_Net.notifyLimit = -1;
    m_Net.notifies.clear();
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
    EXPECT_EQ(Upload(), 1);
    EXPECT_TRUE(m_Net.notifies.empty());
    ASSERT_EQ(m_Boxes.boxes().size(), 3u);
    EXPECT_EQ(m_Boxes.boxes()[2].text, kBox);
}

} // namespace
