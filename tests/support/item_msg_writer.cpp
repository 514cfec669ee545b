/*
 * Turns plain field structs into the bytes of item, shop and inventory-sort messages, and turns
 * such bytes back into fields. Byte 0 of a message holds its id and the fields sit at fixed
 * offsets, multi-byte ones low byte first; most writers start from a zeroed buffer of full size,
 * so gaps between fields go out as zeros. SyncItemMessage and ReadSyncItem repeat the same
 * offsets, so a change to one must be made in the other. For sorting, ReadSortCommand parses a
 * command, FillSortReplyGate copies its identifying parts into a reply, and SortReplyMessage then
 * serialises that reply.
 */
#include "support/item_msg_writer.h"

#include <cstring>

namespace testsupport {

namespace {

void Put8(Bytes &b, size_t at, uint8_t v) {
    b[at] = v;
}
void Put16(Bytes &b, size_t at, uint16_t v) {
    // Shifting fixes the byte order whatever the host uses: 0x1234 is stored as 34 12.
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Le16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// A state takes 12 bytes, which is why the reply puts its two states at 40 and 52.
void PutState(Bytes &b, size_t at, const SortStateFields &s) {
    Put32(b, at, s.uId);
    Put32(b, at + 4, s.uCount);
    Put8(b, at + 8, s.nPlace);
    Put8(b, at + 9, s.nX);
    Put8(b, at + 10, s.nY);
    Put8(b, at + 11, s.nPresent);
}

} // namespace

uint32_t Le32(const uint8_t *p) {
    // Each byte is widened to unsigned first, because a plain int shifted by 24 would run into the
    // sign bit for bytes from 0x80 up.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

Bytes OpenSaleBoxMessage(const SaleBoxFields &f) {
    Bytes b(25, 0);
    b[0] = 124;
    Put32(b, 1, static_cast<uint32_t>(f.nShop));
    Put32(b, 5, static_cast<uint32_t>(f.nMode));
    Put8(b, 9, f.nPriceRate);
    // Bytes 10 to 12 stay zero, so the values start at 13 and the last one fills 21 to 24, the end
    // of the buffer.
    for (int i = 0; i < 3; ++i)
        Put32(b, 13 + 4 * size_t(i), static_cast<uint32_t>(f.nValue[i]));
    return b;
}

Bytes SyncItemMessage(const SyncItemFields &f) {
    Bytes b(154, 0);
    b[0] = 109;
    Put32(b, 1, f.uMode);
    Put32(b, 5, f.uId);
    Put8(b, 9, f.nClass);
    Put8(b, 10, f.nGenre);
    Put32(b, 11, f.uDetail);
    Put32(b, 15, f.uParticular);
    Put8(b, 19, f.nSeries);
    Put8(b, 20, f.nLevel);
    Put8(b, 21, f.nPlace);
    Put8(b, 22, f.nX);
    Put8(b, 23, f.nY);
    Put32(b, 24, f.uGenerateValue);
    // Types and third values share four-byte slots from 28, while first values have their own
    // block from 60. For i = 2 the offsets are 36, 38 and 68.
    for (int i = 0; i < 8; ++i) {
        Put16(b, 28 + 4 * i, f.aMagicType[i]);
        Put16(b, 30 + 4 * i, f.aMagicValue3[i]);
        Put32(b, 60 + 4 * i, static_cast<uint32_t>(f.aMagicValue1[i]));
    }
    Put16(b, 92, f.uVersion);
    Put32(b, 94, f.uDurability);
    Put32(b, 98, static_cast<uint32_t>(f.nSeed));
    Put32(b, 102, static_cast<uint32_t>(f.nStack));
    Put32(b, 106, static_cast<uint32_t>(f.nTimeStamp));
    // Only two bytes are used here; 112 and 113 stay zero before the next field at 114.
    Put16(b, 110, static_cast<uint16_t>(f.nExpireMode));
    Put32(b, 114, static_cast<uint32_t>(f.nExpireTime));
    Put32(b, 118, static_cast<uint32_t>(f.nShopLock));
    Put32(b, 122, static_cast<uint32_t>(f.nTradeLock));
    Put32(b, 126, static_cast<uint32_t>(f.nDropLock));
    Put32(b, 130, static_cast<uint32_t>(f.nExtraValue));
    Put32(b, 134, static_cast<uint32_t>(f.nAppearance));
    Put32(b, 138, static_cast<uint32_t>(f.nWealth));
    Put32(b, 142, static_cast<uint32_t>(f.nEnhance));
    Put32(b, 146, static_cast<uint32_t>(f.nServerValue));
    return b;
}

bool ReadSyncItem(const uint8_t *p, size_t n, SyncItemFields *pOut) {
    // Null and length are tested before p[0] is read. A longer buffer is accepted and its tail
    // ignored; on failure *pOut is left untouched.
    if (!p || n < 154 || p[0] != 109)
        return false;
    SyncItemFields &f = *pOut;
    f.uMode = Le32(p + 1);
    f.uId = Le32(p + 5);
    f.nClass = p[9];
    f.nGenre = p[10];
    f.uDetail = Le32(p + 11);
    f.uParticular = Le32(p + 15);
    f.nSeries = p[19];
    f.nLevel = p[20];
    f.nPlace = p[21];
    f.nX = p[22];
    f.nY = p[23];
    f.uGenerateValue = Le32(p + 24);
    for (int i = 0; i < 8; ++i) {
        f.aMagicType[i] = Le16(p + 28 + 4 * i);
        f.aMagicValue3[i] = Le16(p + 30 + 4 * i);
        f.aMagicValue1[i] = static_cast<int32_t>(Le32(p + 60 + 4 * i));
    }
    f.uVersion = Le16(p + 92);
    f.uDurability = Le32(p + 94);
    f.nSeed = static_cast<int32_t>(Le32(p + 98));
    f.nStack = static_cast<int32_t>(Le32(p + 102));
    f.nTimeStamp = static_cast<int32_t>(Le32(p + 106));
    // The signed cast brings negatives back: -1 travels as 0xFFFF.
    f.nExpireMode = static_cast<int16_t>(Le16(p + 110));
    f.nExpireTime = static_cast<int32_t>(Le32(p + 114));
    f.nShopLock = static_cast<int32_t>(Le32(p + 118));
    f.nTradeLock = static_cast<int32_t>(Le32(p + 122));
    f.nDropLock = static_cast<int32_t>(Le32(p + 126));
    f.nExtraValue = static_cast<int32_t>(Le32(p + 130));
    f.nAppearance = static_cast<int32_t>(Le32(p + 134));
    f.nWealth = static_cast<int32_t>(Le32(p + 138));
    f.nEnhance = static_cast<int32_t>(Le32(p + 142));
    f.nServerValue = static_cast<int32_t>(Le32(p + 146));
    return true;
}

Bytes ItemAutoMoveMessage(const ItemPosFields &from, const ItemPosFields &to) {
    return Bytes{136, from.nPlace, from.nX, from.nY, to.nPlace, to.nX, to.nY};
}

Bytes SortReplyMessage(const SortReplyFields &f) {
    Bytes b(324, 0);
    b[0] = 248;
    Put8(b, 1, f.nVersion);
    Put8(b, 2, f.nOperation);
    Put8(b, 3, f.nResult);
    Put8(b, 4, f.nReason);
    Put8(b, 5, f.nPlace);
    Put8(b, 6, f.nColumns);
    Put8(b, 7, f.nRows);
    Put32(b, 8, f.uExchangeA);
    Put32(b, 12, f.uExchangeB);
    Put32(b, 16, f.uEcho);
    Put32(b, 20, f.uNextToken);
    Put32(b, 24, f.uSnapshotId);
    Put32(b, 28, f.uIndex);
    Put32(b, 32, f.uTotal);
    Put32(b, 36, f.uChecksum);
    PutState(b, 40, f.moved);
    PutState(b, 52, f.target);
    // Written as given, not taken from payload.size(), so the caller sets both.
    Put16(b, 64, f.nPayloadLength);
    // The payload area runs from 68 to 323: longer input is cut at 256 bytes, shorter input leaves
    // zeros behind it.
    const size_t n = f.payload.size() < 256 ? f.payload.size() : 256;
    if (n)
        std::memcpy(b.data() + 68, f.payload.data(), n);
    return b;
}

bool ReadSortCommand(const uint8_t *p, size_t n, SortCommandFields *pOut) {
    // Unlike ReadSyncItem, the length must match exactly.
    if (!p || n != 40 || p[0] != 248 || p[1] != 1)
        return false;
    SortCommandFields &c = *pOut;
    c.nOperation = p[2];
    c.nResend = p[3];
    c.uPlace = Le32(p + 4);
    c.uExchangeA = Le32(p + 8);
    c.uExchangeB = Le32(p + 12);
    c.uToken = Le32(p + 16);
    c.uMovedId = Le32(p + 20);
    c.uTargetId = Le32(p + 24);
    c.uMovedCount = Le32(p + 28);
    c.uTargetCount = Le32(p + 32);
    c.nFromX = p[36];
    c.nFromY = p[37];
    c.nToX = p[38];
    c.nToY = p[39];
    return true;
}

// Set the reply's nOperation before the call, since it decides whether the ids are copied. A
// malformed command leaves the reply as it was.
void FillSortReplyGate(SortReplyFields *pReply, const uint8_t *pCommand, size_t nCommand) {
    SortCommandFields c;
    if (!ReadSortCommand(pCommand, nCommand, &c))
        return;
    SortReplyFields &r = *pReply;
    r.nVersion = 1;
    r.nPlace = static_cast<uint8_t>(c.uPlace);
    r.uExchangeA = c.uExchangeA;
    r.uExchangeB = c.uExchangeB;
    r.uEcho = c.uToken;
    // Unsigned, so a token of 0xFFFFFFFF is followed by 0.
    r.uNextToken = c.uToken + 1;
    if (r.nOperation == 1) {
        r.moved.uId = c.uMovedId;
        r.target.uId = c.uTargetId;
    }
}

} // namespace testsupport
