#pragma once

// Writers of the item server messages the item and sort tests feed: S2C_SYNC_ITEM (109, 154
// bytes) and the inventory-sort reply (248, 324 bytes), plus the 40-byte sort command's fields.

#include <cstdint>
#include <vector>

#include "support/net_messages.h"

namespace testsupport {

struct SyncItemFields {
    uint32_t uMode = 1; // 1 create
    uint32_t uId = 0;
    uint8_t nClass = 0;
    uint8_t nGenre = 0;
    uint32_t uDetail = 0;
    uint32_t uParticular = 0;
    uint8_t nSeries = 0;
    uint8_t nLevel = 1;
    uint8_t nPlace = 3;
    uint8_t nX = 0;
    uint8_t nY = 0;
    uint32_t uGenerateValue = 0;
    uint16_t aMagicType[8] = {};
    uint16_t aMagicValue3[8] = {};
    int32_t aMagicValue1[8] = {};
    uint16_t uVersion = 0;
    uint32_t uDurability = 0;
    int32_t nSeed = 0;
    int32_t nStack = 1;
    int32_t nTimeStamp = 0;
    int16_t nExpireMode = 0;
    int32_t nExpireTime = 0;
    int32_t nShopLock = 0;
    int32_t nTradeLock = 0;
    int32_t nDropLock = 0;
    int32_t nExtraValue = 0;
    int32_t nAppearance = 0;
    int32_t nWealth = 0;
    int32_t nEnhance = 0;
    int32_t nServerValue = 0;
};
Bytes SyncItemMessage(const SyncItemFields &f);

// 136, S2C_ITEM_AUTO_MOVE, 7 bytes: the item at (place, x, y) goes to (place, x, y).
struct ItemPosFields {
    uint8_t nPlace = 0, nX = 0, nY = 0;
};
Bytes ItemAutoMoveMessage(const ItemPosFields &from, const ItemPosFields &to);
// The fields back from 154 bytes; false for a shorter buffer or another id.
bool ReadSyncItem(const uint8_t *p, size_t n, SyncItemFields *pOut);

// S2C_OPEN_SALE_BOX (124), 25 bytes: the shop record from byte 1.
struct SaleBoxFields {
    int32_t nShop = 0;
    int32_t nMode = 0;
    uint8_t nPriceRate = 100; // percent, the first byte of the third word
    int32_t nValue[3] = {};
};
Bytes OpenSaleBoxMessage(const SaleBoxFields &f);

struct SortStateFields {
    uint32_t uId = 0;
    uint32_t uCount = 0;
    uint8_t nPlace = 0;
    uint8_t nX = 0;
    uint8_t nY = 0;
    uint8_t nPresent = 0;
};

struct SortReplyFields {
    uint8_t nVersion = 1;
    uint8_t nOperation = 0; // 0 probe, 1 move, 2 begin, 3 item, 4 end
    uint8_t nResult = 1;
    uint8_t nReason = 0;
    uint8_t nPlace = 3;
    uint8_t nColumns = 5;
    uint8_t nRows = 6;
    uint32_t uExchangeA = 0;
    uint32_t uExchangeB = 0;
    uint32_t uEcho = 0;
    uint32_t uNextToken = 0;
    uint32_t uSnapshotId = 0;
    uint32_t uIndex = 0; // item index (3) or item count (4)
    uint32_t uTotal = 0;
    uint32_t uChecksum = 0;
    SortStateFields moved;
    SortStateFields target;
    uint16_t nPayloadLength = 0;
    Bytes payload; // at most 256 bytes are written
};
Bytes SortReplyMessage(const SortReplyFields &f);

// The 40-byte command as fields.
struct SortCommandFields {
    uint8_t nOperation = 0;
    uint8_t nResend = 0;
    uint32_t uPlace = 0;
    uint32_t uExchangeA = 0;
    uint32_t uExchangeB = 0;
    uint32_t uToken = 0;
    uint32_t uMovedId = 0;
    uint32_t uTargetId = 0;
    uint32_t uMovedCount = 0;
    uint32_t uTargetCount = 0;
    uint8_t nFromX = 0;
    uint8_t nFromY = 0;
    uint8_t nToX = 0;
    uint8_t nToY = 0;
};
// False unless 40 bytes starting with 248 and version 1.
bool ReadSortCommand(const uint8_t *p, size_t n, SortCommandFields *pOut);

// Makes a reply answer the command: version 1, place, exchange parts, echo = token, next
// token = token + 1 and, for a move result, the two states' ids. A snapshot reply also gets
// the given room size.
void FillSortReplyGate(SortReplyFields *pReply, const uint8_t *pCommand, size_t nCommand);

uint32_t Le32(const uint8_t *p);

} // namespace testsupport
