/*
 * Checks what one item computes, prints and passes on to an NPC. Items are built by hand,
 * generated from table rows or added to the pool, depending on how much of the path a test needs.
 * Prices also depend on scales that Load reads, so the tables must be adjusted before it. For the
 * NPC tests, AttribLog collects the attributes in the order in which they are applied, and the
 * expected lists check that order too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/code_page.h"
#include "item_fixture.h"

namespace {

using coretest::AttribLog;
using coretest::ItemFixture;

// Builds an equipment item without any table. An nMax of -2 leaves out the maximum durability
// attribute altogether, which differs from a maximum of 0.
KItem Equipment(int nClass, int nPrice, int nMax, int nDur) {
    KItem item;
    item.m_btClass = static_cast<uint8_t>(nClass);
    item.m_wGenre = 0;
    item.m_nPrice = nPrice;
    item.m_nStackNum = 1;
    // Type -1 marks a slot as absent. Without this the slots would keep type 0, which is still
    // passed on to an NPC.
    for (auto &a : item.m_aryBaseAttrib)
        a.nAttribType = -1;
    if (nMax != -2) {
        // The maximum durability is not a field of its own: it is read from the attribute of type
        // 31, first value.
        item.m_aryBaseAttrib[2].nAttribType = 31;
        item.m_aryBaseAttrib[2].nValue[0] = nMax;
    }
    item.SetDurability(nDur);
    return item;
}

class ItemRecord : public ItemFixture {};

TEST_F(ItemRecord, Prices) {
    m_Tables.Abrade("BuySellScale", "3").Abrade("SpecBuySellScale", "5");
    Load();
    KItem item = Equipment(0, 1000, 100, 40);
    item.m_nStackNum = 20;
    // The division comes before the stack: 1000 / 3 = 333, times 20 is 6660, not 6666. The special
    // scale gives 1000 / 5 * 20 = 4000.
    EXPECT_EQ(item.GetSellPrice(0), 6660);
    EXPECT_EQ(item.GetSellPrice(1), 4000);
    // Only the argument 1 is seen to select the special scale. A negative one is priced like 0.
    EXPECT_EQ(item.GetSellPrice(-5), 6660);
    item.m_btTradeLock = 1;
    EXPECT_EQ(item.GetSellPrice(0), 0);

    struct {
        int cls, price, max, dur, want;
    } repairs[] = {
        {0, 1000, 100, 40, 600},
        {1, 1000, 100, 40, 600},
        {2, 1000, 100, 40, 1800},
        {3, 1000, 100, 40, 1800},
        {0, 150, 100, 40, 60},
        {0, 1000, 100, -1, 0},
        {0, 1000, -2, 40, 0},
        {0, 1000, 0, 40, 0},
        {2, 0x7FFFFFFF, 100, 0, 0x7FFFFFFF}, // 64-bit product, clamped
    };
    // The price is divided by the maximum first and then multiplied by the missing points. 1000 /
    // 100 * 60 = 600, and 150 / 100 = 1 gives 60, not 90. Classes 2 and 3 pay three times as much
    // under the default scales. A durability of -1 and a missing or zero maximum cost nothing, the
    // last without a division by zero.
    for (auto &r : repairs) {
        KItem e = Equipment(r.cls, r.price, r.max, r.dur);
        EXPECT_EQ(e.GetRepairPrice(), r.want) << r.cls << " " << r.price << " " << r.max << " " << r.dur;
    }
    KItem big = Equipment(0, 0x7FFFFFFF, 100, 40);
    big.m_nStackNum = 1000;
    // 0x7FFFFFFF / 3 * 1000 does not fit in an int, so the result stops at the largest int instead
    // of wrapping to a negative price.
    EXPECT_EQ(big.GetSellPrice(0), 0x7FFFFFFF);
    KItem medicine = Equipment(0, 1000, 100, 40);
    // Genre 1 takes no part in repair, even though this item still has durability attributes.
    medicine.m_wGenre = 1;
    EXPECT_EQ(medicine.GetRepairPrice(), 0);
    EXPECT_FALSE(medicine.CanRepair());

    KItem noMax = Equipment(0, 1000, -2, 40);
    EXPECT_EQ(noMax.GetMaxDurability(), -1);
    EXPECT_FALSE(noMax.CanRepair());
    EXPECT_TRUE(Equipment(0, 1000, 100, 40).CanRepair());
    // Nothing is missing at 100 of 100, so there is nothing to repair.
    EXPECT_FALSE(Equipment(0, 1000, 100, 100).CanRepair());
    EXPECT_FALSE(Equipment(0, 1000, 100, -1).CanRepair());
}

TEST_F(ItemRecord, ZeroScalesGiveZero) {
    m_Tables.Abrade("BuySellScale", "0").Abrade("BaseEquipRepair", "0");
    Load();
    KItem item = Equipment(2, 1000, 100, 40);
    // The scale is a divisor here, so 0 needs its own case and yields a price of 0.
    EXPECT_EQ(item.GetSellPrice(0), 0);
    EXPECT_EQ(item.GetSellPrice(1), 0) << "the special scale follows BuySellScale";
    // The item is of class 2 and only the ordinary repair scale is 0, so that scale counts for the
    // special classes as well.
    EXPECT_EQ(item.GetRepairPrice(), 0);
}

TEST_F(ItemRecord, Queries) {
    Load();
    KItem medicine;
    medicine.m_wGenre = 1;
    EXPECT_EQ(medicine.GetQuality(), 0);
    // Durability 0 outranks the class: the result is 2, while the same class with durability left
    // gives 4.
    KItem broken = Equipment(2, 0, 100, 0);
    EXPECT_EQ(broken.GetQuality(), 2);
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(Equipment(c, 0, 100, 5).GetQuality(), c + 2);
    KItem plain = Equipment(0, 0, 100, 5);
    EXPECT_EQ(plain.GetQuality(), 0);
    // For class 0 a magic attribute in the first slot makes the difference between quality 0 and
    // 1.
    plain.m_aryMagicAttrib[0].nAttribType = 85;
    EXPECT_EQ(plain.GetQuality(), 1);

    struct {
        int detail, particular, style, want;
    } melee[] = {{0, 6, 12, 6}, {0, 2, 12, 3}, {4, 2, 9, 0}, {0, 2, 14, 5}, {0, 4, 8, 4}, {1, 4, 15, 4}};
    // Style alone does not decide: style 12 gives 6 for particular type 6 but 3 for particular
    // type 2. In these rows types 4 and 6 come back unchanged, while 2 turns into 3, 5 or 0.
    for (auto &m : melee) {
        KItem w;
        w.m_nDetailType = m.detail;
        w.m_nParticularType = m.particular;
        w.m_wStyle = static_cast<uint16_t>(m.style);
        EXPECT_EQ(w.GetParticularMelee(), m.want) << m.detail << " " << m.particular << " " << m.style;
    }

    KItem key;
    key.m_btShortKey = 1;
    key.m_btWidth = 1;
    key.m_btHeight = 1;
    // The flag is not enough: an item wider than one cell is refused although its flag is set.
    EXPECT_EQ(key.CanShortKey(), 1);
    key.m_btWidth = 2;
    EXPECT_EQ(key.CanShortKey(), 0);

    KItem e;
    EXPECT_TRUE(e.SetEnhanceTimes(4));
    EXPECT_FALSE(e.SetEnhanceTimes(11));
    EXPECT_FALSE(e.SetEnhanceTimes(-1));
    // The refused values 11 and -1 leave the earlier 4 in place. The highest accepted value is 10.
    EXPECT_EQ(e.m_wEnhanceTimes, 4);
    EXPECT_TRUE(e.SetEnhanceTimes(10));
    EXPECT_EQ(e.m_wEnhanceTimes, 10);

    EXPECT_NE(e.GetRequirement(5), nullptr);
    EXPECT_EQ(e.GetRequirement(6), nullptr);
    EXPECT_EQ(e.GetRequirement(-1), nullptr);
}

TEST_F(ItemRecord, RemoveKeepsOnlyTheServerId) {
    KItem item;
    // Fills every byte, so that a field Remove forgets shows up as 0x33. This and the memcmp work
    // only while KItem is plain data without members that manage memory.
    std::memset(static_cast<void *>(&item), 0x33, sizeof(item));
    item.m_dwID = 99;
    item.Remove();
    KItem want;
    want.m_dwID = 99;
    // Compares raw bytes, including any padding, so the constructor and Remove must both set the
    // whole object and not just its fields.
    EXPECT_EQ(std::memcmp(&item, &want, sizeof(KItem)), 0);
    EXPECT_EQ(want.GetDurability(), -1);
    EXPECT_EQ(want.m_nEquippedSlot, -1);
    EXPECT_EQ(want.m_nRandSeed, 0);
    EXPECT_EQ(want.m_aryRequireAttrib[5].nValue[2], 0);
}

TEST_F(ItemRecord, Placeholder) {
    KItem item;
    // The seed and the price are set first to show that the placeholder overwrites only some
    // fields and keeps these two.
    item.m_nRandSeed = 1234;
    item.m_nPrice = 55;
    item.CreateUnAvailableItem();
    EXPECT_EQ(tcvn2utf8(item.m_szName, 1), "Vật phẩm lỗi");
    EXPECT_NE(std::string(item.m_szName), "Vật phẩm lỗi") << "stored as TCVN3";
    EXPECT_EQ(tcvn2utf8(item.m_szIntro, 1), "Vật phẩm không tồn tại hoặc chưa cập nhật phiên bản mới nhất");
    EXPECT_STREQ(item.m_szImageName, "\\spr\\item\\unknown.spr");
    EXPECT_EQ(item.m_wStyle, 41);
    EXPECT_EQ(item.m_btTradeLock, 1);
    EXPECT_EQ(item.m_btDropLock, 1);
    EXPECT_EQ(item.m_btShopLock, 0);
    EXPECT_EQ(item.m_btWidth, 1);
    EXPECT_EQ(item.m_nRandSeed, 1234);
    EXPECT_EQ(item.m_nPrice, 55);
}

TEST_F(ItemRecord, RowsOfMedicineAndOtherItems) {
    m_Tables.Row(
        "potion.txt", 0,
        {{4, "3"}, {11, "70"}, {13, "60"}, {14, "87"}, {15, "100"}, {16, "5"}, {17, "89"}, {18, "50"}, {19, "0"}});
    m_Tables.Row("General.txt", 0, {{2, "4"}, {3, "2"}, {9, std::string(200, 's')}, {10, "300"}, {11, "5"}, {12, "8"}});
    ASSERT_TRUE(Load());
    KItem m;
    // Stale attributes in slots the potion row does not fill. Generation has to reset them to type
    // 0, or a reused item would keep effects of the one before.
    m.m_aryMagicAttrib[3].nAttribType = 9;
    m.m_aryRequireAttrib[1].nAttribType = 9;
    m.m_aryBaseAttrib[5].nAttribType = 9;
    ASSERT_TRUE(ItemGen.Gen_Medicine(0, &m));
    EXPECT_EQ(m.m_nMaxStack, 60);
    EXPECT_EQ(m.m_btShortKey, 1);
    EXPECT_EQ(m.m_nParticularType, 3);
    EXPECT_EQ(m.m_nShopPrice, 70);
    EXPECT_EQ(m.m_shPreviewNpc, -1);
    EXPECT_EQ(m.m_nGoldRecord, -1);
    EXPECT_EQ(m.m_shChangeAppearance, -1);
    EXPECT_EQ(m.m_nStackNum, 1);
    // Columns 14 to 16 and 17 to 19 of the row, as type and two values.
    const int slots[2][3] = {{87, 100, 5}, {89, 50, 0}};
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(m.m_aryBaseAttrib[s].nAttribType, slots[s][0]);
        EXPECT_EQ(m.m_aryBaseAttrib[s].nValue[0], slots[s][1]);
        EXPECT_EQ(m.m_aryBaseAttrib[s].nValue[1], slots[s][2]);
    }
    EXPECT_EQ(m.m_aryBaseAttrib[5].nAttribType, 0);
    EXPECT_EQ(m.m_aryMagicAttrib[3].nAttribType, 0);
    EXPECT_EQ(m.m_aryRequireAttrib[1].nAttribType, 0);

    KItem o;
    // 4 and 2 are the key in columns 2 and 3 of the row above.
    ASSERT_TRUE(ItemGen.Gen_Other(4, 2, 0, 1, 3, &o));
    // The 200 letters are cut to 127 so that the terminator still fits.
    EXPECT_EQ(std::strlen(o.m_szScript), 127u);
    EXPECT_EQ(o.m_btShortKey, 1);
    EXPECT_EQ(o.m_nMaxStack, 8);
    EXPECT_EQ(o.m_nPrice, 300);
    EXPECT_EQ(o.m_nParticularType, 0);
    EXPECT_EQ(o.m_shSetNum, -1);
}

TEST_F(ItemRecord, PropertyString) {
    // Row 26 goes with the particular type 2 and level 7 passed to Add below: 2 * 10 + 7 - 1 = 26.
    m_Tables.Row("MeleeWeapon.txt", 26,
                 {{4, "2"},
                  {10, "3"},
                  {12, "7"},
                  {13, "28"},
                  {14, "10"},
                  {15, "20"},
                  {16, "29"},
                  {17, "30"},
                  {18, "50"},
                  {19, "31"},
                  {20, "20"},
                  {21, "40"},
                  {46, ""}});
    // Blanks the remaining cells up to column 33 so that their defaults cannot slip into the
    // expected string.
    for (int c = 22; c <= 33; ++c)
        m_Tables.Cell("MeleeWeapon.txt", 26, c, "");
    ASSERT_TRUE(Load());
    std::string groups;
    for (int i = 0; i < 8; ++i)
        groups += "0,0,0,0,";
    const std::string head = "0,0,0,2,1,7,0,42,0,28,0,0,-1,0,0,";

    char text[600] = {};
    Item[ItemSet.Add(0, 0, 1, 7, 0, 0, 2, nullptr, 0, 42)].GetPropString(text, sizeof(text));
    EXPECT_EQ(std::string(text), head + groups);
    // The head has 33 characters and the eight groups have 8 each: 33 + 64 = 97.
    EXPECT_EQ(std::strlen(text), 97u);

    // The first entry packs two numbers: the low 16 bits are the type, 126, and the high 16 bits
    // hold 7, which is printed as 6. The value belonging to it lies eight entries further on, at
    // block[8].
    int block[16] = {(7 << 16) | 126};
    block[8] = 50;
    char with[600] = {};
    Item[ItemSet.Add(0, 0, 1, 7, 0, 0, 2, block, 0, 42)].GetPropString(with, sizeof(with));
    // Only the first group changes, so substr(8) drops one "0,0,0,0," and keeps the other seven.
    EXPECT_EQ(std::string(with), head + "126,50,-1,6," + groups.substr(8));

    char small[20];
    std::memset(small, 'x', sizeof(small));
    // The text is appended at the first zero byte in the buffer, so a buffer meant to be empty
    // must start with one.
    small[0] = 0;
    Item[1].GetPropString(small, sizeof(small));
    // Twenty bytes hold 19 characters and the terminator. The cut may fall anywhere, even inside a
    // number.
    EXPECT_EQ(std::string(small), (head + groups).substr(0, 19));

    // A wide record fits 565 bytes whole, and nothing past the given size is written.
    KItem wide;
    // Makes a 32-bit int print as -2139062144, eleven characters and so as long as an int can get.
    std::memset(static_cast<void *>(&wide), 0x80, sizeof(wide));
    char big[1000] = {};
    wide.GetPropString(big, sizeof(big));
    // One byte more than the size passed on, so that a write past the end would change full[565].
    char full[566];
    std::memset(full, 'x', sizeof(full));
    full[0] = 0;
    wide.GetPropString(full, 565);
    EXPECT_EQ(std::string(full), std::string(big));
    EXPECT_EQ(full[565], 'x');
    char unterminated[8];
    std::memset(unterminated, 'z', sizeof(unterminated));
    wide.GetPropString(unterminated, sizeof(unterminated));
    EXPECT_EQ(std::string(unterminated), "zzzzzzz") << "a full buffer only gets its terminator";
    // With size 0 not even a terminator may be written.
    char none[1] = {'y'};
    wide.GetPropString(none, 0);
    EXPECT_EQ(none[0], 'y');
}

class ItemOnNpc : public ItemFixture {
protected:
    // Builds an item with the given attribute types from slot 0 on and marks the remaining slots
    // absent with -1. The lists must not be longer than the arrays, because nothing checks the
    // index.
    KItem Worn(std::initializer_list<int> base, std::initializer_list<int> magic) {
        KItem item;
        for (auto &a : item.m_aryBaseAttrib)
            a.nAttribType = -1;
        for (auto &a : item.m_aryMagicAttrib)
            a.nAttribType = -1;
        int i = 0;
        for (int t : base)
            item.m_aryBaseAttrib[i++].nAttribType = t;
        i = 0;
        for (int t : magic)
            item.m_aryMagicAttrib[i++].nAttribType = t;
        return item;
    }
    KNpc m_Npc;
};

TEST_F(ItemOnNpc, BaseAndMagicSlots) {
    KItem item = Worn({85, 88}, {101, 102, 103, 104, 105, 106, 107, 108});
    {
        AttribLog log;
        item.ApplyMagicAttribToNPC(&m_Npc, 2, 1);
        // Of the first six magic slots, 0, 2 and 4 apply regardless, while 1, 3 and 5 are hidden
        // and limited by the second argument. Slots 6 and 7 are limited by the third. With 2 and 1
        // this leaves out 106 and 108.
        EXPECT_EQ(log.Types(), (std::vector<int>{85, 88, 101, 102, 103, 104, 105, 107}));
    }
    {
        AttribLog log;
        item.ApplyMagicAttribToNPC(&m_Npc, 0, 0);
        EXPECT_EQ(log.Types(), (std::vector<int>{85, 88, 101, 103, 105}));
    }
    {
        // Absent slots (type 0) still count against the hidden and gold allowances.
        KItem zero = Worn({}, {101, 0, 103, 104, 105, 106, 0, 108});
        AttribLog log;
        zero.ApplyMagicAttribToNPC(&m_Npc, 1, 1);
        // The type 0 in slot 1 uses up the one hidden attribute, so 104 is left out. The one in
        // slot 6 does the same to 108.
        EXPECT_EQ(log.Types(), (std::vector<int>{101, 0, 103, 105, 0}));
        zero.ApplyMagicAttribToNPC(nullptr, 1, 1);
        // A null NPC is ignored, so the log still has its five entries from the call before.
        EXPECT_EQ(log.got.size(), 5u);
    }
}

TEST_F(ItemOnNpc, HorseSplitByMode) {
    KItem horse = Worn({279, 111, 241, 114, 85}, {});
    // Detail type 10 makes the item a horse, the only kind here whose attributes are split.
    horse.m_nDetailType = 10;
    struct {
        int mode;
        // The two lists share no type and together make up the whole item. An attribute in both
        // would be applied twice to a rider, one in neither would be lost on foot and on mounting.
        // Modes other than 1, 2 and 100 leave everything to the mount.
        std::vector<int> walking, mount;
    } cases[] = {
        {1, {241, 114, 85}, {279, 111}},    {2, {241, 114}, {279, 111, 85}},   {100, {279, 111, 241, 114, 85}, {}},
        {-1, {}, {279, 111, 241, 114, 85}}, {7, {}, {279, 111, 241, 114, 85}},
    };
    for (auto &c : cases) {
        NpcSet.m_nItemDescMode = c.mode;
        m_Npc.m_RideHorse = 0;
        {
            AttribLog log;
            horse.ApplyMagicAttribToNPC(&m_Npc, 0, 0);
            EXPECT_EQ(log.Types(), c.walking) << c.mode;
        }
        m_Npc.m_RideHorse = 1;
        {
            AttribLog log;
            horse.ApplyMagicAttribToNPC(&m_Npc, 0, 0);
            // Once riding, the ordinary call applies the full set, whatever the mode.
            EXPECT_EQ(log.Types(), (std::vector<int>{279, 111, 241, 114, 85})) << c.mode;
        }
        {
            AttribLog log;
            horse.ApplyHorseAttribToNPC(&m_Npc);
            EXPECT_EQ(log.Types(), c.mount) << c.mode;
            // Both calls write to the same log, so it is emptied to look at the removal alone.
            log.got.clear();
            horse.RemoveHorseAttribFromNPC(&m_Npc);
            EXPECT_EQ(log.Types(), c.mount) << c.mode;
        }
    }
    // Other items ignore the mode.
    KItem ring = Worn({279, 85}, {});
    ring.m_nDetailType = 3;
    // This mode would withhold everything from a horse's owner on foot, so the ring shows that the
    // split depends on the detail type.
    NpcSet.m_nItemDescMode = -1;
    m_Npc.m_RideHorse = 0;
    AttribLog log;
    ring.ApplyMagicAttribToNPC(&m_Npc, 0, 0);
    EXPECT_EQ(log.Types(), (std::vector<int>{279, 85}));
}

TEST_F(ItemOnNpc, HiddenAttributesAndRemoval) {
    KItem item = Worn({}, {1, 2, 3, 4, 5, 6, 7, 107});
    item.m_aryMagicAttrib[7] = {107, {10, 2, 3}, 9};
    item.m_aryMagicAttrib[3] = {-1, {1, 1, 1}, 0};
    AttribLog log;
    // The hidden attributes are numbered from 1 and sit in the odd slots: number k is slot 2k - 1,
    // so 4 means slot 7 and 1 means slot 1.
    item.RemoveHiddenMagicAttribFromNPC(&m_Npc, 4);
    ASSERT_EQ(log.got.size(), 1u);
    const KMagicAttrib &r = log.got[0];
    EXPECT_EQ(r.nAttribType, 107);
    // Removal applies a copy with the values negated, which cancels what was added before. The
    // copy matters, because the item may be put on again.
    EXPECT_EQ(r.nValue[0], -10);
    EXPECT_EQ(r.nValue[1], -2);
    EXPECT_EQ(r.nValue[2], -3);
    EXPECT_EQ(r.nReserve, 0);
    EXPECT_EQ(item.m_aryMagicAttrib[7].nValue[0], 10) << "the item keeps its values";
    log.got.clear();
    item.ApplyHiddenMagicAttribToNPC(&m_Npc, 1);
    EXPECT_EQ(log.Types(), std::vector<int>{2});
    log.got.clear();
    // Only 1 to 4 name a hidden slot. Number 5 would be slot 9, beyond the eight magic slots, and
    // 0 would be slot -1.
    for (int k : {0, 5, -1})
        item.ApplyHiddenMagicAttribToNPC(&m_Npc, k);
    item.ApplyHiddenMagicAttribToNPC(&m_Npc, 2); // slot 3 has type -1
    item.RemoveHiddenMagicAttribFromNPC(nullptr, 4);
    item.ApplyHorseAttribToNPC(nullptr);
    EXPECT_TRUE(log.got.empty());
}

} // namespace
