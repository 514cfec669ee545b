// Writes the seed corpus of fuzz_item_skill_messages from the message writers. Run by hand with
// ITEM_SKILL_SEED_DIR=tests/net/corpus/fuzz_item_skill_messages and the filter
// ItemSkillFuzzSeeds.* over the disabled tests of net_tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/holder_msg_writer.h"
#include "support/item_msg_writer.h"
#include "support/player_msg_writer.h"
#include "support/player_skill_msg_writer.h"

using namespace testsupport;

namespace {

constexpr uint32_t kOwnId = 4000; // the target's own NPC

// The raw form the target reads: 'R', then the messages one after another.
std::string Seed(const std::vector<Bytes> &msgs) {
    std::string s(1, 'R');
    for (const Bytes &m : msgs)
        s.append(m.begin(), m.end());
    return s;
}

SyncItemFields Item(uint32_t uId, uint8_t nGenre, uint32_t uDetail, uint8_t nPlace, uint8_t nX) {
    SyncItemFields f;
    f.uId = uId;
    f.nGenre = nGenre;
    f.uDetail = uDetail;
    f.nPlace = nPlace;
    f.nX = nX;
    f.uDurability = 60;
    return f;
}

} // namespace

TEST(ItemSkillFuzzSeeds, DISABLED_Write) {
    const char *pDir = std::getenv("ITEM_SKILL_SEED_DIR");
    ASSERT_NE(pDir, nullptr);

    SyncCurPlayerMsg cur;
    cur.npcId = kOwnId;
    cur.level = 20;
    cur.lifeMax = 800;
    cur.manaMax = 300;
    cur.money = 10;
    SkillEntry a, b, c;
    a.uId = 1;
    a.nLevel = 3;
    b.uId = 2;
    c.uId = 3;
    NormalDataFields life;
    life.nLife = 500;
    life.nMana = 100;
    life.nRole = 1;

    SyncItemFields worn = Item(1, 0, 0, 2, 3);
    worn.uMode = 2;
    worn.aMagicType[0] = 400;
    worn.aMagicType[1] = 0xFFFF;
    worn.aMagicValue1[0] = 5;
    ScriptAction act;
    act.nKind = 1;
    act.field = "hello";

    ViewRecord v1, v2;
    v1.nSlot = 3;
    v1.dwID = 11;
    v2.nSlot = 0;
    v2.dwID = 12;
    v2.nGenre = 0;
    StoreRecord st;
    st.dwID = 21;
    st.nPage = 2;
    st.nCell = 3;
    AuctionRecord au;
    au.nLast = 1;
    au.bSellerNul = false;
    au.seller = std::string(40, 'S');

    SkillLevelFields lvl;
    lvl.uId = 3;
    lvl.nLevel = 2;
    lvl.nPoints = 4;
    StateEffectFields eff;
    eff.nSkill = 1;
    eff.nTime = 90;
    eff.attribs.resize(3);
    eff.attribs[0].nType = 17;
    eff.attribs[1].nType = 0xFFFF;
    SortReplyFields sort;
    sort.nOperation = 2;

    const std::vector<std::pair<std::string, std::string>> seeds = {
        {"entry", Seed({WriteSyncCurPlayer(cur), SyncAllSkillMessage({a, b, c}), SyncItemMessage(Item(1, 0, 2, 3, 0)),
                        SyncItemMessage(Item(2, 0, 0, 2, 3)), SyncItemMessage(Item(3, 1, 0, 3, 4)),
                        SyncMoneyMessage(900, 40, 0), ExtendMessage("RLS1", 500, 300), NormalDataMessage(life)})},
        {"player", Seed({WritePlayerExp(5000), WriteSetFactionData(3, 5, 2, 7), WriteLeaveFaction(), [] {
                             LevelUpMsg m;
                             m.level = 21;
                             m.nextExp = 9000;
                             return WriteLevelUp(m);
                         }(),
                         WriteCurAttribute({}), WritePing(100), WritePKNormalFlag(1),
                         EnmityStateMessage(1, 4001, 0, "abc"), ExerciseStateMessage(1, 4002, "Bob"), WritePKValue(3),
                         HexBytes("97 2C 01 00 00 07 00"), WritePartnerInfo({1, 2, 3}, 4),
                         AutoMoneyReplyMessage(1000, 60, 0)})},
        {"items", Seed({SyncItemMessage(Item(1, 0, 0, 2, 3)), SyncItemMessage(worn), SyncItemMessage(Item(2, 1, 0, 3, 0)),
                        HexBytes("95 01 00 00 00 CE FF FF FF"), HexBytes("70 03 00 00 03 01 00"),
                        HexBytes("88 03 00 00 03 02 00"), HexBytes("6E 02 00 00 00"), FixedMessage(124, 25),
                        HexBytes("7D 00 00 00 00"), ScriptActionMsg(act)})},
        {"holders", Seed({ViewDataMsg({v1, v2}), FixedMessage(143, 109), StoreItemMsg(st), ViewStoreItemMsg(9),
                          BuyStoreItemMsg(0, 0, 0), AuctionItemMsg(au)})},
        {"skills", Seed({SyncAllSkillMessage({a, b}), SkillLevelMessage(lvl), StateEffectMessage(eff),
                         StateClearMessage(2, 5), SyncAllSkillMessage({}, 2)})},
        {"sort", Seed({SyncItemMessage(Item(1, 1, 0, 3, 0)), SortReplyMessage(sort)})},
    };
    for (const auto &s : seeds)
        EXPECT_TRUE(WriteFile(std::string(pDir) + "/" + s.first, s.second)) << s.first;
}
