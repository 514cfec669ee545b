/*
 * Generates items from small fixture tables and compares them with fixed expected numbers. A test
 * fills rows through m_Tables and then calls Load(), which writes them to disk and starts the pool
 * and the generator, so rows have to be set before it. Generation runs either through
 * ItemSet.Add(), which yields a pool index, or by calling ItemGen directly on a local KItem. For a
 * given row the rolled values follow from the seed, which is what makes the numbers repeatable.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/code_page.h"
#include "base/random.h"
#include "item_fixture.h"

namespace {

using coretest::ItemFixture;

const char kUnknownPic[] = "\\spr\\item\\unknown.spr";

bool IsPlaceholder(const KItem &item) {
    return std::string(item.m_szImageName) == kUnknownPic && tcvn2utf8(item.m_szName, 1) == "Vật phẩm lỗi";
}

class ItemGenerator : public ItemFixture {
protected:
    // "MeleeWeapon.txt" record 26: three ranges, four empty ones, no preview NPC.
    void Melee26(const std::string &firstMax = "20") {
        // Cells are column and text. From column 13 on they form triples of type, minimum and
        // maximum: type 28 rolls 10 to firstMax, 29 rolls 30 to 50 and 31 rolls 20 to 40. Changing
        // firstMax alters the width of the first range alone.
        m_Tables.Row("MeleeWeapon.txt", 26,
                     {{1, "blade"},
                      {4, "2"},
                      {10, "3"},
                      {11, "1000"},
                      {12, "7"},
                      {13, "28"},
                      {14, "10"},
                      {15, firstMax},
                      {16, "29"},
                      {17, "30"},
                      {18, "50"},
                      {19, "31"},
                      {20, "20"},
                      {21, "40"},
                      {46, ""}});
        for (int c = 22; c <= 33; ++c)
            m_Tables.Cell("MeleeWeapon.txt", 26, c, "");
        m_Tables.Row("MeleeWeapon.txt", 26, {{34, "36"}, {35, "12"}});
    }
    // Detail 0, particular 2 and level 7 select record 2 * 10 + 7 - 1 = 26, the row Melee26()
    // writes.
    int AddMelee(int nSeed, int nSeries = 1, const int *pBlock = nullptr) {
        return ItemSet.Add(0, 0, nSeries, 7, 0, 0, 2, pBlock, 0, nSeed);
    }
};

TEST_F(ItemGenerator, RollsBaseValuesAsTheServerDoes) {
    struct Case {
        const char *firstMax;
        int seed;
        int values[3];
        uint32_t seedAfter;
    } cases[] = {
        {"20", 42, {16, 37, 28}, 2723779385u},    {"20", 0, {15, 37, 40}, 2843378967u},
        {"20", 12345, {19, 30, 23}, 3890083324u}, {"20", -1, {10, 36, 20}, 596481802u},
        {"9", 42, {10, 35, 27}, 1218182308u}, // width 0: no draw
    };
    // Each case needs its own table, so the fixture is restarted by hand. gtest also calls SetUp()
    // and TearDown() around the body, so both must bear running twice in a row.
    for (auto &c : cases) {
        SetUp();
        Melee26(c.firstMax);
        ASSERT_TRUE(Load());
        int i = AddMelee(c.seed);
        ASSERT_GT(i, 0);
        const KItem &item = Item[i];
        // A draw is added to the minimum. With seed 42 the second draw gives 7 in a range 21 wide,
        // so the second value is 30 + 7 = 37. With maximum 9 the width is 9 - 10 + 1 = 0, the
        // first range stays at 10 without a draw, and the second draw falls to the third range: 20
        // + 7 = 27.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(item.m_aryBaseAttrib[k].nValue[0], c.values[k]) << c.seed << " range " << k;
        for (int k = 3; k < 7; ++k) {
            EXPECT_EQ(item.m_aryBaseAttrib[k].nAttribType, -1);
            EXPECT_EQ(item.m_aryBaseAttrib[k].nValue[0], -1);
        }
        EXPECT_EQ(item.m_aryBaseAttrib[0].nAttribType, 28);
        EXPECT_EQ(item.GetDurability(), c.values[2]);
        // The generator state fixes the number of draws; one too many or too few shows here even
        // when the three values match.
        EXPECT_EQ(g_GetRandomGenSeed(), c.seedAfter) << c.seed;
        EXPECT_EQ(item.m_nRandSeed, c.seed);
        EXPECT_EQ(item.m_btSeries, 1);
        EXPECT_EQ(item.m_btLevel, 7);
        EXPECT_STREQ(item.m_szName, "blade");
        EXPECT_EQ(item.GetRequirement(0)->nAttribType, 36);
        EXPECT_EQ(item.GetRequirement(0)->nValue[0], 12);
        ItemSet.Remove(i);
        TearDown();
    }
}

TEST_F(ItemGenerator, HugeUnsignedWidth) {
    Melee26("5"); // 5 - 10 + 1 taken as 4294967292
    ASSERT_TRUE(Load());
    const KItem &item = Item[AddMelee(42)];
    // The oversized range still uses exactly one draw: 192417 is the minimum 10 plus 192407, and
    // the second range gets the same 37 as in the ordinary case with seed 42.
    EXPECT_EQ(item.m_aryBaseAttrib[0].nValue[0], 192417);
    EXPECT_EQ(item.m_aryBaseAttrib[1].nValue[0], 37);
}

TEST_F(ItemGenerator, SameSeedSameItemAndTheBlockOnlyTouchesMagic) {
    Melee26();
    ASSERT_TRUE(Load());
    const KItem &a = Item[AddMelee(42)];
    const KItem &b = Item[AddMelee(42)];
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(KItem)), 0);

    // Series -1 leaves the choice to the generator. Base values must still equal a's, so that
    // choice may not shift the rolls.
    const KItem &random = Item[AddMelee(42, -1)];
    EXPECT_LE(random.m_btSeries, 4);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(random.m_aryBaseAttrib[k].nValue[0], a.m_aryBaseAttrib[k].nValue[0]);

    int block[16] = {(7 << 16) | 126};
    block[8] = 50;
    // Taken as a copy, because its magic rows are overwritten next. With those made equal, a
    // remaining difference would mean the block had changed something else.
    KItem withBlock = Item[AddMelee(42, 1, block)];
    EXPECT_EQ(withBlock.m_aryMagicAttrib[0].nAttribType, 126);
    std::memcpy(withBlock.m_aryMagicAttrib, a.m_aryMagicAttrib, sizeof(a.m_aryMagicAttrib));
    EXPECT_EQ(std::memcmp(&withBlock, &a, sizeof(KItem)), 0);
}

TEST_F(ItemGenerator, ChoosesTheRecordOrThePlaceholder) {
    m_Tables.Records("Mask.txt", 5).Cell("Mask.txt", 3, 1, "mask3");
    m_Tables.Records("Horse.txt", 20).Cell("Horse.txt", 13, 1, "horse13");
    m_Tables.Records("MeleeWeapon.txt", 20).Cell("MeleeWeapon.txt", 19, 1, "melee19");
    m_Tables.Records("GoldEquip.txt", 2)
        .Row("GoldEquip.txt", 0, {{1, "gold0"}, {10, "3"}, {12, "9"}, {52, "7"}, {53, "2"}, {54, "3"}, {55, "4"}});
    m_Tables.Records("potion.txt", 3);
    m_Tables.Row("General.txt", 0, {{1, "seven"}, {2, "7"}, {3, "3"}});
    ASSERT_TRUE(Load());

    KItem item;
    item.m_nRandSeed = 5;
    // Masks use the particular number alone as the record, so level 9 still gives record 3. Horses
    // and melee weapons use particular * 10 + level - 1: 10 + 4 - 1 = 13 and 10 + 10 - 1 = 19.
    EXPECT_TRUE(ItemGen.Gen_Equipment(0, 11, 3, 0, 9, nullptr, 0, 0, &item));
    EXPECT_STREQ(item.m_szName, "mask3");
    EXPECT_EQ(item.m_btLevel, 9);
    EXPECT_TRUE(ItemGen.Gen_Equipment(0, 10, 1, 0, 4, nullptr, 0, 0, &item));
    EXPECT_STREQ(item.m_szName, "horse13");
    EXPECT_TRUE(ItemGen.Gen_Equipment(1, 0, 1, 0, 10, nullptr, 0, 0, &item));
    EXPECT_STREQ(item.m_szName, "melee19");
    EXPECT_EQ(item.m_btClass, 1);

    struct Case {
        const char *what;
        int cls, detail, particular, level;
    } placeholders[] = {
        {"detail 18", 1, 18, 0, 1}, {"detail -1", 0, -1, 0, 1},     {"level 0", 0, 0, 2, 0},
        {"level 11", 0, 0, 1, 11},  {"index 26 of 20", 0, 0, 2, 7}, {"particular -1", 0, 0, -1, 10},
        {"gold -1", 2, -1, 0, 0},
    };
    // A bad detail, level or particular still counts as success and yields the error item, which
    // keeps the class, seed and generate value of the request.
    for (auto &c : placeholders) {
        KItem p;
        p.m_nRandSeed = 77;
        p.m_nVersion = 3;
        EXPECT_TRUE(ItemGen.Gen_Equipment(c.cls, c.detail, c.particular, 0, c.level, nullptr, 5, 0, &p)) << c.what;
        EXPECT_TRUE(IsPlaceholder(p)) << c.what;
        EXPECT_EQ(p.m_btClass, c.cls) << c.what;
        EXPECT_EQ(p.m_nRandSeed, 77) << c.what;
        EXPECT_EQ(p.m_nGenerateValue, 5) << c.what;
    }

    // Classes 2 and 3 ask for gold record 2 of a table holding 0 and 1, and classes 4 and -1 are
    // not accepted at all. Unlike the cases above these are refusals, so the item must stay the
    // same to the last byte.
    for (int refused : {2, 3, 4, -1}) {
        KItem p;
        p.m_nRandSeed = 9;
        KItem before = p;
        EXPECT_FALSE(ItemGen.Gen_Equipment(refused, refused >= 4 || refused < 0 ? 0 : 2, 0, 0, 1, nullptr, 1, 0, &p));
        EXPECT_EQ(std::memcmp(&p, &before, sizeof(KItem)), 0) << refused;
    }
    EXPECT_FALSE(ItemGen.Gen_Equipment(0, 0, 0, 0, 1, nullptr, 0, 0, nullptr));

    KItem g;
    // The gold row wins over the arguments: series -1 and level 1 go in, but columns 10 and 12
    // give 3 and 9. Columns 52 to 55 fill set number, step, size and piece.
    EXPECT_TRUE(ItemGen.Gen_Equipment(3, 0, 0, -1, 1, nullptr, 0, 0, &g));
    EXPECT_STREQ(g.m_szName, "gold0");
    EXPECT_EQ(g.m_btClass, 3);
    EXPECT_EQ(g.m_nGoldRecord, 0);
    EXPECT_EQ(g.m_btSeries, 3);
    EXPECT_EQ(g.m_btLevel, 9);
    EXPECT_EQ(g.m_shSetNum, 7);
    EXPECT_EQ(g.m_btSetStep, 2);
    EXPECT_EQ(g.m_btSetSize, 3);
    EXPECT_EQ(g.m_shSetPiece, 4);

    KItem m;
    EXPECT_TRUE(ItemGen.Gen_Medicine(5, &m));
    EXPECT_TRUE(IsPlaceholder(m));
    EXPECT_TRUE(ItemGen.Gen_Medicine(2, &m));
    EXPECT_EQ(m.m_wGenre, 1);

    KItem o;
    // The row is found by 7 and 3, its columns 2 and 3; the 99 does not prevent the match. Series
    // and level come from the arguments, for the error item below as well.
    EXPECT_TRUE(ItemGen.Gen_Other(7, 3, 99, 4, 2, &o));
    EXPECT_STREQ(o.m_szName, "seven");
    EXPECT_EQ(o.m_btSeries, 2);
    EXPECT_EQ(o.m_btLevel, 4);
    KItem none;
    EXPECT_TRUE(ItemGen.Gen_Other(7, 9, 0, 4, 2, &none));
    EXPECT_TRUE(IsPlaceholder(none));
    EXPECT_EQ(none.m_btSeries, 2);
    EXPECT_EQ(none.m_btLevel, 4);
    EXPECT_FALSE(ItemGen.Gen_Other(7, 3, 0, 4, 2, nullptr));
    EXPECT_FALSE(ItemGen.Gen_Medicine(0, nullptr));

    // The pool still hands out the index of a refused gold row, as a visible error item.
    int i = ItemSet.Add(2, 0, 0, 0, 0, ItemGen.Tables().GetGoldEquipNumber(), 0, nullptr, 1, 8);
    ASSERT_GT(i, 0);
    EXPECT_TRUE(IsPlaceholder(Item[i]));
    EXPECT_EQ(Item[i].m_btClass, 2);
    EXPECT_EQ(Item[i].m_nRandSeed, 8);
    ItemSet.Remove(i);
}

TEST_F(ItemGenerator, MagicAttributesFromTheBlock) {
    ASSERT_TRUE(Load());
    int block[16] = {};
    // Entries 0 to 7 pack the type in the low half and an extra number in the high half; entries 8
    // to 15 hold the values. High halves 7, 0 and 0xFFFF come out as 6, 0 and 65535. A value of 0,
    // as in entry 2, clears the row.
    block[0] = (7 << 16) | 126;
    block[8] = 50;
    block[1] = 43;
    block[9] = 1;
    block[2] = 5;
    block[10] = 0;
    block[3] = static_cast<int>(0xFFFF001Cu);
    block[11] = -7;
    KItem item;
    item.SetDurability(28);
    KMagicAttrib a[8];
    std::memset(a, 0x5A, sizeof(a));
    ASSERT_TRUE(ItemGen.Gen_MagicAttrib(block, a));
    ASSERT_TRUE(item.SetAttrib_MA(a));
    struct {
        int type, v1, v2, v3;
    } want[4] = {{126, 50, -1, 6}, {43, 1, -1, 0}, {0, 0, 0, 0}, {28, -7, -1, 65535}};
    for (int i = 0; i < 4; ++i) {
        const KMagicAttrib &m = item.m_aryMagicAttrib[i];
        EXPECT_EQ(m.nAttribType, want[i].type) << i;
        EXPECT_EQ(m.nValue[0], want[i].v1) << i;
        EXPECT_EQ(m.nValue[1], want[i].v2) << i;
        EXPECT_EQ(m.nValue[2], want[i].v3) << i;
        EXPECT_EQ(m.nReserve, 0) << i;
    }
    EXPECT_EQ(item.GetDurability(), -1) << "type 43 makes it indestructible";
    EXPECT_FALSE(ItemGen.Gen_MagicAttrib(nullptr, a));
    EXPECT_FALSE(item.SetAttrib_MA(nullptr));
}

TEST_F(ItemGenerator, GoldMagicRowsFromTheirTable) {
    m_Tables.Row("GoldEquip.txt", 0, {{46, "0"}, {47, "-3"}, {48, "50"}, {56, "9"}});
    m_Tables.GoldMagicLine(10, {{5, "85"}, {6, "100"}, {8, "4"}, {10, "3"}});
    m_Tables.GoldMagicLine(12, {{5, "1"}});
    ASSERT_TRUE(Load());
    KItem g;
    ASSERT_TRUE(ItemGen.Gen_Equipment(2, 0, 0, 0, 0, nullptr, 0, 0, &g));
    const KMagicAttrib &m = g.m_aryMagicAttrib[6];
    EXPECT_EQ(m.nAttribType, 85);
    EXPECT_EQ(m.nValue[0], 100);
    EXPECT_EQ(m.nValue[1], 4);
    EXPECT_EQ(m.nValue[2], 3);
    for (int i : {0, 1, 2, 3, 4, 5, 7})
        EXPECT_EQ(g.m_aryMagicAttrib[i].nAttribType, 0) << "rows 0, -3 and past the table read zeros: " << i;

    KMagicAttrib a[8];
    EXPECT_FALSE(ItemGen.Gen_GoldMagicAttrib(1, nullptr, a)) << "no such gold row";
    EXPECT_FALSE(ItemGen.Gen_GoldMagicAttrib(0, nullptr, nullptr));

    ::unlink(m_Tables.PathOf("magicattrib_ge.txt").c_str());
    std::memset(a, 0x5A, sizeof(a));
    // The magic table is read when the call is made, not kept from Load(). Without the file the
    // call still succeeds and writes zeros over the 0x5A fill.
    EXPECT_TRUE(ItemGen.Gen_GoldMagicAttrib(0, nullptr, a));
    for (auto &x : a)
        EXPECT_TRUE(x.nAttribType == 0 && x.nValue[0] == 0 && x.nValue[1] == 0 && x.nValue[2] == 0);
}

TEST_F(ItemGenerator, StartUpBoxForMissingTables) {
    // The data root is an empty directory here, so Init() fails and reports it in one box, not one
    // per table.
    EXPECT_EQ(ItemGen.Init(), 0); // nothing written
    auto boxes = eng::takeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "[ITEMGEN]CAN NOT LOAD.");
}

} // namespace
