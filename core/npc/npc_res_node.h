#pragma once

#include <cstddef>
#include <string>

#include "base/list.h"
#include "core/npc/sort_table.h"

class CActionName;
class KTabFile;

enum { MAX_PART = 20, MAX_ACTION_SOUND = 128, NPC_RES_NAME_LEN = 80, NPC_SHADOW_NAME_LEN = 512 };

// One part's sprites: columns are actions, rows are equipment variants, with one colour
// change per row. Every entry starts zeroed with empty names.
class CRESINFO {
public:
    struct KEntry {
        int nTotalFrames, nTotalDirs, nInterval;
        int nEffectFrames, nEffectDirs, nEffectInterval;
        char szFile[NPC_RES_NAME_LEN];
        char szEffectFile[NPC_RES_NAME_LEN];
    };

    CRESINFO() = default;
    ~CRESINFO() { Release(); }
    CRESINFO(const CRESINFO &) = delete;
    CRESINFO &operator=(const CRESINFO &) = delete;

    // False (and an empty grid) when the allocation fails or a size is not above 0.
    bool AutoNew(int nActions, int nVariants);
    void Release();
    // Null outside the grid.
    KEntry *Entry(int nAction, int nVariant) const;
    int GetChangeColor(int nVariant) const;
    void SetChangeColor(int nVariant, int nColor);
    int Actions() const { return m_nActions; }
    int Variants() const { return m_nVariants; }

private:
    KEntry *m_pEntries = nullptr;
    int *m_pColor = nullptr;
    int m_nActions = 0;
    int m_nVariants = 0;
};

// Equipment styles: columns are logical actions, rows weapon styles, cells action numbers.
class CEquipStyleTable {
public:
    CEquipStyleTable() = default;
    ~CEquipStyleTable() { Release(); }
    CEquipStyleTable(const CEquipStyleTable &) = delete;
    CEquipStyleTable &operator=(const CEquipStyleTable &) = delete;

    bool AutoNew(int nActions, int nStyles);
    void Release();
    void Set(int nAction, int nStyle, int nValue);
    // -1 outside the grid.
    int Get(int nAction, int nStyle) const;

private:
    int *m_pCells = nullptr;
    int m_nActions = 0;
    int m_nStyles = 0;
};

// One shadow sprite per action; the centre is always 160, 190.
class CShadowFileName {
public:
    struct KShadow {
        char szName[NPC_SHADOW_NAME_LEN];
        int nFrames, nDirs, nInterval, nCx, nCy;
    };

    CShadowFileName() = default;
    ~CShadowFileName() { Release(); }
    CShadowFileName(const CShadowFileName &) = delete;
    CShadowFileName &operator=(const CShadowFileName &) = delete;

    bool AutoNew(int nCount);
    void Release();
    KShadow *Record(int nAction) const;
    int GetCount() const { return m_nCount; }
    // False outside 0..count - 1; the name is copied when it fits, else emptied.
    bool GetFile(int nAction, int *pFrames, int *pDirs, int *pInterval, int *pCx, int *pCy, char *pName,
                 int nNameSize) const;

private:
    KShadow *m_pShadow = nullptr;
    int m_nCount = 0;
};

// The sprites, frame data, action numbers, drawing orders, shadows and sounds of one
// character type, loaded once by the registry.
class KNpcResNode : public KNode {
public:
    enum { KIND_COMPOSED = 0, KIND_ORDINARY = 1, PART_NAME_LEN = 32 };
    struct KPartInfo {
        int bExist;
        char szPartName[PART_NAME_LEN];
        char szResFile[NPC_RES_NAME_LEN];
        char szInfoFile[NPC_RES_NAME_LEN];
        char szEffectFile[NPC_RES_NAME_LEN];
        char szEffectInfoFile[NPC_RES_NAME_LEN];
    };

    KNpcResNode();
    ~KNpcResNode() override;
    KNpcResNode(const KNpcResNode &) = delete;
    KNpcResNode &operator=(const KNpcResNode &) = delete;

    // False for no character-type table, no row for the type, and (ordinary) no
    // "普通npc资源.txt" row or (composed) no part list; a type name over 79 bytes also fails.
    bool Init(const char *pResName, const CActionName &actions, const CActionName &npcActions);

    int CheckPartExist(int nPart) const;
    bool GetFileName(int nPart, int nAction, int nVariant, const char *pDefault, char *pOut, int nSize,
                     int bAlternate = 0) const;
    int GetTotalFrames(int nPart, int nAction, int nVariant, int nDefault, int bAlternate = 0) const;
    int GetTotalDirs(int nPart, int nAction, int nVariant, int nDefault, int bAlternate = 0) const;
    int GetInterval(int nPart, int nAction, int nVariant, int nDefault, int bAlternate = 0) const;
    int GetChangeColor(int nPart, int nVariant) const;
    int GetActNo(int nAction, int nWeaponStyle, int bRiding) const;
    bool GetSort(int nAction, int nGroup, int nFrame, int *pOut, int nCount) const;
    // False (and an empty out) for an action outside 0..127 or a name that does not fit.
    bool GetActionSoundName(int nAction, char *pOut, int nSize) const;

    // Everything from the last '.' replaced by "b.spr" ("b.spr" appended without a '.');
    // an empty name, or a result that does not fit, gives "". False in those cases.
    static bool GetShadowName(char *pOut, int nSize, const char *pSprite);
    // "\" (unless the folder starts with one) + folder + "\" (unless it ends with one) + the
    // file without its first "..\"; an empty file gives "", an empty folder the file. A
    // result that does not fit gives "" and false.
    static bool ComposePathAndName(char *pOut, int nSize, const char *pFolder, const char *pFile);
    // The table path of a name from a table cell: relative to "\settings\npcres" unless it
    // starts with '\'.
    static std::string TablePath(const char *pName);

    const char *GetResName() const { return m_szResName; }
    int GetKind() const { return m_nKind; }
    int GetPartCount() const { return m_nPartNum; }
    const char *GetResPath() const { return m_szResPath; }
    const KPartInfo &GetPart(int nPart) const { return m_Part[nPart]; }
    const CShadowFileName &Shadow() const { return m_Shadow; }
    const CSortTable &SortTable() const { return m_SortTable; }

private:
    const CRESINFO::KEntry *Cell(int nPart, int nAction, int nVariant) const;
    void ReleaseParts();
    bool InitOrdinary(const CActionName &npcActions);
    bool InitComposed(KTabFile &kinds, int nRow, const CActionName &actions);
    void LoadPart(int nPart, const CActionName &actions);
    void LoadEquipStyle(KTabFile &kinds, int nRow, const char *pColumn, CEquipStyleTable &table,
                        const CActionName &actions);
    // The body folder of a part resource row by its "内部调用" value.
    const char *PartFolder(int nInternal, const char *pResFile) const;

    int m_nKind = KIND_ORDINARY;
    int m_nPartNum = 0;
    char m_szResPath[NPC_RES_NAME_LEN] = {};
    CRESINFO m_Res[MAX_PART];
    CEquipStyleTable m_WalkStyle;
    CEquipStyleTable m_RideStyle;
    char m_szSound[MAX_ACTION_SOUND][NPC_RES_NAME_LEN];
    CSortTable m_SortTable;
    KPartInfo m_Part[MAX_PART];
    CShadowFileName m_Shadow;
    char m_szResName[NPC_RES_NAME_LEN] = {};
};
