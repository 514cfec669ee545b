#pragma once

#include <cstddef>
#include <cstdint>

#include "base/link_array.h"
#include "base/tab_file.h"

class KPakFile;

// The item details of a server's object message, in the message's order. The name buffer
// is as large as the message handler's; at most 79 characters of it are used.
struct KObjItemInfo {
    int m_nItemID = 0;
    int m_nItemNum1 = 0;
    int m_nItemNum2 = 0;
    int m_nItemNum3 = 0;
    int m_nColorID = 0; // name colour index
    int m_nItemNum4 = 0;
    int m_nItemNum5 = 0;
    int m_nMovieFlag = 0; // play the drop animation
    int m_nSoundFlag = 0;
    int m_nOwnerID = 0; // server id of the NPC the item belongs to
    char m_szName[512] = {};
};

// One client-only object record of a region's object data.
struct KRegionObjRecord {
    int32_t nDataID;
    int16_t nState;
    int32_t nX, nY;
    uint8_t btDir;
};

// Walks the object records of a region's object data (a 12-byte header with the count,
// then 24-byte records each followed by its name of the length it declares). Stops at the
// first record that does not fit in nSize bytes; at most 100,000 records. Returns how many
// records it passed to pfnRecord.
int g_ReadRegionObjRecords(const unsigned char *pData, size_t nSize,
                           void (*pfnRecord)(void *, const KRegionObjRecord &), void *pContext);

// The ground object pool's manager: hands out slots 1..255, fills them from the object
// table, places objects in their regions and finds them again.
class KObjSet {
public:
    enum { NAME_COLOR_COUNT = 16, REGION_OBJ_MAX = 100000, ID_BASE = 1000 };

    KTabFile m_cTabFile;   // "\settings\obj\ObjData.txt"
    KTabFile m_cMoneyFile; // "\settings\obj\MoneyObj.txt", not read
    int m_nObjID = ID_BASE;
    uint8_t m_btNameColor[NAME_COLOR_COUNT][3]; // r, g, b
    KLinkArray m_UseIdx;
    KLinkArray m_FreeIdx;

    KObjSet();
    ~KObjSet();
    KObjSet(const KObjSet &) = delete;
    KObjSet &operator=(const KObjSet &) = delete;

    // Empties both lists (every slot free, handed out from 1 up) and loads the tables and
    // the name colours; true only when both tables loaded.
    int Init();
    // Both lists empty again and ids counted from the start; the tables stay.
    void ClearPool();
    int FindFree() const;
    int GetID() { return m_nObjID++; }
    // 1 for the client-only kinds, 0 for the server's, -1 outside 0..10.
    static int CheckClientKind(int nKind);
    // The kind named exactly by the row's kind cell; -1 for none or an invalid id.
    int GetDataIDKind(int nDataID);
    bool IsValidDataID(int nDataID);
    // Fills a free slot from the table for window slot nSlot; the index, or -1.
    int AddData(int nDataID, int nFlag, int nSlot, int nCellX, int nCellY, int nFineX, int nFineY);
    // Adds an object at map point (x, y) and links it into its region; the index, or -1.
    int ClientAdd(uint32_t dwID, int nDataID, int nState, int nDir, int nFrame, int nX, int nY,
                  const KObjItemInfo &sInfo);
    // The object section of a combined region file: nSize bytes from the file's position.
    // 0 for no file or a size below 8, else 1.
    int ClientAddRegionObj(KPakFile *pFile, unsigned int nSize);
    // "%s\v_%03d\%03d_Obj_C.dat" (pFolder, ry, rx); false when it does not open or is
    // shorter than 12 bytes.
    int ClientLoadRegionObj(const char *pFolder, int nRegionX, int nRegionY, int nUnused = 0, int nUnused2 = 0);
    // The client-only records of a region's object data, from outside bytes.
    void AddRegionObjects(const unsigned char *pData, size_t nSize);
    // Releases the object and frees its slot; nothing for a slot not in use.
    void Remove(int nIndex);
    void RemoveIfClientOnly(int nIndex);
    int FindID(uint32_t dwID) const;
    int FindName(const char *pName) const;
    int GetNextIdx(int nIndex) const;
    // (b << 16) | (g << 8) | r; colour 0 outside 0..15.
    unsigned int GetNameColor(int nColor) const;
    // The object under a screen point: the map point at height 0, then SearchObjAtMps.
    int SearchObjAt(int nScreenX, int nScreenY, int nRadius) const;
    // Boxes, items, money, doors and props in a region whose picture spans map y and
    // whose x is nearest to map x, strictly closer than the radius; 0 when none.
    int SearchObjAtMps(int nMapX, int nMapY, int nRadius) const;

private:
    void LoadNameColors();
    int InUse(int nIndex) const { return nIndex >= 1 && nIndex < m_UseIdx.GetSize() && m_UseIdx.IsMember(nIndex); }
};

extern KObjSet ObjSet;
