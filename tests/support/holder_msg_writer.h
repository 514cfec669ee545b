#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Server messages of the item holders, the guild membership and the script actions, laid out
// as the server sends them.
namespace testsupport {

using Bytes = std::vector<uint8_t>;

void PutLE(Bytes &b, size_t at, uint32_t v, int nBytes = 4);
void PutText(Bytes &b, size_t at, const std::string &s);

// S2C_SYNC_SCRIPT_ACTION (113): header then the field; the length word and the text length
// follow the field unless overridden.
struct ScriptAction {
    int nKind = 0;
    int nCount = 0;
    int bRes = 0;
    int bWait = 0;
    int nParam = 0;
    int nParam2 = 0;
    std::string field;
    static constexpr long long kFieldSize = -0x7FFFFFFFLL; // the text length of the field as given
    long long nLengthWord = -1;                            // total - 1 when -1
    long long nTextLen = kFieldSize;
};
Bytes ScriptActionMsg(const ScriptAction &a);
// A string number as the first four bytes of a field, then the rest.
std::string NumberField(int nNumber, const std::string &rest = "");

// One item record of S2C_VIEW_DATA (144).
struct ViewRecord {
    int nSlot = 0;
    uint32_t dwID = 0;
    int nClass = 0, nGenre = 0, nDetail = 0, nParticular = 0, nSeries = 0, nLevel = 1, nGenerate = 0;
    uint32_t nDurability = 0;
    int nVersion = 3, nSeed = 0, nAppearance = 0, nEnhance = 0, nWealth = 0, nTimeStamp = 0;
};
Bytes ViewDataMsg(const std::vector<ViewRecord> &records, uint8_t headerSeed = 1);

// S2C_SYNC_STORE_ITEM (156).
struct StoreRecord {
    uint32_t dwID = 1;
    int nClass = 0, nGenre = 1, nDetail = 0, nParticular = 0, nSeries = 0, nLevel = 1;
    int nPage = 0, nCell = 0;
    int nGenerate = 0, nVersion = 3;
    uint32_t nDurability = 0;
    int nSeed = 0, nStack = 1, nTimeStamp = 0, nExpireMode = 0, nExpireTime = 0;
    int nShopLock = 0, nTradeLock = 0, nDropLock = 0, nExtra = 0, nAppearance = 0, nWealth = 0, nEnhance = 0;
    int nServerValue = 0;
};
Bytes StoreItemMsg(const StoreRecord &r);
Bytes ViewStoreItemMsg(uint32_t dwOwner);
Bytes BuyStoreItemMsg(int32_t nOwner, int nPage, int nCell);

// S2C_AUCTION_ITEM (160).
struct AuctionRecord {
    // Offsets 1 (last-record flag), 5 (the sale's auction id) and 13; the asking price is
    // nServerValue at offset 269.
    int nLast = 0, nAuctionId = 100, nEntryValue = 0;
    std::string seller = "Sam";
    bool bSellerNul = true; // false fills 17..128 with the seller text repeated, no NUL
    int nClass = 0, nGenre = 1, nDetail137 = 0, nGold141 = 0, nParticular = 0, nLevel = 1, nSeries = 0;
    int nGenerate = 0, nVersion = 3, nSeed = 0;
    uint32_t nDurability = 0;
    int nStack = 1, nTimeStamp = 0, nExtra = 0, nAppearance = 0, nWealth = 0, nPreview = 0, nEnhance = 0;
    int nServerValue = 0;
};
Bytes AuctionItemMsg(const AuctionRecord &r);

// Guild messages: S2C_TONG_CREATE (147), the 380-byte self-info record, S2C_JOIN_TONG (133)
// and S2C_JOIN_TONG_REPLY (134).
Bytes TongCreateMsg(int nCamp, int nValue, const std::string &name);
struct SelfInfo {
    int bInTong = 1, nFigure = 0, nCamp = 1, nFurther = 0, nMoney = 0;
    int nValue[4] = {};
    std::string name, title, master, notice;
    bool bUnterminated = false; // fills every text field to its end
};
Bytes SelfInfoRecord(const SelfInfo &s);
Bytes JoinTongMsg(const std::string &name);
Bytes JoinTongReplyMsg(int32_t nValue, uint32_t dwInviter);

} // namespace testsupport
