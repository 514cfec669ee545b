#pragma once

#include <cstddef>
#include <cstdint>

#include "core/npc/magic_attrib.h"
#include "core/player/item_tables.h"

class KNpc;

enum { MAX_ITEM = 512 }; // pool size; slots 1..511 hold items

enum { ITEM_SCRIPT_LEN = 128 };

// One item as the client knows it: its kind from the tables, the server's values for this
// copy, and the attributes it gives when worn. Plain data; the pool keeps 512 of them.
class KItem {
public:
    KItem();

    // Empties the record; the server id stays for whoever fills it next.
    void Remove();

    KItem &operator=(const KBASICPROP_EQUIPMENT &r);
    KItem &operator=(const KBASICPROP_EQUIPMENT_GOLD &r);
    KItem &operator=(const KBASICPROP_MEDICINE &r);
    KItem &operator=(const KBASICPROP_OTHER &r);

    // Copies the row, then rolls its base ranges and takes its requirements.
    bool SetAttrib_CBR(const KBASICPROP_EQUIPMENT *pRecord);
    bool SetAttrib_CBR(const KBASICPROP_EQUIPMENT_GOLD *pRecord);
    void SetAttrib_Base(const KEQCP_BASIC *pRanges);
    void SetAttrib_Req(const KEQCP_REQ *pReqs);
    bool SetAttrib_MA(const KMagicAttrib *pAttribs);
    // The visible stand-in for a kind the tables do not know.
    void CreateUnAvailableItem();

    void SetDurability(int nDur) { m_nCurrentDur = nDur; }
    bool SetEnhanceTimes(int n);

    const KMagicAttrib *GetRequirement(int i) const;
    int GetMaxDurability() const;
    bool CanRepair() const;
    int GetRepairPrice() const;
    int CanShortKey() const;
    int GetParticularMelee() const;
    int GetQuality() const;
    int GetSellPrice(int nSpecial) const;
    // Appends "n," for each parameter; stops at nSize - 1 bytes and keeps the text terminated.
    // The longest text needs 565 bytes.
    void GetPropString(char *pText, size_t nSize) const;

    void ApplyMagicAttribToNPC(KNpc *pNpc, int nHidden, int nGold) const;
    void ApplyHorseAttribToNPC(KNpc *pNpc) const;
    void RemoveHorseAttribFromNPC(KNpc *pNpc) const;
    void ApplyHiddenMagicAttribToNPC(KNpc *pNpc, int k) const;
    void RemoveHiddenMagicAttribFromNPC(KNpc *pNpc, int k) const;

    int GetGenre() const { return m_wGenre; }
    int GetDetailType() const { return m_nDetailType; }
    int GetParticular() const { return m_nParticularType; }
    int GetDurability() const { return m_nCurrentDur; }
    uint32_t GetID() const { return m_dwID; }
    void SetID(uint32_t dwID) { m_dwID = dwID; }

    int32_t m_nRandSeed;
    int32_t m_nVersion;
    int32_t m_nGenerateValue;
    // From here through the requirement array everything is emptied by Remove.
    uint8_t m_btClass; // 0 and 1 ordinary, 2 gold, 3 platinum
    uint16_t m_wGenre;
    int32_t m_nGoldRecord; // row of "GoldEquip.txt" for classes 2 and 3, -1 otherwise
    int32_t m_nDetailType;
    int32_t m_nParticularType;
    uint16_t m_wStyle;
    uint8_t m_btWidth; // footprint in grid cells
    uint8_t m_btHeight;
    uint8_t m_btPicWidth;
    uint8_t m_btPicHeight;
    int32_t m_nPrice; // base price
    int32_t m_nShopPrice;
    uint8_t m_btLevel;
    uint8_t m_btSeries;
    char m_szName[ITEM_NAME_LEN];
    char m_szImageName[ITEM_PIC_LEN];
    char m_szIntro[ITEM_INTRO_LEN];
    char m_szScript[ITEM_SCRIPT_LEN];
    uint16_t m_wLifeDays;
    uint8_t m_btShortKey; // may go on the quick bar
    int32_t m_nStackNum;
    int32_t m_nMaxStack;
    int32_t m_nTimeStamp;
    int16_t m_shExpireMode;
    int32_t m_nExpireTime;
    uint8_t m_btShopLock;
    uint8_t m_btTradeLock;
    uint8_t m_btDropLock;
    int32_t m_nExtraValue;
    int16_t m_shChangeAppearance;
    int16_t m_shSetNum;
    int16_t m_shSetPiece;
    uint8_t m_btSetStep;
    uint8_t m_btSetSize;
    int32_t m_nWealth;
    int32_t m_nServerValue;
    uint16_t m_wEnhanceTimes;
    int16_t m_shPreviewNpc;
    int32_t m_nSortValue;
    // Slots 0, 2, 4 always act; 1, 3, 5 are the hidden ones (hidden k is slot 2k - 1);
    // 6 and 7 the gold ones.
    KMagicAttrib m_aryMagicAttrib[ITEM_MAGIC_COUNT];
    KMagicAttrib m_aryBaseAttrib[ITEM_BASE_COUNT];
    KMagicAttrib m_aryRequireAttrib[ITEM_REQ_COUNT];
    int32_t m_nEquippedSlot; // 0..17 while worn, -1 otherwise
    int32_t m_nReserved;
    uint32_t m_dwID;       // server id; 0 none
    int32_t m_nCurrentDur; // -1 never wears

private:
    template <typename R> void AssignCommon(const R &r);
    bool InAlwaysShare(int nType) const;
    void Apply(KNpc *pNpc, const KMagicAttrib &a) const;
    void Unapply(KNpc *pNpc, const KMagicAttrib &a) const;
    void HorseRidingShare(KNpc *pNpc, bool bApply) const;
};

// The item pool: MAX_ITEM records made once by the core start-up.
extern KItem *Item;
