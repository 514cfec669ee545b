#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/inventory_sort_fixture.h"
#include "core/item_list_fixture.h"
#include "core/player/item_set.h"
#include "net/client_globals.h"
#include "net/net_client_link.h"
#include "net/protocol_process.h"
#include "support/auto_play_recorder.h"
#include "support/core_fakes.h"
#include "support/item_msg_writer.h"

using testsupport::SyncItemFields;
using testsupport::SyncItemMessage;

namespace {

// System message texts as UTF-8, and every other notification as (id, param, nparam).
class ItemMsgNotes final : public IClientCallback {
public:
    void CoreDataChanged(unsigned int uDataId, uintptr_t uParam, intptr_t nParam) override {
        if (uDataId == CORE_NOTIFY_SYSTEM_MESSAGE && uParam) {
            const KSystemMessage *m = reinterpret_cast<const KSystemMessage *>(uParam);
            texts.push_back(tcvn2utf8(m->szMessage, 1));
            controls.push_back({m->eType, m->byConfirmType, m->byPriority, m->byParamSize});
        } else {
            notes.push_back({static_cast<int>(uDataId), static_cast<int>(uParam), static_cast<int>(nParam)});
        }
    }
    std::vector<std::string> texts;
    std::vector<std::vector<int>> controls;
    std::vector<std::vector<int>> notes;
};

class ItemMessages : public coretest::ItemListFixture {
protected:
    void SetUp() override {
        coretest::ItemListFixture::SetUp();
        g_CoreShell.SetCallDataChangedNofify(&m_Msg);
        m_bIsPlayerInGame = 0;
    }
    void TearDown() override {
        m_bIsPlayerInGame = 0;
        coretest::ItemListFixture::TearDown();
    }
    static void Feed(const testsupport::Bytes &b) { g_ProtocolProcess.ProcessNetMsg(b.data()); }
    static SyncItemFields Potion(uint32_t uId, int nX = 0, int nY = 0) {
        SyncItemFields f;
        f.uId = uId;
        f.nGenre = 1;
        f.nX = static_cast<uint8_t>(nX);
        f.nY = static_cast<uint8_t>(nY);
        return f;
    }
    static int Count(uint32_t uId) {
        int n = 0;
        for (int i = ItemSet.GetFirstUsed(); i; i = ItemSet.GetNextUsed(i))
            n += Item[i].GetID() == uId && List().FindSame(i) ? 1 : 0;
        return n;
    }
    static testsupport::Bytes Msg(std::initializer_list<int> bytes) {
        testsupport::Bytes b;
        for (int v : bytes)
            b.push_back(static_cast<uint8_t>(v));
        return b;
    }

    ItemMsgNotes m_Msg;
    testsupport::AutoPlayRecorder m_Auto;
};

TEST_F(ItemMessages, SyncCreatesItemWithTheSentFields) {
    SyncItemFields f = Potion(9001, 2, 1);
    f.nLevel = 3;
    f.aMagicType[0] = 0xFFFF;
    f.aMagicType[1] = 0x0011;
    f.aMagicValue3[1] = 4;
    f.aMagicValue1[1] = 25;
    f.aMagicType[2] = 400; // outside the attribute table: kept as sent
    f.nAppearance = 0x12345678;
    f.nSeed = 77;
    f.uVersion = 5;
    f.uGenerateValue = 12;
    f.nStack = 3;
    f.nTradeLock = 1;
    m_bIsPlayerInGame = 1;
    Feed(SyncItemMessage(f));

    const int n = List().SearchID(9001);
    ASSERT_GT(n, 0);
    const KItem &it = Item[n];
    EXPECT_EQ(it.m_btLevel, 3);
    EXPECT_EQ(it.m_aryMagicAttrib[0].nAttribType, -1);
    EXPECT_EQ(it.m_aryMagicAttrib[1].nAttribType, 17);
    EXPECT_EQ(it.m_aryMagicAttrib[1].nValue[0], 25);
    EXPECT_EQ(it.m_aryMagicAttrib[1].nValue[1], -1);
    EXPECT_EQ(it.m_aryMagicAttrib[1].nValue[2], 4);
    EXPECT_EQ(it.m_aryMagicAttrib[2].nAttribType, 400);
    EXPECT_EQ(static_cast<uint16_t>(it.m_shChangeAppearance), 0x5678);
    EXPECT_EQ(it.m_nRandSeed, 77);
    EXPECT_EQ(it.m_nVersion, 5);
    EXPECT_EQ(it.m_nGenerateValue, 12);
    EXPECT_EQ(it.m_nStackNum, 3);
    EXPECT_EQ(it.m_btTradeLock, 1);
    EXPECT_EQ(Me().m_btTaskChanged, 1);
    bool bFound = false;
    for (PlayerItem *p = List().GetFirstItem(); p && p->nIdx; p = List().GetNextItem())
        if (p->nIdx == n) {
            bFound = true;
            EXPECT_EQ(std::vector<int>({p->nPlace, p->nX, p->nY}), std::vector<int>({3, 2, 1}));
        }
    EXPECT_TRUE(bFound);
    EXPECT_TRUE(m_Auto.calls.empty());
}

TEST_F(ItemMessages, SyncReplacesEveryCopyAndGoldRecord) {
    testsupport::ItemSpec s = testsupport::Potion();
    s.uId = 9002;
    ASSERT_TRUE(AddNew(s, ITEM_PLACE_BAG, 0, 0));
    ASSERT_TRUE(AddNew(s, ITEM_PLACE_BAG, 1, 0));
    const int nUsed = ItemSet.GetUsedCount();
    SyncItemFields f = Potion(9002, 3, 3);
    Feed(SyncItemMessage(f));
    EXPECT_EQ(Count(9002), 1);
    EXPECT_EQ(ItemSet.GetUsedCount(), nUsed - 1);

    SyncItemFields g = Potion(9003, 4, 0);
    g.nClass = 2;
    g.uDetail = 9;
    Feed(SyncItemMessage(g));
    const int n = List().SearchID(9003);
    ASSERT_GT(n, 0);
    EXPECT_EQ(Item[n].m_nGoldRecord, 9);
}

TEST_F(ItemMessages, SyncRefusalsAndFailures) {
    const std::string stop = "StopAutoWithError ";
    struct Case {
        const char *name;
        uint32_t uMode;
        uint32_t uId;
        int nX;
        std::vector<std::string> calls;
    } cases[] = {
        {"update of an unknown id", 0, 9101, 0, {}},
        {"server id 0", 1, 0, 0, {}},
        {"mode 3", 3, 9102, 0,
         {"MarkAutoInventoryIncomplete", stop + "Trang thai dong bo vat pham khong hop le."}},
        {"cell outside the bag", 1, 9103, 200,
         {"MarkAutoInventoryIncomplete", stop + "Khong the cap nhat tui do. Hay dang nhap lai nhan vat."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_Auto.calls.clear();
        const int nUsed = ItemSet.GetUsedCount();
        SyncItemFields f = Potion(c.uId, c.nX);
        f.uMode = c.uMode;
        Feed(SyncItemMessage(f));
        EXPECT_EQ(m_Auto.calls, c.calls);
        EXPECT_EQ(ItemSet.GetUsedCount(), nUsed);
        EXPECT_EQ(List().SearchID(c.uId), 0);
    }
}

TEST_F(ItemMessages, SyncWithAFullPoolStops) {
    while (ItemSet.FindFree())
        ASSERT_TRUE(Make(testsupport::Potion()));
    Feed(SyncItemMessage(Potion(9201)));
    EXPECT_EQ(m_Auto.calls, std::vector<std::string>({"MarkAutoInventoryIncomplete",
                                                      "StopAutoWithError Du lieu vat pham chua dong bo. Hay dang "
                                                      "nhap lai nhan vat."}));
}

TEST_F(ItemMessages, SyncOfAWornItemSparesTheLifeUntilTheServerSaysSo) {
    testsupport::ItemSpec s = testsupport::Equipment(2);
    s.uId = 9301;
    int n = 0;
    ASSERT_TRUE(AddNew(s, ITEM_PLACE_BAG, 0, 0, &n));
    Item[n].m_nEquippedSlot = 1;
    MyNpc().m_CurrentLife = 900;
    MyNpc().m_CurrentLifeMax = 1000;
    MyNpc().m_ServerResources = 0;
    // The recalculation brings the maximum back to its base, below the life.
    MyNpc().m_BaseLifeMax = 500;
    SyncItemFields f;
    f.uMode = 2;
    f.uId = 9301;
    f.uDetail = 2;
    Feed(SyncItemMessage(f));
    EXPECT_EQ(MyNpc().m_ServerResources, 1);
    EXPECT_EQ(MyNpc().m_CurrentLife, 900);
    EXPECT_EQ(MyNpc().m_CurrentLifeMax, 500);
}

TEST_F(ItemMessages, ApplyOneSyncItemThroughTheInterface) {
    g_InstallNetClient();
    KDispatchRecorder rec;
    g_ProtocolProcess.SetDispatchRecorder(&rec);
    const testsupport::Bytes b = SyncItemMessage(Potion(9401, 1, 2));
    EXPECT_TRUE(g_pNetClient->ApplySyncItem(b.data(), b.size()));
    g_ProtocolProcess.SetDispatchRecorder(nullptr);
    EXPECT_EQ(rec.m_nTotal, 0u);
    const int n = List().SearchID(9401);
    ASSERT_GT(n, 0);
    EXPECT_EQ(Item[n].m_wGenre, 1);
}

TEST_F(ItemMessages, RemoveMoveAndStoreBox) {
    testsupport::ItemSpec s = testsupport::Potion();
    s.uId = 9501;
    ASSERT_TRUE(AddNew(s, ITEM_PLACE_BAG, 0, 0));
    ASSERT_TRUE(AddNew(s, ITEM_PLACE_BAG, 1, 0));
    m_Msg.notes.clear();
    Feed(Msg({110, 0x1D, 0x25, 0, 0})); // 9501
    EXPECT_EQ(Count(9501), 0);
    ASSERT_FALSE(m_Msg.notes.empty());
    EXPECT_EQ(m_Msg.notes.back(), std::vector<int>({CORE_NOTIFY_ITEM_REMOVED, 5, 9501}));
    m_Msg.notes.clear();
    Feed(Msg({110, 0x1D, 0x25, 0, 0}));
    EXPECT_EQ(m_Msg.notes, std::vector<std::vector<int>>({{CORE_NOTIFY_ITEM_REMOVED, 5, 9501}}));
    m_Msg.notes.clear();
    Feed(Msg({110, 0, 0, 0, 0}));
    EXPECT_TRUE(m_Msg.notes.empty());

    Feed(Msg({136, 3, 9, 9, 3, 8, 8})); // nothing there
    EXPECT_EQ(m_Auto.calls, std::vector<std::string>({"MarkAutoInventoryIncomplete",
                                                      "StopAutoWithError Vi tri vat pham khong khop server. Hay "
                                                      "dang nhap lai nhan vat."}));
    m_Msg.notes.clear();
    Feed(Msg({125, 0, 0, 0, 0}));
    EXPECT_EQ(m_Msg.notes, std::vector<std::vector<int>>({{CORE_NOTIFY_STORE_BOX_OPEN, 0, 0}}));
}

TEST_F(ItemMessages, DurabilityWarnsAndBreaks) {
    const std::string warn = "Trang bị Sword sắp hỏng hãy đến thợ rèn để sửa chửa lại";
    const std::string broken = "Trang bị Sword đã bị hỏng rồi";
    struct Case {
        const char *name;
        int nBaseline;
        int nDur;
        int nChange;
        std::vector<std::string> texts;
        bool bRecalc;
    } cases[] = {
        {"above the threshold", 10, 50, -38, {}, false},
        {"at the threshold", 10, 50, -40, {warn}, false},
        {"worn out", 10, 5, -5, {broken}, true},
        {"baseline 0", 0, 2, -1, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::WriteFile(m_Dir.file("settings/item/AbradeRate.ini"),
                                           "[Main]\nWarningBaseline=" + std::to_string(c.nBaseline) + "\n"));
        ItemSet.Init();
        testsupport::ItemSpec s = testsupport::Equipment(0);
        s.uId = 9600;
        s.nDur = c.nDur;
        s.base = {{0, 31, 100}};
        const int n = Make(s);
        ASSERT_GT(n, 0);
        std::strcpy(Item[n].m_szName, "Sword");
        m_Msg.texts.clear();
        m_Msg.controls.clear();
        // Sentinels that only a recalculation of the own NPC overwrites.
        MyNpc().m_BaseLifeMax = 700;
        MyNpc().m_CurrentLifeMax = 1234;
        MyNpc().m_PhysicsDamage.nValue[0] = -7;
        const uint32_t ch = static_cast<uint32_t>(c.nChange);
        Feed(Msg({149, 0x80, 0x25, 0, 0, int(ch & 0xFF), int(ch >> 8 & 0xFF), int(ch >> 16 & 0xFF), int(ch >> 24)}));
        EXPECT_EQ(Item[n].GetDurability(), c.nDur + c.nChange);
        EXPECT_EQ(m_Msg.texts, c.texts);
        for (const auto &ctl : m_Msg.controls)
            EXPECT_EQ(ctl, std::vector<int>({0, 0, 0, 0}));
        EXPECT_EQ(MyNpc().m_PhysicsDamage.nValue[0] != -7, c.bRecalc) << "damage";
        EXPECT_EQ(MyNpc().m_CurrentLifeMax, c.bRecalc ? 700 : 1234) << "attributes";
        ItemSet.Remove(n);
    }
    m_Msg.texts.clear();
    Feed(Msg({149, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(m_Msg.texts.empty());
}

TEST_F(ItemMessages, ScriptActionForwardedOnlyWhenItsContentFits) {
    // Total 23 + content bytes; length field = total - 1; content length at 19.
    auto make = [](int nLengthField, int32_t nContent, int nBytes) {
        testsupport::Bytes b(static_cast<size_t>(23 + nBytes), 0);
        b[0] = 113;
        b[1] = static_cast<uint8_t>(nLengthField);
        b[2] = static_cast<uint8_t>(nLengthField >> 8);
        std::memcpy(&b[19], &nContent, 4);
        return b;
    };
    struct Case {
        const char *name;
        testsupport::Bytes msg;
    } refused[] = {
        {"length field 21", make(21, 0, 0)},
        {"content beyond the message", make(32, 100, 10)},
        {"negative content", make(32, -1, 10)},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        m_Msg.notes.clear();
        m_Msg.texts.clear();
        g_ProtocolProcess.SyncScriptAction(c.msg.data());
        EXPECT_TRUE(m_Msg.notes.empty());
        EXPECT_TRUE(m_Msg.texts.empty());
    }
}

} // namespace

// The inventory sort against the real item-sync handler rather than the test stand-in.
class SortWithRealSync : public coretest::SortFixture {};

TEST_F(SortWithRealSync, WholeSortAppliesTheSnapshotThroughTheHandler) {
    m_Server.applySyncItem = [](const uint8_t *p, size_t n) {
        if (n != 154)
            return false;
        g_ProtocolProcess.s2cSyncItem(p);
        return true;
    };
    ThreeItems();
    ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
    EXPECT_EQ(RunToEnd(), 2) << List().GetInventorySortFailure();
    // The same end as with the stand-in: the two potions merged into one stack.
    EXPECT_EQ(Bag().size(), 2u);
    EXPECT_GT(List().SearchID(7001), 0);
    EXPECT_EQ(List().SearchID(7002), 0);
    ASSERT_GT(List().SearchID(7003), 0);
    EXPECT_EQ(Item[List().SearchID(7003)].m_nStackNum, 80);
    EXPECT_TRUE(m_Notes.messages.empty());
}

// Each remaining field of the item sync, read back from the created item, with the locks taken as
// "above 0" and the upgrade count kept only within 0..10.
TEST_F(ItemMessages, SyncFieldsReadBack) {
    struct Case {
        const char *name;
        uint32_t uId;
        int32_t nShop, nTrade, nDrop, nEnhance;
        int shop, trade, drop, enhance;
    } cases[] = {
        {"locks set", 9101, 5, 1, 2, 7, 1, 1, 1, 7},
        {"locks clear", 9102, 0, -1, 0, 10, 0, 0, 0, 10},
        {"upgrades out of range", 9103, -5, 0, 1, 11, 0, 0, 1, 0},
    };
    int nX = 0;
    for (const Case &c : cases) {
        SyncItemFields f = Potion(c.uId, nX++, 0);
        f.nClass = 1;
        f.nGenre = 1;
        f.uDetail = 2;
        f.uParticular = 3;
        f.nLevel = 4;
        f.uDurability = 55;
        f.nStack = 6;
        f.nTimeStamp = 123456;
        f.nExpireMode = -2;
        f.nExpireTime = 654321;
        f.nShopLock = c.nShop;
        f.nTradeLock = c.nTrade;
        f.nDropLock = c.nDrop;
        f.nExtraValue = -99;
        f.nWealth = 4444;
        f.nEnhance = c.nEnhance;
        f.nServerValue = 0x7A5A5A5A;
        f.aMagicType[7] = 12;
        f.aMagicValue3[7] = 0x0102;
        f.aMagicValue1[7] = -30;
        Feed(SyncItemMessage(f));
        const int n = List().SearchID(c.uId);
        ASSERT_GT(n, 0) << c.name;
        const KItem &it = Item[n];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(it.GetID(), c.uId);
        EXPECT_EQ(it.m_btClass, 1);
        EXPECT_EQ(it.m_wGenre, 1);
        EXPECT_EQ(it.m_nDetailType, 2);
        EXPECT_EQ(it.m_nParticularType, 3);
        EXPECT_EQ(it.m_btLevel, 4);
        EXPECT_EQ(it.GetDurability(), 55);
        EXPECT_EQ(it.m_nStackNum, 6);
        EXPECT_EQ(it.m_nTimeStamp, 123456);
        EXPECT_EQ(it.m_shExpireMode, -2);
        EXPECT_EQ(it.m_nExpireTime, 654321);
        EXPECT_EQ(it.m_btShopLock, c.shop);
        EXPECT_EQ(it.m_btTradeLock, c.trade);
        EXPECT_EQ(it.m_btDropLock, c.drop);
        EXPECT_EQ(it.m_nExtraValue, -99);
        EXPECT_EQ(it.m_nWealth, 4444);
        EXPECT_EQ(it.m_wEnhanceTimes, c.enhance);
        EXPECT_EQ(it.m_nServerValue, 0x7A5A5A5A);
        EXPECT_EQ(it.m_aryMagicAttrib[7].nAttribType, 12);
        EXPECT_EQ(it.m_aryMagicAttrib[7].nValue[0], -30);
        EXPECT_EQ(it.m_aryMagicAttrib[7].nValue[2], 0x0102);
    }
}

// The shop record of the sale-box message, each value read back from the player's shop state.
TEST_F(ItemMessages, SaleBoxFieldsReadBack) {
    struct Case {
        int32_t shop, mode;
        uint8_t rate;
        int32_t v0, v1, v2;
    } cases[] = {{7, 2, 110, 11, -22, 33}, {0, 0, 0, 0, 0, 0}, {-1, -5, 255, INT32_MAX, INT32_MIN, 1}};
    for (const Case &c : cases) {
        m_Msg.notes.clear();
        testsupport::SaleBoxFields f;
        f.nShop = c.shop;
        f.nMode = c.mode;
        f.nPriceRate = c.rate;
        f.nValue[0] = c.v0;
        f.nValue[1] = c.v1;
        f.nValue[2] = c.v2;
        const testsupport::Bytes m = testsupport::OpenSaleBoxMessage(f);
        ASSERT_EQ(m.size(), 25u);
        Feed(m);
        const KPlayer &me = Me();
        SCOPED_TRACE(c.shop);
        EXPECT_EQ(me.m_nBuySellShop, c.shop);
        EXPECT_EQ(me.m_nBuySellWord, c.mode);
        EXPECT_EQ(me.m_btPriceRate, c.rate);
        EXPECT_EQ(me.m_nBuySellWord2, c.v0);
        EXPECT_EQ(me.m_nBuySellWords[0], c.v1);
        EXPECT_EQ(me.m_nBuySellWords[1], c.v2);
        EXPECT_EQ(m_Msg.notes, std::vector<std::vector<int>>({{CORE_NOTIFY_NPC_SHOP_OPEN, 0, 0}}));
    }
}
