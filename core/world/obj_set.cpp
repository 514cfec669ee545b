/*
 * Hands out the slots of the ground object pool and fills them from the rows of the object table.
 * Init must run first, since it builds the two index lists that record which slots are free and
 * which are in use. ClientAdd turns a map point into region slot and cell, has AddData take a slot
 * and read the row, applies the caller's state, direction, item details and name, and then enters
 * the object in its region. Region files take the same path through g_ReadRegionObjRecords and
 * AddRecord. Lookups walk the in-use list and answer 0 for nothing found, which works because slot
 * 0 is not given out.
 */
#include "core/world/obj_set.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/ini_file.h"
#include "base/pak_file.h"
#include "base/sprintf.h"
#include "core/npc/sound_name.h"
#include "core/world/obj.h"
#include "core/world/sub_world.h"

KObjSet ObjSet;

namespace {

enum {
    COL_NAME = 1,
    COL_KIND = 3,
    COL_IMAGE = 5,
    COL_SOUND = 6,
    COL_LIFE = 7,
    COL_TABLE_VALUE = 8,
    COL_HEIGHT = 9,
    COL_FRAMES = 22, // 22..28: frames, start frame, directions, start direction, interval, centre x, y
    COL_BAR = 29,    // 29..43
    COL_DROP_IMAGE = 44,
    COL_DROP_FRAMES = 45, // 45..51 as 22..28
    COL_HIDDEN = 52,
    COL_OBSTACLE = 53,
    COL_ALWAYS_SHINE = 54,

    REGION_OBJ_HEAD = 12,
    REGION_OBJ_RECORD = 24,
    KIND_CELL_MAX = 32,
    PATH_MAX_LEN = 640,
};

const char kObjTable[] = "\\settings\\obj\\ObjData.txt";
const char kMoneyTable[] = "\\settings\\obj\\MoneyObj.txt";
const char kNameColorIni[] = "\\settings\\obj\\ObjNameColor.ini";

// Builds the value byte by byte, lowest first, so records need no alignment; the unsigned casts
// keep the top byte from being shifted into a sign bit.
int32_t GetI32(const unsigned char *p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

uint16_t GetU16(const unsigned char *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Table values are outside input: the product and quotient are taken in 64 bits and clamped.
int Divide(int64_t a, int64_t b) {
    // A table row with 0 directions ends here and yields direction 0.
    if (!b)
        return 0;
    const int64_t q = a / b;
    return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, q)));
}

// The sprite-control columns of one picture: frames, start frame, directions, start
// direction, interval, centre x, centre y.
struct SprColumns {
    int v[7];
};

void SetControl(KSprControl &c, const char *pFile, const SprColumns &s) {
    c.SetFileName(pFile);
    c.SetTotalFrame(s.v[0]);
    c.SetTotalDir(s.v[2]);
    c.SetCurFrame(s.v[1]);
    c.SetCurDir(s.v[3]);
    c.SetInterVal(s.v[4]);
    c.SetCenterPos(s.v[5], s.v[6]);
}

bool ValidSlot(int nSlot) {
    return nSlot >= 0 && nSlot < MAX_REGION;
}

// Receives the records of a region file and adds just the kinds for which CheckClientKind gives 1;
// boxes, doors, items and the like are passed over. The objects get world id 0 and an empty detail
// record, so they keep the name from the table.
void AddRecord(void *pContext, const KRegionObjRecord &r) {
    KObjSet &set = *static_cast<KObjSet *>(pContext);
    if (KObjSet::CheckClientKind(set.GetDataIDKind(r.nDataID)) != 1)
        return;
    static const KObjItemInfo s_Empty;
    set.ClientAdd(0, r.nDataID, r.nState, r.btDir, 0, r.nX, r.nY, s_Empty);
}

} // namespace

// Walks a 12-byte head, whose first four bytes are the count, and then records of 24 bytes plus a
// name. Stops at the first record that does not fit and returns how many were complete. Without a
// callback it just counts.
int g_ReadRegionObjRecords(const unsigned char *pData, size_t nSize,
                           void (*pfnRecord)(void *, const KRegionObjRecord &), void *pContext) {
    if (!pData || nSize < REGION_OBJ_HEAD)
        return 0;
    // Read as unsigned, so a negative count turns into a huge one and is cut to REGION_OBJ_MAX.
    uint64_t uCount = static_cast<uint32_t>(GetI32(pData));
    if (uCount > KObjSet::REGION_OBJ_MAX)
        uCount = KObjSet::REGION_OBJ_MAX;
    const uint64_t uSize = nSize;
    uint64_t uAt = REGION_OBJ_HEAD;
    int nFound = 0;
    for (uint64_t k = 0; k < uCount; ++k) {
        // Cannot wrap: uAt starts within the data and moves on only to a uNext that is not beyond
        // uSize.
        if (uSize - uAt < REGION_OBJ_RECORD)
            break;
        const unsigned char *p = pData + uAt;
        // The name is never read, but the next record starts only past all of it.
        const uint64_t uNext = uAt + REGION_OBJ_RECORD + GetU16(p + 22);
        if (uNext > uSize)
            break;
        KRegionObjRecord r;
        r.nDataID = GetI32(p);
        r.nState = static_cast<int16_t>(GetU16(p + 4));
        r.nX = GetI32(p + 8);
        r.nY = GetI32(p + 12);
        r.btDir = p[20];
        if (pfnRecord)
            pfnRecord(pContext, r);
        ++nFound;
        // With a 10-byte name the record at 12 is followed by one at 12 + 24 + 10 = 46.
        uAt = uNext;
    }
    return nFound;
}

KObjSet::KObjSet() {
    std::memset(m_btNameColor, 255, sizeof(m_btNameColor));
}

KObjSet::~KObjSet() {
    m_nObjID = 0;
    m_UseIdx.Init(0);
    m_FreeIdx.Init(0);
    m_cTabFile.Clear();
    m_cMoneyFile.Clear();
}

// Rebuilds the lists and the id counter but leaves the records in Object as they are. Slot 0 is
// left out of the free list, so an index below 1 can mean that none is free.
void KObjSet::ClearPool() {
    m_UseIdx.Init(MAX_OBJECT);
    m_FreeIdx.Init(MAX_OBJECT);
    for (int i = MAX_OBJECT - 1; i > 0; --i)
        m_FreeIdx.Insert(i);
    m_nObjID = ID_BASE;
}

// Name colours are loaded even when a table fails; the result is 1 only if both tables were read.
int KObjSet::Init() {
    ClearPool();
    m_cTabFile.Clear();
    m_cMoneyFile.Clear();
    const bool bObj = m_cTabFile.Load(kObjTable) != 0;
    const bool bMoney = m_cMoneyFile.Load(kMoneyTable) != 0;
    if (!bObj)
        m_cTabFile.Clear();
    LoadNameColors();
    return bObj && bMoney;
}

void KObjSet::LoadNameColors() {
    // White is the fallback for a missing file or section. Within a section that exists, a missing
    // component counts as 0 instead.
    std::memset(m_btNameColor, 255, sizeof(m_btNameColor));
    KIniFile ini;
    if (!ini.Load(kNameColorIni))
        return;
    int nCount = 0;
    ini.GetInteger("List", "Count", 0, &nCount);
    // Keeps the loop inside m_btNameColor; a negative count simply runs no pass.
    if (nCount > NAME_COLOR_COUNT)
        nCount = NAME_COLOR_COUNT;
    for (int i = 0; i < nCount; ++i) {
        char szSection[16];
        t_sprintf(szSection, "%d", i);
        if (!ini.IsSectionExist(szSection))
            continue;
        int r = 0, g = 0, b = 0, a = 0;
        ini.GetInteger(szSection, "R", 0, &r);
        ini.GetInteger(szSection, "G", 0, &g);
        ini.GetInteger(szSection, "B", 0, &b);
        ini.GetInteger(szSection, "A", 0, &a);
        m_btNameColor[i][0] = static_cast<uint8_t>(r);
        m_btNameColor[i][1] = static_cast<uint8_t>(g);
        m_btNameColor[i][2] = static_cast<uint8_t>(b);
    }
}

int KObjSet::FindFree() const {
    return m_FreeIdx.GetFirst();
}

// Gives 1 for kinds that region files may place and RemoveIfClientOnly may drop, 0 for the other
// known kinds, and -1 for obstacles and unknown values.
int KObjSet::CheckClientKind(int nKind) {
    switch (nKind) {
    case Obj_Kind_MapObj:
    case Obj_Kind_Body:
    case Obj_Kind_LoopSound:
    case Obj_Kind_RandSound:
    case Obj_Kind_Light:
        return 1;
    case Obj_Kind_Box:
    case Obj_Kind_Item:
    case Obj_Kind_Money:
    case Obj_Kind_Door:
    case Obj_Kind_Trap:
    case Obj_Kind_Prop:
        return 0;
    default:
        return -1;
    }
}

// Id n lives in table row n + 1, so a table of 10 rows has ids 1 to 9 in rows 2 to 10, and no id
// leads to row 1.
bool KObjSet::IsValidDataID(int nDataID) {
    return nDataID >= 1 && nDataID < m_cTabFile.GetHeight();
}

// Compares the whole cell, unlike AddData: "Moneybag" gives -1 here although AddData makes it
// money.
int KObjSet::GetDataIDKind(int nDataID) {
    if (!IsValidDataID(nDataID))
        return -1;
    char szKind[KIND_CELL_MAX];
    m_cTabFile.GetString(nDataID + 1, COL_KIND, "", szKind, sizeof(szKind));
    for (int k = 0; k < Obj_Kind_Num; ++k)
        if (std::strcmp(szKind, g_szObjKindName[k]) == 0)
            return k;
    return -1;
}

// Fills a slot completely before moving it between the lists, so the early failures leave the pool
// unchanged. Returns the slot or -1. The object is not yet in any region list; ClientAdd does
// that.
int KObjSet::AddData(int nDataID, int nFlag, int nSlot, int nCellX, int nCellY, int nFineX, int nFineY) {
    if (!Object || !IsValidDataID(nDataID) || nFlag != 0 || !ValidSlot(nSlot))
        return -1;
    const int i = FindFree();
    // An index below 1 means the pool is full.
    if (i < 1 || i >= MAX_OBJECT)
        return -1;
    KObj &obj = Object[i];
    obj.Release();
    obj.m_nDataID = nDataID;
    const int nRow = nDataID + 1;
    auto num = [&](int nCol, int nDefault) {
        int v = nDefault;
        m_cTabFile.GetInteger(nRow, nCol, nDefault, &v);
        return v;
    };

    // Four bytes decide, so "Moneybag" is money here; the cell ends the compare at its end.
    char szKind[KIND_CELL_MAX];
    m_cTabFile.GetString(nRow, COL_KIND, "", szKind, sizeof(szKind));
    // Stays in force when no name matches. "Box" has three letters, so its fourth compared byte is
    // the terminator and "Boxes" ends up as MapObj.
    obj.m_nKind = Obj_Kind_MapObj;
    for (int k = 0; k < Obj_Kind_Num; ++k) {
        if (std::strncmp(szKind, g_szObjKindName[k], 4) == 0) {
            obj.m_nKind = k;
            break;
        }
    }

    obj.m_nTableValue = num(COL_TABLE_VALUE, 1);
    obj.m_nHeight = num(COL_HEIGHT, 0);
    obj.SetLifeTime(num(COL_LIFE, 0));
    m_cTabFile.GetString(nRow, COL_NAME, "", obj.m_szName, sizeof(obj.m_szName));
    char szSound[KObj::NAME_LEN];
    m_cTabFile.GetString(nRow, COL_SOUND, "", szSound, sizeof(szSound));
    // A converted name that outgrows the field stays empty: cut short it would name another file.
    g_SoundNameFromTable(szSound, obj.m_szSoundName, sizeof(obj.m_szSoundName));
    m_cTabFile.GetString(nRow, COL_IMAGE, "", obj.m_szImageName, sizeof(obj.m_szImageName));

    SprColumns main;
    // A row without these columns becomes a single frame with a single direction.
    const int nDefaults[7] = {1, 0, 1, 0, 0, 0, 0};
    for (int k = 0; k < 7; ++k)
        main.v[k] = num(COL_FRAMES + k, nDefaults[k]);
    SetControl(obj.m_cImage, obj.m_szImageName, main);
    // Start direction 3 of 8 gives 192 / 8 = 24. Results outside 0 to 63 are refused by SetDir and
    // leave direction 0.
    obj.SetDir(Divide(int64_t(main.v[3]) * 64, main.v[2]));

    // The image name and each of the seven columns fall back to the main picture's values, so an
    // item without drop data drops with its normal picture.
    m_cTabFile.GetString(nRow, COL_DROP_IMAGE, obj.m_szImageName, obj.m_szImageDropName, sizeof(obj.m_szImageDropName));
    SprColumns drop;
    for (int k = 0; k < 7; ++k)
        drop.v[k] = num(COL_DROP_FRAMES + k, main.v[k]);
    SetControl(obj.m_cImageDrop, obj.m_szImageDropName, drop);

    for (int k = 0; k < KObj::BAR_LEN; ++k)
        obj.m_btBar[k] = static_cast<uint8_t>(num(COL_BAR + k, 0));
    obj.m_bHidden = num(COL_HIDDEN, 0);
    obj.m_nObstacleKind = num(COL_OBSTACLE, 0);
    obj.m_bAlwaysShine = num(COL_ALWAYS_SHINE, 0);

    obj.m_nSubWorldID = 0;
    obj.m_nRegionIdx = nSlot;
    // The window slot was checked on entry, so it can index m_Region here.
    obj.m_nBelongRegion = (SubWorld && SubWorld[0].m_Region) ? SubWorld[0].m_Region[nSlot].m_RegionID : -1;
    obj.m_nMapX = nCellX;
    obj.m_nMapY = nCellY;
    obj.m_nOffX = nFineX;
    obj.m_nOffY = nFineY;
    obj.SetIndex(i);

    // Both lists change together, so a slot is free or in use but not both.
    m_FreeIdx.Remove(i);
    m_UseIdx.Insert(i);
    return i;
}

// Returns the new slot, or -1 for an unknown table id, a point outside the loaded regions or a
// full pool.
int KObjSet::ClientAdd(uint32_t dwID, int nDataID, int nState, int nDir, int nFrame, int nX, int nY,
                       const KObjItemInfo &sInfo) {
    if (!IsValidDataID(nDataID) || !SubWorld || !SubWorld[0].m_Region)
        return -1;
    int nSlot = -1, cx = 0, cy = 0, fx = 0, fy = 0;
    SubWorld[0].Mps2Map(nX, nY, &nSlot, &cx, &cy, &fx, &fy);
    if (!ValidSlot(nSlot))
        return -1;
    const int i = AddData(nDataID, 0, nSlot, cx, cy, fx, fy);
    if (i < 0)
        return -1;
    KObj &obj = Object[i];
    obj.SetWorldID(dwID);
    // nFrame reaches the main picture only when no direction is given; the drop animation below
    // takes it in either case.
    if (nDir >= 0)
        obj.SetDir(nDir);
    else if (nFrame > 0)
        obj.m_cImage.SetCurFrame(nFrame);
    // A negative state keeps the 0 set by Release and plays nothing.
    if (nState >= 0)
        obj.SetState(nState, sInfo.m_nSoundFlag);
    if (obj.m_nKind == Obj_Kind_Item && sInfo.m_nMovieFlag) {
        obj.m_nPhase = OBJ_PHASE_DROP;
        if (nFrame > 0)
            obj.m_cImageDrop.SetCurFrame(nFrame);
    } else {
        obj.m_nPhase = OBJ_PHASE_IDLE;
    }
    const int info[OBJ_ITEM_INFO_COUNT] = {sInfo.m_nColorID,  sInfo.m_nItemID,   sInfo.m_nItemNum1, sInfo.m_nItemNum2,
                                           sInfo.m_nItemNum3, sInfo.m_nItemNum4, sInfo.m_nItemNum5, sInfo.m_nOwnerID};
    std::memcpy(obj.m_nItemInfo, info, sizeof(info));
    const unsigned int uColor = GetNameColor(sInfo.m_nColorID);
    // Unpacks in the order GetNameColor packs: red in the low byte, then green, then blue.
    obj.m_btNameColor[0] = static_cast<uint8_t>(uColor);
    obj.m_btNameColor[1] = static_cast<uint8_t>(uColor >> 8);
    obj.m_btNameColor[2] = static_cast<uint8_t>(uColor >> 16);
    // An empty name keeps the one from the table. A longer one is cut to 79 bytes, which leaves
    // room for the terminator.
    if (sInfo.m_szName[0]) {
        const size_t n = strnlen(sInfo.m_szName, KObj::NAME_LEN - 1);
        std::memcpy(obj.m_szName, sInfo.m_szName, n);
        obj.m_szName[n] = 0;
    }
    // Done last, so the region receives a fully set up object.
    SubWorld[0].m_Region[nSlot].AddObj(i);
    return i;
}

void KObjSet::AddRegionObjects(const unsigned char *pData, size_t nSize) {
    g_ReadRegionObjRecords(pData, nSize, AddRecord, this);
}

// Reads from the file's current position. A result of 1 does not mean that objects were added: 8
// to 11 bytes are too few for the head and still return 1.
int KObjSet::ClientAddRegionObj(KPakFile *pFile, unsigned int nSize) {
    if (!pFile || nSize < 8)
        return 0;
    // Never more than the file still holds.
    const uint32_t uAt = pFile->Tell();
    const uint32_t uFile = pFile->Size();
    const uint32_t uLeft = uAt < uFile ? uFile - uAt : 0;
    const uint32_t uWant = nSize < uLeft ? nSize : uLeft;
    if (uWant < REGION_OBJ_HEAD)
        return 1;
    std::vector<unsigned char> data(uWant);
    const uint32_t uGot = pFile->Read(data.data(), uWant);
    // The length is capped at the buffer size, whatever Read reports.
    AddRegionObjects(data.data(), uGot < uWant ? uGot : uWant);
    return 1;
}

int KObjSet::ClientLoadRegionObj(const char *pFolder, int nRegionX, int nRegionY, int, int) {
    if (!pFolder)
        return 0;
    char szFile[PATH_MAX_LEN];
    // Folder "maps" with region x 12 and y 7 gives "maps\v_007\012_Obj_C.dat": the row picks the
    // directory, the column the file.
    t_snprintf(szFile, sizeof(szFile), "%s\\v_%03d\\%03d_%s", pFolder, nRegionY, nRegionX, "Obj_C.dat");
    KPakFile file;
    if (!file.Open(szFile))
        return 0;
    const uint32_t uSize = file.Size();
    if (uSize < REGION_OBJ_HEAD)
        return 0;
    std::vector<unsigned char> data(uSize);
    const uint32_t uGot = file.Read(data.data(), uSize);
    AddRegionObjects(data.data(), uGot < uSize ? uGot : uSize);
    return 1;
}

// Frees the slot alone. KObj::Remove takes the object out of scene and region before it calls
// this.
void KObjSet::Remove(int nIndex) {
    // A slot not in use may already hold nothing, or be on its way to a new owner.
    if (!Object || !InUse(nIndex))
        return;
    Object[nIndex].Release();
    m_FreeIdx.Insert(nIndex);
    m_UseIdx.Remove(nIndex);
}

void KObjSet::RemoveIfClientOnly(int nIndex) {
    if (Object && InUse(nIndex) && CheckClientKind(Object[nIndex].m_nKind) == 1)
        Remove(nIndex);
}

// Ids below ID_BASE are not searched for and give 0, the same answer as an id that is not found.
int KObjSet::FindID(uint32_t dwID) const {
    if (dwID < ID_BASE || !Object)
        return 0;
    for (int i = m_UseIdx.GetFirst(); i > 0 && i < MAX_OBJECT; i = m_UseIdx.GetNext(i))
        if (Object[i].m_nIndex >= 1 && Object[i].m_dwID == dwID)
            return i;
    return 0;
}

// The match is exact, and among equal names the first in list order wins.
int KObjSet::FindName(const char *pName) const {
    if (!pName || !pName[0] || !Object)
        return 0;
    for (int i = m_UseIdx.GetFirst(); i > 0 && i < MAX_OBJECT; i = m_UseIdx.GetNext(i))
        if (Object[i].m_nIndex >= 1 && std::strcmp(Object[i].m_szName, pName) == 0)
            return i;
    return 0;
}

// Start with 0 and pass each result back until 0 returns. A slot removed meanwhile is no longer a
// member and also gives 0, so fetch the next index before removing the current one.
int KObjSet::GetNextIdx(int nIndex) const {
    if (nIndex < 0 || nIndex >= MAX_OBJECT || nIndex >= m_UseIdx.GetSize())
        return 0;
    if (nIndex != 0 && !m_UseIdx.IsMember(nIndex))
        return 0;
    return m_UseIdx.GetNext(nIndex);
}

// Colours outside the table use entry 0. Red 255, green 128 and blue 0 pack to 0x0080FF.
unsigned int KObjSet::GetNameColor(int nColor) const {
    if (nColor < 0 || nColor >= NAME_COLOR_COUNT)
        nColor = 0;
    const uint8_t *c = m_btNameColor[nColor];
    return (static_cast<unsigned int>(c[2]) << 16) | (static_cast<unsigned int>(c[1]) << 8) | c[0];
}

int KObjSet::SearchObjAt(int nScreenX, int nScreenY, int nRadius) const {
    if (!SubWorld)
        return 0;
    int x = nScreenX, y = nScreenY;
    // Converts x and y in place from screen to map coordinates.
    SubWorld[0].GetMpsByLocalPosition(x, y, 0);
    return SearchObjAtMps(x, y, nRadius);
}

// Picks the object nearest in x alone; y just has to lie within its picture. The distance must be
// below nRadius, so a radius of 0 finds nothing, and on a tie the earlier one in the list stays.
int KObjSet::SearchObjAtMps(int nMapX, int nMapY, int nRadius) const {
    if (!Object)
        return 0;
    int nBest = 0;
    int64_t nBestDist = nRadius;
    for (int i = m_UseIdx.GetFirst(); i > 0 && i < MAX_OBJECT; i = m_UseIdx.GetNext(i)) {
        const KObj &obj = Object[i];
        switch (obj.m_nKind) {
        case Obj_Kind_Box:
        case Obj_Kind_Item:
        case Obj_Kind_Money:
        case Obj_Kind_Door:
        case Obj_Kind_Prop:
            break;
        default:
            continue;
        }
        if (!ValidSlot(obj.m_nRegionIdx))
            continue;
        int ox = 0, oy = 0;
        obj.GetMpsPos(&ox, &oy);
        // The band reaches from the object's base up to 40 above its picture: with base 300 and
        // height 20, map y 240 to 300 hits.
        if (static_cast<int64_t>(oy) - obj.m_nHeight - 40 > nMapY || nMapY > oy)
            continue;
        const int64_t nDist = std::llabs(static_cast<int64_t>(nMapX) - ox);
        if (nDist < nBestDist) {
            nBestDist = nDist;
            nBest = i;
        }
    }
    return nBest;
}
