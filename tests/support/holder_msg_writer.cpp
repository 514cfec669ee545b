/*
 * Turns plain structs and values into the byte layout of server messages for tests. Each message
 * function makes a zeroed buffer, puts the message id in byte 0 and writes the other fields at
 * fixed offsets; SelfInfoRecord does the same without an id. Numbers go through PutLE and most
 * text through PutText. Nothing is shared between calls, and a byte that no field covers stays
 * zero.
 */
#include "support/holder_msg_writer.h"

#include <algorithm>

namespace testsupport {

// Stores the lowest byte first and drops the bits above nBytes. at() throws if the field would
// pass the end of the buffer.
void PutLE(Bytes &b, size_t at, uint32_t v, int nBytes) {
    for (int i = 0; i < nBytes; ++i)
        b.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(v >> (8 * i));
}

// The copy does not check the end of b, so callers size the buffer for the text or cut the text to
// its field beforehand.
void PutText(Bytes &b, size_t at, const std::string &s) {
    std::copy(s.begin(), s.end(), b.begin() + static_cast<long>(at));
}

Bytes ScriptActionMsg(const ScriptAction &a) {
    Bytes b(23 + a.field.size(), 0);
    b[0] = 113;
    long long total = static_cast<long long>(b.size());
    // A negative nLengthWord means the real length: a field of 5 bytes makes 28 in all, so 27 is
    // written. Any other value is sent as it stands, cut to 16 bits.
    PutLE(b, 1, static_cast<uint32_t>(a.nLengthWord >= 0 ? a.nLengthWord : total - 1), 2);
    b[3] = static_cast<uint8_t>(a.nKind);
    b[4] = static_cast<uint8_t>(a.nCount);
    b[5] = static_cast<uint8_t>(a.bRes);
    b[6] = static_cast<uint8_t>(a.bWait);
    PutLE(b, 7, static_cast<uint32_t>(a.nParam));
    PutLE(b, 11, static_cast<uint32_t>(a.nParam2));
    // The marker for "use the field's size" is not -1, so a test can send -1 itself as a text
    // length; it goes out as four FF bytes.
    PutLE(b, 19,
          static_cast<uint32_t>(a.nTextLen != ScriptAction::kFieldSize ? a.nTextLen
                                                                       : static_cast<long long>(a.field.size())));
    PutText(b, 23, a.field);
    return b;
}

// The number is stored lowest byte first: 258 becomes 02 01 00 00. The string may therefore hold
// NULs, and its length must come from size().
std::string NumberField(int nNumber, const std::string &rest) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(nNumber) >> (8 * i));
    return s + rest;
}

// Takes at most 18 records: the 18th starts at 140 + 109 * 17 = 1993 and its last field ends at
// 2100, the last byte of the buffer.
Bytes ViewDataMsg(const std::vector<ViewRecord> &records, uint8_t headerSeed) {
    Bytes b(2101, 0);
    b[0] = 144;
    // Gives each header byte a value tied to its offset, modulo 256, so a shifted read shows up:
    // with seed 1, offset 3 holds 4 and offset 138 holds 139.
    for (size_t i = 3; i <= 138; ++i)
        b[i] = static_cast<uint8_t>(headerSeed + i);
    size_t k = 0;
    for (const ViewRecord &r : records) {
        size_t at = 140 + 109 * k++;
        b[at] = static_cast<uint8_t>(r.nSlot);
        PutLE(b, at + 1, r.dwID);
        b[at + 5] = static_cast<uint8_t>(r.nClass);
        b[at + 6] = static_cast<uint8_t>(r.nGenre);
        PutLE(b, at + 7, static_cast<uint32_t>(r.nDetail));
        PutLE(b, at + 11, static_cast<uint32_t>(r.nParticular));
        b[at + 15] = static_cast<uint8_t>(r.nSeries);
        b[at + 16] = static_cast<uint8_t>(r.nLevel);
        b[at + 17] = static_cast<uint8_t>(r.nGenerate);
        PutLE(b, at + 82, r.nDurability);
        // The version takes two bytes here and in StoreItemMsg, but four in AuctionItemMsg.
        PutLE(b, at + 86, static_cast<uint32_t>(r.nVersion), 2);
        PutLE(b, at + 88, static_cast<uint32_t>(r.nSeed));
        PutLE(b, at + 92, static_cast<uint32_t>(r.nAppearance));
        PutLE(b, at + 96, static_cast<uint32_t>(r.nEnhance));
        PutLE(b, at + 100, static_cast<uint32_t>(r.nWealth));
        PutLE(b, at + 104, static_cast<uint32_t>(r.nTimeStamp));
    }
    return b;
}

// The order differs from a ViewDataMsg record: version comes before durability, and nGenerate
// takes four bytes instead of one.
Bytes StoreItemMsg(const StoreRecord &r) {
    Bytes b(149, 0);
    b[0] = 156;
    PutLE(b, 1, r.dwID);
    b[5] = static_cast<uint8_t>(r.nClass);
    b[6] = static_cast<uint8_t>(r.nGenre);
    PutLE(b, 7, static_cast<uint32_t>(r.nDetail));
    PutLE(b, 11, static_cast<uint32_t>(r.nParticular));
    b[15] = static_cast<uint8_t>(r.nSeries);
    b[16] = static_cast<uint8_t>(r.nLevel);
    b[17] = static_cast<uint8_t>(r.nPage);
    b[18] = static_cast<uint8_t>(r.nCell);
    PutLE(b, 19, static_cast<uint32_t>(r.nGenerate));
    PutLE(b, 87, static_cast<uint32_t>(r.nVersion), 2);
    PutLE(b, 89, r.nDurability);
    PutLE(b, 93, static_cast<uint32_t>(r.nSeed));
    PutLE(b, 97, static_cast<uint32_t>(r.nStack));
    PutLE(b, 101, static_cast<uint32_t>(r.nTimeStamp));
    // Two bytes only; 107 and 108 stay zero before the next field at 109.
    PutLE(b, 105, static_cast<uint32_t>(r.nExpireMode), 2);
    PutLE(b, 109, static_cast<uint32_t>(r.nExpireTime));
    PutLE(b, 113, static_cast<uint32_t>(r.nShopLock));
    PutLE(b, 117, static_cast<uint32_t>(r.nTradeLock));
    PutLE(b, 121, static_cast<uint32_t>(r.nDropLock));
    PutLE(b, 125, static_cast<uint32_t>(r.nExtra));
    PutLE(b, 129, static_cast<uint32_t>(r.nAppearance));
    PutLE(b, 133, static_cast<uint32_t>(r.nWealth));
    PutLE(b, 137, static_cast<uint32_t>(r.nEnhance));
    PutLE(b, 141, static_cast<uint32_t>(r.nServerValue));
    return b;
}

Bytes ViewStoreItemMsg(uint32_t dwOwner) {
    Bytes b(5, 0);
    b[0] = 157;
    PutLE(b, 1, dwOwner);
    return b;
}

Bytes BuyStoreItemMsg(int32_t nOwner, int nPage, int nCell) {
    Bytes b(7, 0);
    b[0] = 158;
    PutLE(b, 1, static_cast<uint32_t>(nOwner));
    b[5] = static_cast<uint8_t>(nPage);
    b[6] = static_cast<uint8_t>(nCell);
    return b;
}

Bytes AuctionItemMsg(const AuctionRecord &r) {
    Bytes b(277, 0);
    b[0] = 160;
    PutLE(b, 1, static_cast<uint32_t>(r.nLast));
    PutLE(b, 5, static_cast<uint32_t>(r.nAuctionId));
    PutLE(b, 13, static_cast<uint32_t>(r.nEntryValue));
    // The seller field is 112 bytes, 17 to 128; cutting the text to 111 leaves at least one NUL at
    // its end.
    if (r.bSellerNul) {
        PutText(b, 17, r.seller.substr(0, 111));
    } else {
        // Repeats the text over the whole field: "Sam" gives S, a, m, S and so on. The seller must
        // not be empty here, as its size is the divisor.
        for (size_t i = 17; i < 129; ++i)
            b[i] = static_cast<uint8_t>(r.seller[(i - 17) % r.seller.size()]);
    }
    // The array order is the wire order, from offset 129 in steps of 4. Level stands before
    // series, unlike in the store message.
    const int v[] = {r.nClass, r.nGenre, r.nDetail137, r.nGold141, r.nParticular, r.nLevel, r.nSeries};
    for (size_t i = 0; i < 7; ++i)
        PutLE(b, 129 + 4 * i, static_cast<uint32_t>(v[i]));
    PutLE(b, 161, static_cast<uint32_t>(r.nGenerate));
    PutLE(b, 229, static_cast<uint32_t>(r.nVersion));
    PutLE(b, 233, static_cast<uint32_t>(r.nSeed));
    PutLE(b, 237, r.nDurability);
    // The last entry lands at 241 + 4 * 7 = 269.
    const int w[] = {r.nStack,  r.nTimeStamp, r.nExtra,   r.nAppearance,
                     r.nWealth, r.nPreview,   r.nEnhance, r.nServerValue};
    for (size_t i = 0; i < 8; ++i)
        PutLE(b, 241 + 4 * i, static_cast<uint32_t>(w[i]));
    return b;
}

Bytes TongCreateMsg(int nCamp, int nValue, const std::string &name) {
    Bytes b(39, 0);
    b[0] = 147;
    b[1] = static_cast<uint8_t>(nCamp);
    PutLE(b, 2, static_cast<uint32_t>(nValue));
    // The name may fill all 33 bytes to the message's end, and then no NUL follows it.
    PutText(b, 6, name.substr(0, 33));
    return b;
}

Bytes SelfInfoRecord(const SelfInfo &s) {
    Bytes b(380, 0);
    b[4] = static_cast<uint8_t>(s.bInTong);
    b[5] = static_cast<uint8_t>(s.nFigure);
    b[6] = static_cast<uint8_t>(s.nCamp);
    b[7] = static_cast<uint8_t>(s.nFurther);
    PutLE(b, 8, static_cast<uint32_t>(s.nMoney));
    // The values are not in index order on the wire: 0, 2, 3, 1.
    PutLE(b, 12, static_cast<uint32_t>(s.nValue[0]));
    PutLE(b, 16, static_cast<uint32_t>(s.nValue[2]));
    PutLE(b, 20, static_cast<uint32_t>(s.nValue[3]));
    PutLE(b, 24, static_cast<uint32_t>(s.nValue[1]));
    // Offsets and sizes join without gaps, and the last one ends at 124 + 256 = 380, the record's
    // size.
    struct {
        size_t at, size;
        const std::string *text;
    } fields[] = {{28, 32, &s.name}, {60, 32, &s.title}, {92, 32, &s.master}, {124, 256, &s.notice}};
    for (auto &f : fields) {
        // With bUnterminated set the given texts are ignored; otherwise each is cut one byte short
        // of its field to keep a closing NUL.
        if (s.bUnterminated)
            std::fill(b.begin() + static_cast<long>(f.at), b.begin() + static_cast<long>(f.at + f.size), 'x');
        else
            PutText(b, f.at, f.text->substr(0, f.size - 1));
    }
    return b;
}

Bytes JoinTongMsg(const std::string &name) {
    Bytes b(33, 0);
    b[0] = 133;
    // A name of 32 bytes or more fills the field with no NUL after it.
    PutText(b, 1, name.substr(0, 32));
    return b;
}

Bytes JoinTongReplyMsg(int32_t nValue, uint32_t dwInviter) {
    Bytes b(9, 0);
    b[0] = 134;
    PutLE(b, 1, static_cast<uint32_t>(nValue));
    PutLE(b, 5, dwInviter);
    return b;
}

} // namespace testsupport
