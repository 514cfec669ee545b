/*
 * Applies the server's item messages to the client. Each handler copies the packed bytes into a
 * local struct or passes them on with a size, then changes the client player's item list, the
 * global Item table or a shop, view or auction object. The item list and the Item table must
 * agree: an item is created in ItemSet first, filled, and only then placed in the list. When a
 * synced item or an automatic move cannot be applied, automatic play is stopped with an error
 * text.
 */
#include "net/protocol_process.h"

#include <cstddef>
#include <cstring>

#include "base/code_page.h"
#include "base/sprintf.h"
#include "core/npc/npc.h"
#include "core/npc/state_node.h"
#include "core/player/auction_item.h"
#include "core/player/buy_sell.h"
#include "core/player/equip_item.h"
#include "core/player/item.h"
#include "core/player/item_list.h"
#include "core/player/inventory_sort.h"
#include "core/player/item_set.h"
#include "core/player/player.h"
#include "core/player/store_item.h"
#include "core/world/auto_play.h"
#include "core/world/client_callback.h"
#include "net/client_globals.h"
#include "net/player_msg_helpers.h"

#pragma pack(push, 1)
// Mirrors the wire byte for byte, which is why packing is 1 and the size and offsets are asserted
// below. A changed field shifts every later one.
struct S2C_SYNC_ITEM_MSG {
    uint8_t ProtocolType;
    // 1 adds the item, replacing entries with the same id; 2 updates a known item and recalculates
    // the player's attributes; 0 only updates. From 3 up it is an error.
    uint32_t m_dwMode;
    uint32_t m_dwID;
    uint8_t m_btClass;
    uint8_t m_btGenre;
    // Stored as the detail type for classes 0 and 1, and as the gold record for higher classes.
    uint32_t m_dwDetail;
    uint32_t m_dwParticular;
    uint8_t m_btSeries;
    uint8_t m_btLevel;
    uint8_t m_btPlace;
    uint8_t m_btX;
    uint8_t m_btY;
    uint32_t m_dwGenerateValue;
    int32_t m_aMagicParam[16]; // per attribute i: [i] type | third value << 16, [8 + i] first value
    uint16_t m_wVersion;
    uint32_t m_dwDurability;
    int32_t m_nRandSeed;
    int32_t m_nStackNum;
    int32_t m_nTimeStamp;
    int16_t m_shExpireMode;
    uint8_t m_btUnused1[2];
    int32_t m_nExpireTime;
    int32_t m_nShopLock;
    int32_t m_nTradeLock;
    int32_t m_nDropLock;
    int32_t m_nExtraValue;
    int32_t m_nChangeAppearance;
    int32_t m_nWealth;
    int32_t m_nEnhanceTimes;
    int32_t m_nServerValue;
    uint8_t m_btUnused2[4];
};
struct S2C_REMOVE_ITEM_MSG {
    uint8_t ProtocolType;
    uint32_t m_dwID;
};
struct S2C_MOVE_ITEM_MSG {
    uint8_t ProtocolType;
    uint8_t m_btPlace1, m_btX1, m_btY1;
    uint8_t m_btPlace2, m_btX2, m_btY2;
};
struct S2C_OPEN_SALE_BOX_MSG {
    uint8_t ProtocolType;
    BuySellInfo m_Info;
};
struct S2C_ITEM_CHANGE_DURABILITY_MSG {
    uint8_t ProtocolType;
    int32_t m_nItemID;
    int32_t m_nChange;
};
#pragma pack(pop)
// 28 bytes of header, 64 of magic parameters and 62 of trailing fields make 154.
static_assert(sizeof(S2C_SYNC_ITEM_MSG) == 154, "");
static_assert(offsetof(S2C_SYNC_ITEM_MSG, m_aMagicParam) == 28, "");
static_assert(offsetof(S2C_SYNC_ITEM_MSG, m_wVersion) == 92, "");
static_assert(offsetof(S2C_SYNC_ITEM_MSG, m_nServerValue) == 146, "");
static_assert(sizeof(S2C_REMOVE_ITEM_MSG) == 5, "");
static_assert(sizeof(S2C_MOVE_ITEM_MSG) == 7, "");
static_assert(sizeof(S2C_OPEN_SALE_BOX_MSG) == 25, "");
static_assert(sizeof(S2C_ITEM_CHANGE_DURABILITY_MSG) == 9, "");

namespace {

const char kBadMode[] = "Trang thai dong bo vat pham khong hop le.";
const char kNoItem[] = "Du lieu vat pham chua dong bo. Hay dang nhap lai nhan vat.";
const char kListRefused[] = "Khong the cap nhat tui do. Hay dang nhap lai nhan vat.";
const char kMoveRefused[] = "Vi tri vat pham khong khop server. Hay dang nhap lai nhan vat.";

constexpr auto kWearWarning = g_MakeTcvn("Trang bị %s sắp hỏng hãy đến thợ rèn để sửa chửa lại");
constexpr auto kWornOut = g_MakeTcvn("Trang bị %s đã bị hỏng rồi");

// Stops automatic play because the own list no longer matches the server.
void StopInventorySync(const char *pText) {
    g_pAutoPlay->MarkAutoInventoryIncomplete();
    g_pAutoPlay->StopAutoWithError(pText);
}

// Copies instead of casting because pMsg need not be aligned for T. It reads sizeof(T) bytes
// unchecked, so the caller must pass a complete message.
template <class T> T Read(const unsigned char *pMsg) {
    T m;
    std::memcpy(&m, pMsg, sizeof(T));
    return m;
}

void ShowItemText(const char *pFormat, const KItem &item) {
    char szName[sizeof(item.m_szName)];
    std::memcpy(szName, item.m_szName, sizeof(szName));
    // A name that fills its array has no terminator, so the last byte is forced to zero before %s
    // reads it.
    szName[sizeof(szName) - 1] = 0;
    KSystemMessage msg = {};
    t_snprintf(msg.szMessage, sizeof(msg.szMessage), pFormat, szName);
    CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, reinterpret_cast<uintptr_t>(&msg), 0);
}

// Overwrites the item's fields with the server's values, for new and known items alike. Series and
// position are not written here: the series goes in through ItemSet.Add and the position through
// the list.
void WriteSyncedFields(KItem &it, const S2C_SYNC_ITEM_MSG &m) {
    it.SetID(m.m_dwID);
    it.m_btClass = m.m_btClass;
    it.m_wGenre = m.m_btGenre;
    if (m.m_btClass <= 1)
        it.m_nDetailType = static_cast<int32_t>(m.m_dwDetail);
    else
        it.m_nGoldRecord = static_cast<int32_t>(m.m_dwDetail);
    it.m_nParticularType = static_cast<int32_t>(m.m_dwParticular);
    it.m_btLevel = m.m_btLevel;
    it.SetDurability(static_cast<int>(m.m_dwDurability));
    it.m_nStackNum = m.m_nStackNum;
    it.m_nTimeStamp = m.m_nTimeStamp;
    it.m_shExpireMode = m.m_shExpireMode;
    it.m_nExpireTime = m.m_nExpireTime;
    // Only a positive number sets a lock; zero and negative values clear it.
    it.m_btShopLock = m.m_nShopLock > 0;
    it.m_btTradeLock = m.m_nTradeLock > 0;
    it.m_btDropLock = m.m_nDropLock > 0;
    it.m_nExtraValue = m.m_nExtraValue;
    // Keeps the low 16 bits as a signed number, so 0x0001FFFF becomes -1.
    it.m_shChangeAppearance = static_cast<int16_t>(static_cast<uint32_t>(m.m_nChangeAppearance) & 0xFFFF);
    it.m_nWealth = m.m_nWealth;
    it.SetEnhanceTimes(m.m_nEnhanceTimes);
    it.m_nServerValue = m.m_nServerValue;
    // Bounded by the item's own array and by the 8 attributes the message carries. A type word of
    // 0x0005000A with 30 in slot 8 + i gives type 10, first value 30 and third value 5.
    for (int i = 0; i < ITEM_MAGIC_COUNT && i < 8; ++i) {
        const uint32_t uTypeWord = static_cast<uint32_t>(m.m_aMagicParam[i]);
        KMagicAttrib &a = it.m_aryMagicAttrib[i];
        // The type is int16 on the wire: 0xFFFF is the empty mark -1, not attribute 65535.
        a.nAttribType = static_cast<int16_t>(uTypeWord & 0xFFFF);
        a.nValue[0] = m.m_aMagicParam[8 + i];
        a.nValue[1] = -1;
        // The shift is done on an unsigned word, so the third value lies between 0 and 65535 and
        // is never negative.
        a.nValue[2] = static_cast<int32_t>(uTypeWord >> 16);
    }
    it.m_nRandSeed = m.m_nRandSeed;
    it.m_nVersion = m.m_wVersion;
    it.m_nGenerateValue = static_cast<int32_t>(m.m_dwGenerateValue);
}

} // namespace

// Adds or updates one item of the client player, depending on the mode. A message with id 0 is
// ignored before its mode is even looked at.
void KProtocolProcess::s2cSyncItem(const unsigned char *pMsg) {
    if (!pMsg || !Player || !Item)
        return;
    const S2C_SYNC_ITEM_MSG m = Read<S2C_SYNC_ITEM_MSG>(pMsg);
    if (m.m_dwID == 0)
        return;
    if (m.m_dwMode >= 3) {
        StopInventorySync(kBadMode);
        return;
    }
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    KItemList &list = me.m_ItemList;
    int nIdx = list.SearchID(m.m_dwID);
    // An update for an id the list does not hold is dropped quietly; only mode 1 may bring in a
    // new one.
    if (!nIdx && m.m_dwMode != 1)
        return;
    KResourceRecalcScope scope(g_OwnNpc(), 0, 1, 1);
    bool bCreated = false;
    if (m.m_dwMode == 1) {
        // Clears out every entry with this id before the new item is made, so that a repeated add
        // does not leave duplicates. The count limits the loop to MAX_ITEM rounds should the
        // search keep finding entries.
        for (int i = 0; i < MAX_ITEM; ++i) {
            const int nOld = list.SearchAllID(m.m_dwID);
            if (!nOld)
                break;
            if (!list.Remove(nOld)) {
                StopInventorySync(kListRefused);
                return;
            }
        }
        nIdx = ItemSet.Add(m.m_btClass, m.m_btGenre, m.m_btSeries, m.m_btLevel, static_cast<int>(m.m_dwGenerateValue),
                           static_cast<int>(m.m_dwDetail), static_cast<int>(m.m_dwParticular), nullptr, m.m_wVersion,
                           m.m_nRandSeed);
        bCreated = nIdx != 0;
    }
    // Index 0 means no item, here after a failed ItemSet.Add. The check also keeps the access to
    // Item inside its array.
    if (nIdx <= 0 || nIdx >= MAX_ITEM) {
        StopInventorySync(kNoItem);
        return;
    }
    KItem &it = Item[nIdx];
    // Only items worn in slots 0 to 17 set this mark.
    if (m.m_dwMode == 2 && it.m_nEquippedSlot >= 0 && it.m_nEquippedSlot <= 17) {
        if (KNpc *pNpc = g_OwnNpc())
            pNpc->m_ServerResources = 1;
    }
    WriteSyncedFields(it, m);
    // The fields must be written before the item enters the list. FindSame comes first so that an
    // index already listed is not added twice.
    if (m.m_dwMode == 1 && !list.FindSame(nIdx) && !list.Add(nIdx, m.m_btPlace, m.m_btX, m.m_btY)) {
        // The list refused the item, so it is taken out of ItemSet again; otherwise its slot would
        // stay occupied with no owner.
        if (bCreated)
            ItemSet.Remove(nIdx);
        StopInventorySync(kListRefused);
        return;
    }
    // Runs after WriteSyncedFields so that the recalculation sees the new values.
    if (m.m_dwMode == 2)
        me.SetPlayerAttribute();
    if (m_bIsPlayerInGame)
        me.m_btTaskChanged = 1;
}

void KProtocolProcess::s2cRemoveItem(const unsigned char *pMsg) {
    if (!pMsg || !Player)
        return;
    const S2C_REMOVE_ITEM_MSG m = Read<S2C_REMOVE_ITEM_MSG>(pMsg);
    if (m.m_dwID == 0)
        return;
    KItemList &list = Player[CLIENT_PLAYER_INDEX].m_ItemList;
    // Removes all entries with this id, stopping when none is left or the list refuses one.
    for (int i = 0; i < MAX_ITEM; ++i) {
        const int nIdx = list.SearchAllID(m.m_dwID);
        if (!nIdx || !list.Remove(nIdx))
            break;
    }
    // Sent even when no entry was found.
    CoreDataChanged(CORE_NOTIFY_ITEM_REMOVED, 5, static_cast<intptr_t>(m.m_dwID));
}

void KProtocolProcess::s2cMoveItem(const unsigned char *pMsg) {
    if (!pMsg || !Player)
        return;
    const S2C_MOVE_ITEM_MSG m = Read<S2C_MOVE_ITEM_MSG>(pMsg);
    const ItemPos from = {m.m_btPlace1, m.m_btX1, m.m_btY1};
    const ItemPos to = {m.m_btPlace2, m.m_btX2, m.m_btY2};
    Player[CLIENT_PLAYER_INDEX].m_ItemList.ExchangeItem(&from, &to);
}

void KProtocolProcess::s2cItemAutoMove(const unsigned char *pMsg) {
    if (!pMsg || !Player)
        return;
    const S2C_MOVE_ITEM_MSG m = Read<S2C_MOVE_ITEM_MSG>(pMsg);
    const ItemPos from = {m.m_btPlace1, m.m_btX1, m.m_btY1};
    const ItemPos to = {m.m_btPlace2, m.m_btX2, m.m_btY2};
    // A refused move means the local positions differ from the server's, so automatic play must
    // not go on with them.
    if (!Player[CLIENT_PLAYER_INDEX].m_ItemList.AutoMoveItem(from, to))
        StopInventorySync(kMoveRefused);
}

void KProtocolProcess::OpenSaleBox(const unsigned char *pMsg) {
    if (!pMsg)
        return;
    // The record sits unaligned inside the packed message: the shop reads an aligned copy.
    BuySellInfo info;
    std::memcpy(&info, pMsg + offsetof(S2C_OPEN_SALE_BOX_MSG, m_Info), sizeof info);
    BuySell.OpenSale(&info);
}

void KProtocolProcess::OpenStoreBox(const unsigned char *pMsg) {
    if (!pMsg)
        return;
    CoreDataChanged(CORE_NOTIFY_STORE_BOX_OPEN, 0, 0);
}

// Applies a relative change to the durability and warns the player. The item is looked up in
// ItemSet by id, not in the player's list.
void KProtocolProcess::ItemChangeDurability(const unsigned char *pMsg) {
    if (!pMsg || !Item)
        return;
    const S2C_ITEM_CHANGE_DURABILITY_MSG m = Read<S2C_ITEM_CHANGE_DURABILITY_MSG>(pMsg);
    const int nIdx = ItemSet.SearchID(static_cast<uint32_t>(m.m_nItemID));
    if (nIdx <= 0 || nIdx >= MAX_ITEM)
        return;
    KItem &it = Item[nIdx];
    // Added in 64 bits and then clamped, because two int values can overflow an int.
    const int64_t nSum = static_cast<int64_t>(it.GetDurability()) + m.m_nChange;
    const int nDur = nSum > INT32_MAX ? INT32_MAX : nSum < INT32_MIN ? INT32_MIN : static_cast<int>(nSum);
    it.SetDurability(nDur);
    if (nDur != 0) {
        const int nBaseline = ItemSet.GetWarningBaseline();
        // The baseline divides the maximum: with a maximum of 60 and a baseline of 10, the warning
        // comes at 6 or below. A baseline of 0 gives threshold 0, so only a negative durability
        // warns.
        const int nThreshold = nBaseline != 0 ? it.GetMaxDurability() / nBaseline : 0;
        if (nDur <= nThreshold)
            ShowItemText(kWearWarning.c_str(), it);
        return;
    }
    if (Player) {
        KPlayer &me = Player[CLIENT_PLAYER_INDEX];
        // Reached only at durability exactly 0. For genre 0 with detail type 0 or 1 the damage is
        // recalculated as well, before the general attributes.
        if (it.GetGenre() == 0 && (it.GetDetailType() == 0 || it.GetDetailType() == 1))
            me.SetNpcDamageAttrib();
        me.SetPlayerAttribute();
    }
    ShowItemText(kWornOut.c_str(), it);
}

// Like the store and auction handlers below, passes on the fixed size of its message kind, not a
// length taken from the bytes.
void KProtocolProcess::s2cViewItem(const unsigned char *pMsg) {
    if (pMsg)
        g_cEquipItem.GetItem(pMsg, S2C_VIEW_ITEM_SIZE);
}

void KProtocolProcess::s2cViewData(const unsigned char *pMsg) {
    if (pMsg)
        g_cEquipItem.GetData(pMsg, S2C_VIEW_DATA_SIZE);
}

void KProtocolProcess::s2cSyncStoreItem(const unsigned char *pMsg) {
    if (pMsg)
        g_cStoreItem.GetItem(pMsg, S2C_SYNC_STORE_ITEM_SIZE);
}

void KProtocolProcess::s2cViewStoreItem(const unsigned char *pMsg) {
    if (pMsg)
        g_cStoreItem.GetData(pMsg, S2C_VIEW_STORE_ITEM_SIZE);
}

void KProtocolProcess::s2cBuyStoreItem(const unsigned char *pMsg) {
    if (pMsg)
        g_cStoreItem.FinishBuy(pMsg, S2C_BUY_STORE_ITEM_SIZE);
}

void KProtocolProcess::s2cAuctionItem(const unsigned char *pMsg) {
    if (pMsg)
        g_cAuctionItem.GetData(pMsg, S2C_AUCTION_ITEM_SIZE);
}

void KProtocolProcess::s2cInventorySortReply(const unsigned char *pMsg) {
    if (pMsg && Player)
        Player[CLIENT_PLAYER_INDEX].m_ItemList.OnModernInventorySortReply(pMsg, SORT_REPLY_SIZE);
}

void KProtocolProcess::SyncScriptAction(const unsigned char *pMsg) {
    if (!pMsg || !Player)
        return;
    // The receiver reads the fixed part to 22 and then the content from 23: both must lie
    // inside the message before it is forwarded.
    const int nTotal = (pMsg[1] | pMsg[2] << 8) + 1;
    if (nTotal < 23)
        return;
    int32_t nContent;
    std::memcpy(&nContent, pMsg + 19, 4);
    // Compared with the room left after the fixed 23 bytes: a 30-byte message may claim at most 7.
    // Subtracting on this side avoids the overflow that adding 23 to nContent could cause.
    if (nContent < 0 || nContent > nTotal - 23)
        return;
    Player[CLIENT_PLAYER_INDEX].OnScriptAction(pMsg, nTotal);
}
