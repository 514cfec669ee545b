#pragma once

#include <cstdint>

class KTabFile;

// One base attribute range of a table row: a magic attribute id and its bounds.
struct KEQCP_BASIC {
    int nType;
    int nMin;
    int nMax;
};

// One requirement of a table row: a requirement attribute id and its value.
struct KEQCP_REQ {
    int nType;
    int nValue;
};

enum {
    ITEM_NAME_LEN = 80,
    ITEM_PIC_LEN = 80,
    ITEM_INTRO_LEN = 512,
    ITEM_TABLE_SCRIPT_LEN = 260,
    ITEM_BASE_COUNT = 7,
    ITEM_REQ_COUNT = 6,
    ITEM_MAGIC_COUNT = 8,
    ITEM_EQUIP_DETAIL_COUNT = 18,
};

// The base range type that gives an item its maximum durability ("durability_v").
enum { ITEM_BASE_DURABILITY = 31 };

// A row of an equipment table (one file per detail type).
struct KBASICPROP_EQUIPMENT {
    char szName[ITEM_NAME_LEN];
    int nItemGenre;
    int nDetailType;
    int nParticularType;
    char szImageName[ITEM_PIC_LEN];
    int nObjIdx; // style number
    int nWidth;  // picture size in cells
    int nHeight;
    char szIntro[ITEM_INTRO_LEN];
    int nSeries;
    int nPrice;
    int nLevel;
    KEQCP_BASIC aryPropBasic[ITEM_BASE_COUNT];
    KEQCP_REQ aryPropReq[ITEM_REQ_COUNT];
    int nPreviewNpc;
};

// A row of "GoldEquip.txt".
struct KBASICPROP_EQUIPMENT_GOLD {
    char szName[ITEM_NAME_LEN];
    int nItemGenre;
    int nDetailType;
    int nParticularType;
    char szImageName[ITEM_PIC_LEN];
    int nObjIdx;
    int nWidth;
    int nHeight;
    char szIntro[ITEM_INTRO_LEN];
    int nSeries;
    int nPrice;
    int nLevel;
    KEQCP_BASIC aryPropBasic[ITEM_BASE_COUNT];
    KEQCP_REQ aryPropReq[ITEM_REQ_COUNT];
    int aryMagicRow[ITEM_MAGIC_COUNT]; // lines of "magicattrib_ge.txt", less one
    int nSet;
    int nSetStep;
    int nSetSize;
    int nSetPiece;
    int nPreviewNpc;
};

// A row of "potion.txt".
struct KBASICPROP_MEDICINE {
    char szName[ITEM_NAME_LEN];
    int nItemGenre;
    int nDetailType;
    int nParticularType;
    char szImageName[ITEM_PIC_LEN];
    int nObjIdx;
    int nWidth;
    int nHeight;
    char szIntro[ITEM_INTRO_LEN];
    int nSeries;
    int nPrice;
    int nLevel;
    int nMaxStack;
    KEQCP_BASIC aryAttrib[2]; // {type, value 1, value 2}
};

// A row of "General.txt".
struct KBASICPROP_OTHER {
    char szName[ITEM_NAME_LEN];
    int nItemGenre;
    int nDetailType;
    char szImageName[ITEM_PIC_LEN];
    int nObjIdx;
    int nWidth;
    int nHeight;
    char szIntro[ITEM_INTRO_LEN];
    char szScript[ITEM_TABLE_SCRIPT_LEN];
    int nPrice;
    int nShortKey;
    int nMaxStack;
};

// How one column of a table reaches its record.
struct tagPROPINFO {
    int nType;     // 0 text, 1 integer
    void *pData;   // field in the record
    int nDataSize; // text field capacity in bytes
};

// Reads one record from line nRecord + 2, column k from entry k of the list. False when a
// text cell is empty or missing.
bool LoadRecord(KTabFile *pTab, int nRecord, const tagPROPINFO *pInfo, int nCount);

// One table file read by column number into one array of fixed records.
class KBasicPropertyTable {
public:
    explicit KBasicPropertyTable(int nRecordSize) : m_nSizeOfRecord(nRecordSize) {}
    KBasicPropertyTable(const KBasicPropertyTable &) = delete;
    KBasicPropertyTable &operator=(const KBasicPropertyTable &) = delete;

    // "\settings\item" + the file name; false for a missing file, fewer than two lines or an
    // empty text cell, which leaves the table empty.
    virtual bool Load();
    // The same from a table already read.
    bool LoadFromTab(KTabFile *pTab);
    virtual bool LoadRecord(int nRecord, KTabFile *pTab) = 0;

    int NumOfRecords() const { return m_nNumOfRecords; }
    const char *GetFileName() const { return m_szFileName; }
    void ReleaseMemory();

protected:
    ~KBasicPropertyTable() { ReleaseMemory(); }
    void SetFileName(const char *pName);
    bool ValidRecord(int nRecord, const KTabFile *pTab) const {
        return pTab && m_pBuf && nRecord >= 0 && nRecord < m_nNumOfRecords;
    }

    unsigned char *m_pBuf = nullptr;
    int m_nNumOfRecords = 0;
    int m_nSizeOfRecord;
    char m_szFileName[32] = {};
};

// The 18 equipment file names by detail type.
extern const char *const TABFILE_EQUIPMENT[ITEM_EQUIP_DETAIL_COUNT];

class KBPT_Equipment : public KBasicPropertyTable {
public:
    enum { COLUMNS = 46 };
    KBPT_Equipment() : KBasicPropertyTable(sizeof(KBASICPROP_EQUIPMENT)) {}
    ~KBPT_Equipment() = default;
    void Init(int nDetail);
    bool LoadRecord(int nRecord, KTabFile *pTab) override;
    const KBASICPROP_EQUIPMENT *GetRecord(int nIndex) const;
};

class KBPT_Equipment_Gold : public KBasicPropertyTable {
public:
    enum { COLUMNS = 58 };
    KBPT_Equipment_Gold() : KBasicPropertyTable(sizeof(KBASICPROP_EQUIPMENT_GOLD)) {}
    virtual ~KBPT_Equipment_Gold() = default;
    void Init();
    bool LoadRecord(int nRecord, KTabFile *pTab) override;
    const KBASICPROP_EQUIPMENT_GOLD *GetRecord(int nIndex) const;
};

class KBPT_Medicine : public KBasicPropertyTable {
public:
    enum { COLUMNS = 19 };
    KBPT_Medicine();
    ~KBPT_Medicine() = default;
    bool LoadRecord(int nRecord, KTabFile *pTab) override;
    const KBASICPROP_MEDICINE *GetRecord(int nIndex) const;
};

class KBPT_Other : public KBasicPropertyTable {
public:
    enum { COLUMNS = 12 };
    KBPT_Other();
    ~KBPT_Other() = default;
    bool LoadRecord(int nRecord, KTabFile *pTab) override;
    const KBASICPROP_OTHER *GetRecord(int nIndex) const;
    // First row in file order with that genre and detail type.
    const KBASICPROP_OTHER *FindRecord(int nGenre, int nDetail) const;
};

// All 21 item tables.
class KLibOfBPT {
public:
    // Loads in order and stops at the first table that fails.
    bool Init();

    const KBASICPROP_EQUIPMENT *GetEquipmentRecord(int nDetail, int nIndex) const;
    const KBASICPROP_EQUIPMENT_GOLD *GetGoldEquipRecord(int nIndex) const { return m_GoldEquip.GetRecord(nIndex); }
    const KBASICPROP_MEDICINE *GetMedicineRecord(int nIndex) const { return m_Medicine.GetRecord(nIndex); }
    int GetGoldEquipNumber() const { return m_GoldEquip.NumOfRecords(); }
    // The particular type is not compared.
    const KBASICPROP_OTHER *FindOtherRecord(int nGenre, int nDetail, int nParticular) const;

    const KBPT_Equipment &Equipment(int nDetail) const { return m_Equipment[nDetail]; }
    const KBPT_Equipment_Gold &GoldEquip() const { return m_GoldEquip; }
    const KBPT_Medicine &Medicine() const { return m_Medicine; }
    const KBPT_Other &Other() const { return m_Other; }

private:
    KBPT_Equipment m_Equipment[ITEM_EQUIP_DETAIL_COUNT];
    KBPT_Equipment_Gold m_GoldEquip;
    KBPT_Medicine m_Medicine;
    KBPT_Other m_Other;
};
