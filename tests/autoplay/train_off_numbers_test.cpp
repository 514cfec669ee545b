// The offline-training push of the core reading the brain's settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "autoplay/auto_settings.h"
#include "autoplay/player_ai_brain.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "support/message_box_recorder.h"
#include "support/npc_world.h"

namespace {

// Runs the offline-training push against a test network that keeps notifies and packets in lists.
// The model is built on the brain, so brain must stay declared before it.
class TrainOffNumbers : public ::testing::Test {
protected:
    TrainOffNumbers() : model(brain) {
        brain.Register();
        world.AddPlayer(5 * 512 + 100, 7 * 1024 + 200);
        brain.Init(CLIENT_PLAYER_INDEX);
        world.net.connected = true;
    }
    ~TrainOffNumbers() override { brain.Unregister(); }

    // The settings records (notify 102) as (key, value) in send order.
    std::vector<std::pair<int, int>> Records() {
        // Both lists are emptied first, so they hold only what this one push sends, and packets[0]
        // is its first packet.
        world.net.notifies.clear();
        world.net.packets.clear();
        g_CoreShell.OperationRequest(CORE_OP_TRAIN_OFF, 0, 0);
        std::vector<std::pair<int, int>> out;
        for (auto &n : world.net.notifies)
            if (n.first == 102)
                out.push_back({static_cast<int>(static_cast<uint32_t>(n.second) >> 16), n.second & 0xFFFF});
        // Each value packs the key in the upper 16 bits and the setting in the lower 16. The cast
        // to unsigned keeps a large key from turning negative in the shift.
        return out;
    }
    // Looks for the exact pair anywhere in the list, so these tests don't fix the order of the
    // records.
    static bool Has(const std::vector<std::pair<int, int>> &r, int k, int v) {
        return std::find(r.begin(), r.end(), std::make_pair(k, v)) != r.end();
    }
    // Tells a key that was not sent at all from one sent with value 0.
    static bool HasKey(const std::vector<std::pair<int, int>> &r, int k) {
        return std::any_of(r.begin(), r.end(), [k](const std::pair<int, int> &p) { return p.first == k; });
    }

    testsupport::NpcWorld world;
    testsupport::MessageBoxRecorder boxes;
    KPlayerAIBrain brain;
    KAutoSettings model;
};

// A record holds only 16 bits, so larger settings are split over two keys, low half first. 70000
// is 1 x 65536 + 4464 and goes out as 16 = 4464 and 17 = 1; 100000 gives 513 = 34464 and 514 = 1.
// Small values still send a zero upper half, as in 2 = 0.
TEST_F(TrainOffNumbers, SettingsReachTheRecords) {
    KAutoPlaySettings &s = brain.m_Set;
    s.m_nAttackSkill[0] = 53;
    s.m_nLifePotionInterval = 70000;
    s.m_nKeepPrice = 100000;
    s.m_nApproachRange = 75;
    s.m_nTargetPriority = 2;
    s.m_Positions[0][0] = 1;
    s.m_Positions[0][1] = 70000;
    s.m_Positions[0][2] = 3;
    s.m_bBuyLifePotion = s.m_bBuyManaPotion = 1;
    // Both counts are 40, yet the records expected below are 326 = 40 and 335 = 20, so the second
    // is not a plain copy of its setting.
    s.m_byLifePotionBuyCount = s.m_byManaPotionBuyCount = 40;
    const auto r = Records();
    const std::pair<int, int> expect[] = {{1, 53},  {2, 0},    {16, 4464}, {17, 1},   {513, 34464}, {514, 1},
                                          {11, 75}, {522, 75}, {523, 0},   {322, 2},  {60, 1},      {61, 4464},
                                          {62, 1},  {63, 3},   {64, 0},    {326, 40}, {335, 20}};
    for (auto [k, v] : expect)
        EXPECT_TRUE(Has(r, k, v)) << k << " = " << v;
    // These two keys are expected only when m_bKeepMagicEquip is set, as in the next test.
    EXPECT_FALSE(HasKey(r, 349));
    EXPECT_FALSE(HasKey(r, 350));
    EXPECT_TRUE(boxes.boxes().empty());
}

// Each pair takes three keys: the attribute, then the low and the high half of its value. Row 1
// has no value and is skipped, and row 2 moves up into its place at 363 to 365 without leaving a
// gap. Key 349 is 2, matching the two rows that count.
TEST_F(TrainOffNumbers, KeptAttributePairs) {
    KAutoPlaySettings &s = brain.m_Set;
    s.m_bKeepMagicEquip = 1;
    s.m_MagicFilter[0][0] = 85;
    s.m_MagicFilter[0][1] = 200;
    s.m_MagicFilter[1][0] = 90; // no value: not a filter
    s.m_MagicFilter[2][0] = 104;
    s.m_MagicFilter[2][1] = 15;
    const auto r = Records();
    const std::pair<int, int> expect[] = {{360, 85}, {361, 200}, {362, 0}, {363, 104},
                                          {364, 15}, {365, 0},   {349, 2}, {350, 1}};
    for (auto [k, v] : expect)
        EXPECT_TRUE(Has(r, k, v)) << k << " = " << v;
}

TEST_F(TrainOffNumbers, LockCodeGoesBeforeTheStart) {
    Player[CLIENT_PLAYER_INDEX].SetLockState(1);
    model.SetLockCode("1234");
    // Called only for the push it triggers. The test looks at the raw packets and notifies instead
    // of the returned records.
    Records();
    ASSERT_FALSE(world.net.packets.empty());
    const std::string sent(world.net.packets[0].begin(), world.net.packets[0].end());
    EXPECT_NE(sent.find("1234"), std::string::npos);
    ASSERT_FALSE(world.net.notifies.empty());
    // Notify 8 is the start request, and it must be the last notify of the push.
    EXPECT_EQ(world.net.notifies.back(), std::make_pair(8, 0));
}

} // namespace
