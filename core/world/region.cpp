/*
 * Keeps the members of one window region in linked lists, steps them each frame, and counts how
 * many NPCs and objects stand on each cell. NPC, missile and player nodes are embedded in their
 * own records, while object nodes are allocated in AddObj and freed on removal. A cell has both a
 * count and a mask bit, which AddCell and DecCell change together. Init sets the size, Load closes
 * the old contents and sets ids and corner, then LoadObjectC brings in the ground objects.
 * Searches return 0 for no match, since slot 0 is not a valid pool index.
 */
#include "core/world/region.h"

#include <cstring>

#include "base/pak_file.h"
#include "base/sprintf.h"
#include "core/npc/missle.h"
#include "core/npc/missle_set.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/player.h"
#include "core/world/obj.h"
#include "core/world/obj_set.h"
#include "core/world/scene_place_if.h"
#include "core/world/sub_world.h"
#include "core/world/world_profile.h"

// Read as pairs with the Dy table. Entry k and entry (k + 4) % 8 are opposites, e.g. 1 is (-1,+1)
// and 5 is (+1,-1). Load fills m_nConRegionID in this same order, so the three must change
// together.
const int g_nRegionNeighbourDx[REGION_NEIGHBOUR_COUNT] = {0, -1, -1, -1, 0, 1, 1, 1};
const int g_nRegionNeighbourDy[REGION_NEIGHBOUR_COUNT] = {1, 1, 0, -1, -1, -1, 0, 1};

namespace {

enum {
    REGION_FILE_MIN = 52,    // count and six table entries
    REGION_FILE_ENTRIES = 6, // entries the client reads
    REGION_SECTION_NPC = 2,
    REGION_SECTION_OBJECT = 3,
    MAP_FOLDER_MAX = 512,
    OBJECT_NEAR_MAX = 159999, // squared map units
};

// Also false while the pool pointer is still null, so callers need no check of their own before
// indexing.
bool ValidNpc(int n) {
    return Npc && n > 0 && n < MAX_NPC;
}
bool ValidObj(int n) {
    return Object && n > 0 && n < MAX_OBJECT;
}
bool ValidMissle(int n) {
    return Missle && n > 0 && n < MAX_MISSLE;
}

// Assembles a little-endian value byte by byte, so the buffer needs no alignment.
uint32_t ReadU32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Unlinks every node of a list, handing each index to the callback first.
template <typename F> void DrainList(KList &list, F onNode) {
    // The node is unlinked before the callback sees it, so the callback may delete it. The loop
    // ends because each turn shortens the list; a callback must not link the node back in.
    while (KNode *p = list.GetHead()) {
        p->Remove();
        onNode(static_cast<KIndexNode *>(p));
    }
}

} // namespace

int g_MakeRegionId(int nRegionX, int nRegionY) {
    // The mask keeps the sign bits of a negative x out of the y half: (-1, 2) gives 0x0002FFFF.
    return static_cast<int>((static_cast<uint32_t>(nRegionY) << 16) | (static_cast<uint32_t>(nRegionX) & 0xFFFFu));
}

KRegion::KRegion() {
    ClearNeighbours();
    std::memset(m_nConRegionID, 0xFF, sizeof(m_nConRegionID));
    ClearCellMaps();
}

// Unlinks without releasing any NPC, missile or object record; Close does that. The embedded nodes
// are written to here, so records still linked must outlive the region.
KRegion::~KRegion() {
    // Object nodes are ours; the embedded ones only leave the list.
    DrainList(m_ObjList, [](KIndexNode *p) { delete p; });
    DrainList(m_NpcList, [](KIndexNode *p) { p->m_Ref = 0; });
    DrainList(m_MissleList, [](KIndexNode *p) { p->m_Ref = 0; });
    DrainList(m_PlayerList, [](KIndexNode *p) { p->m_Ref = 0; });
}

void KRegion::ClearCellMaps() {
    std::memset(m_dwNpcMap, 0, sizeof(m_dwNpcMap));
    std::memset(m_dwObjMap, 0, sizeof(m_dwObjMap));
    m_NpcCellCount = {};
    m_ObjCellCount = {};
}

// Slot and pointer tables describe the same neighbours and are reset together. The neighbour ids
// are separate, as they also name regions that are not loaded.
void KRegion::ClearNeighbours() {
    for (int k = 0; k < REGION_NEIGHBOUR_COUNT; ++k) {
        m_nConRegion[k] = -1;
        m_pConRegion[k] = nullptr;
    }
}

// The size is stored unchecked, which is why CellInGeometry tests the array limits too. The cell
// counts are wiped but the lists are not, so call this before members are added.
int KRegion::Init(int nWidth, int nHeight) {
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    ClearCellMaps();
    return 1;
}

// Once a size is set, the Close in here resets m_nIndex to -1. The window slot must therefore be
// assigned after Load and before LoadObjectC, which passes it on.
int KRegion::Load(int nRegionX, int nRegionY) {
    Close();
    const int nId = g_MakeRegionId(nRegionX, nRegionY);
    // Side ids are built from coordinates, not by adding to nId, because a step across x = 0 would
    // borrow from the row: 0x00050000 - 1 is 0x0004FFFF, in row 4, while the left neighbour is
    // 0x0005FFFF.
    const int nLeft = g_MakeRegionId(nRegionX - 1, nRegionY);
    const int nRight = g_MakeRegionId(nRegionX + 1, nRegionY);
    m_RegionID = nId;
    // Row steps on ids wrap like the id's own bits; rows at the edge of the range must not overflow.
    auto row = [](int id, int d) { return static_cast<int>(static_cast<uint32_t>(id) + static_cast<uint32_t>(d)); };
    m_nConRegionID[0] = row(nId, 0x10000);
    m_nConRegionID[1] = row(nLeft, 0x10000);
    m_nConRegionID[2] = nLeft;
    m_nConRegionID[3] = row(nLeft, -0x10000);
    m_nConRegionID[4] = row(nId, -0x10000);
    m_nConRegionID[5] = row(nRight, -0x10000);
    m_nConRegionID[6] = nRight;
    m_nConRegionID[7] = row(nRight, 0x10000);
    // A region spans 512 by 1024 map units, so region (3, 2) starts at (1536, 2048). The shift is
    // done unsigned so that negative coordinates work: x = -1 gives -512.
    m_nRegionX = static_cast<int>(static_cast<uint32_t>(nRegionX) << 9);
    m_nRegionY = static_cast<int>(static_cast<uint32_t>(nRegionY) << 10);
    return 1;
}

// Returns 0 just for a null, empty or overlong folder. A missing or short region file still gives
// 1, so the result does not tell whether objects were loaded.
int KRegion::LoadObjectC(int, int nRegionX, int nRegionY, const char *pMapFolder) {
    if (!pMapFolder || !pMapFolder[0] || strnlen(pMapFolder, MAP_FOLDER_MAX) >= MAP_FOLDER_MAX)
        return 0;
    char szRegion[MAP_FOLDER_MAX + 32];
    t_snprintf(szRegion, sizeof(szRegion), "\\%s\\v_%03d", pMapFolder, nRegionY);
    // Runs before any file is opened, so the region gets this call even when it has no data file.
    NpcSet.InsertNpcToRegion(m_nIndex);

    char szFile[MAP_FOLDER_MAX + 64];
    t_snprintf(szFile, sizeof(szFile), "%s\\%03d_%s", szRegion, nRegionX, "Region_C.dat");
    KPakFile file;
    // Without a combined file the objects come from the separate per-region object file, whose
    // loader expects the folder with its leading backslash.
    if (!file.Open(szFile)) {
        char szFolder[MAP_FOLDER_MAX + 2];
        t_snprintf(szFolder, sizeof(szFolder), "\\%s", pMapFolder);
        ObjSet.ClientLoadRegionObj(szFolder, nRegionX, nRegionY, m_nIndex);
        return 1;
    }
    const uint64_t uFileSize = file.Size();
    if (uFileSize < REGION_FILE_MIN)
        return 1;
    unsigned char head[REGION_FILE_MIN];
    if (file.Read(head, sizeof(head)) != sizeof(head))
        return 1;
    const uint64_t uCount = ReadU32(head);
    // Section offsets count from the end of the table, whose length follows the stored count: 6
    // entries give 4 + 48 = 52.
    const uint64_t uBase = 4 + 8 * uCount;
    // A section is there only when its entry lies in the table and its bytes in the file.
    auto section = [&](int k, uint64_t &uStart, uint32_t &uSize) {
        if (static_cast<uint64_t>(k) >= uCount)
            return false;
        const uint64_t uOffset = ReadU32(head + 4 + 8 * k);
        uSize = ReadU32(head + 8 + 8 * k);
        uStart = uBase + uOffset;
        return uStart <= uFileSize && uSize <= uFileSize - uStart;
    };
    uint64_t uStart = 0;
    uint32_t uSize = 0;
    if (section(REGION_SECTION_NPC, uStart, uSize)) {
        file.Seek(static_cast<int32_t>(uStart), 0);
        LoadClientNpc(&file, uSize);
    }
    if (section(REGION_SECTION_OBJECT, uStart, uSize) && uSize > 0) {
        file.Seek(static_cast<int32_t>(uStart), 0);
        LoadClientObj(&file, uSize);
    }
    return 1;
}

// Reads nothing from the NPC section; the file position it was given stays unused.
int KRegion::LoadClientNpc(KPakFile *, unsigned int) {
    return 0;
}

int KRegion::LoadClientObj(KPakFile *pFile, unsigned int nSize) {
    return ObjSet.ClientAddRegionObj(pFile, nSize);
}

// Does nothing until Init has set a non-zero size. Width and height survive, so the region can be
// loaded again without another Init.
void KRegion::Close() {
    if (m_nWidth == 0 || m_nHeight == 0)
        return;
    // Clearing all counts at once replaces the per-member decrements, so the drains below only
    // deal with lists and records.
    ClearCellMaps();
    DrainList(m_NpcList, [](KIndexNode *p) {
        p->m_Ref = 0;
        if (ValidNpc(p->m_nIndex)) {
            Npc[p->m_nIndex].RemoveRes();
            Npc[p->m_nIndex].m_RegionIndex = -1;
        }
    });
    DrainList(m_MissleList, [](KIndexNode *p) {
        p->m_Ref = 0;
        if (ValidMissle(p->m_nIndex)) {
            MissleSet.Remove(p->m_nIndex);
            Missle[p->m_nIndex].m_nRegion = -1;
        }
    });
    DrainList(m_ObjList, [](KIndexNode *p) {
        // The index is copied out because the node is freed first; by the time the object is
        // removed, GetObjNode no longer finds it here.
        int n = p->m_nIndex;
        delete p;
        if (ValidObj(n))
            Object[n].Remove(false);
    });
    DrainList(m_PlayerList, [](KIndexNode *p) { p->m_Ref = 0; });
    m_nActive = 0;
    m_nIndex = -1;
    m_RegionID = -1;
    ClearNeighbours();
    std::memset(m_nConRegionID, 0xFF, sizeof(m_nConRegionID));
}

namespace {

// The negative slot must be refused first: a closed region has index -1 and Close gives its NPCs
// region -1, so the two would otherwise match.
bool IsPlayerRegion(int nSlot) {
    if (nSlot < 0 || !Player)
        return false;
    int n = Player[CLIENT_PLAYER_INDEX].m_nIndex;
    return ValidNpc(n) && Npc[n].m_RegionIndex == nSlot;
}

} // namespace

void KRegion::NewRegActivate(double *pSectionMs) {
    // Read once, so all time stamps of this step agree on whether profiling is on.
    const bool bProfile = g_WorldProfileOn();
    const double dStart = bProfile ? g_SteadyClockMs() : 0;
    for (KNode *p = m_NpcList.GetHead(); p;) {
        // The successor is fetched before the step, which may unlink the current node. The object
        // and missile walks do the same.
        KNode *pNext = p->GetNext();
        int n = static_cast<KIndexNode *>(p)->m_nIndex;
        if (!ValidNpc(n))
            break;
        Npc[n].Activate();
        p = pNext;
    }
    const double dNpcEnd = bProfile ? g_SteadyClockMs() : 0;
    for (KNode *p = m_ObjList.GetHead(); p;) {
        KNode *pNext = p->GetNext();
        int n = static_cast<KIndexNode *>(p)->m_nIndex;
        p = pNext;
        if (!ValidObj(n) || Object[n].Activate())
            continue;
        // A failed step takes the object out of the world; the walk goes on.
        int nSlot = Object[n].m_nRegionIdx;
        // The object's recorded slot is trusted only if that region really has a node for it;
        // otherwise this region counts as the owner.
        KRegion *pOwner = this;
        if (SubWorld && SubWorld[0].m_Region && nSlot >= 0 && nSlot < MAX_REGION &&
            SubWorld[0].m_Region[nSlot].GetObjNode(n))
            pOwner = &SubWorld[0].m_Region[nSlot];
        pOwner->RemoveObj(n);
        RemoveObj(n); // nothing when the owner was this region
        // Comes last because RemoveObj still reads the object's cell and obstacle kind from the
        // record.
        ObjSet.Remove(n);
    }
    const double dObjEnd = bProfile ? g_SteadyClockMs() : 0;
    for (KNode *p = m_MissleList.GetHead(); p;) {
        KNode *pNext = p->GetNext();
        int n = static_cast<KIndexNode *>(p)->m_nIndex;
        if (ValidMissle(n))
            Missle[n].Activate();
        p = pNext;
    }
    if (IsPlayerRegion(m_nIndex))
        Player[CLIENT_PLAYER_INDEX].Active();
    if (!bProfile)
        return;
    const double ms[3] = {dNpcEnd - dStart, dObjEnd - dNpcEnd, g_SteadyClockMs() - dObjEnd};
    for (int i = 0; i < 3; ++i) {
        if (pSectionMs)
            pSectionMs[i] += ms[i];
        else
            g_WorldProfileSample(PERF_SECTION_REGION_NPC + i, ms[i]);
    }
}

void KRegion::Activate(int) {
    for (KNode *p = m_NpcList.GetHead(); p;) {
        KNode *pNext = p->GetNext();
        int n = static_cast<KIndexNode *>(p)->m_nIndex;
        if (ValidNpc(n))
            Npc[n].Activate();
        p = pNext;
    }
    if (IsPlayerRegion(m_nIndex))
        Player[CLIENT_PLAYER_INDEX].Active();
}

// An NPC has a single embedded node, so it can be in one region's list at a time; 0 means invalid
// or still linked elsewhere. The cell map is not touched here: AddNpcRef and DecNpcRef keep it.
int KRegion::AddNpc(int nIndex) {
    if (!ValidNpc(nIndex))
        return 0;
    KIndexNode &node = Npc[nIndex].m_RegionNode;
    if (node.IsLinked())
        return 0;
    node.m_nIndex = nIndex;
    m_NpcList.AddTail(&node);
    node.m_Ref = 1;
    return 1;
}

// Unlinks the node from whichever list holds it, without checking that it is this region's.
// Resources are released even if the NPC was not linked, unless bKeepRes is set, as suits a move
// between regions.
void KRegion::RemoveNpc(int nIndex, bool bKeepRes) {
    if (!ValidNpc(nIndex))
        return;
    KIndexNode &node = Npc[nIndex].m_RegionNode;
    if (node.IsLinked()) {
        node.Remove();
        node.m_Ref = 0;
    }
    if (!bKeepRes)
        Npc[nIndex].RemoveRes();
}

int KRegion::AddMissle(int nIndex) {
    if (!ValidMissle(nIndex))
        return 0;
    KIndexNode &node = Missle[nIndex].m_RegionNode;
    if (node.IsLinked())
        return 0;
    node.m_nIndex = nIndex;
    m_MissleList.AddTail(&node);
    node.m_Ref = 1;
    return 1;
}

void KRegion::RemoveMissle(int nIndex) {
    if (!ValidMissle(nIndex))
        return;
    KIndexNode &node = Missle[nIndex].m_RegionNode;
    if (node.IsLinked()) {
        node.Remove();
        if (node.m_Ref > 0)
            --node.m_Ref;
    }
}

// Accepts just the client's own player index, so the list holds at most one node.
int KRegion::AddPlayer(int nIndex) {
    if (nIndex != CLIENT_PLAYER_INDEX || !Player)
        return 0;
    KIndexNode &node = Player[nIndex].m_Node;
    if (node.IsLinked())
        return 0;
    node.m_nIndex = nIndex;
    m_PlayerList.AddTail(&node);
    node.m_Ref = 1;
    return 1;
}

int KRegion::RemovePlayer(int nIndex) {
    if (nIndex != CLIENT_PLAYER_INDEX || !Player)
        return 0;
    KIndexNode &node = Player[nIndex].m_Node;
    if (!node.IsLinked())
        return 0;
    node.Remove();
    node.m_Ref = 0;
    return 1;
}

// Array limits are tested besides the loaded size, because Init takes any size.
bool KRegion::CellInGeometry(int x, int y) const {
    return x >= 0 && y >= 0 && x < m_nWidth && y < m_nHeight && x < REGION_CELLS_X_MAX && y < REGION_CELLS_Y_MAX;
}

// One 32-bit word per column with bit y for the row, so callers must have checked both ranges: an
// index or shift beyond them is undefined.
void KRegion::AddCell(uint32_t *pMap, CellCounts &count, int x, int y) {
    pMap[x] |= 1u << y;
    ++count[x][y];
}

// The bit goes only when the last occupant leaves: a count of 2 drops to 1 and keeps it, 1 drops
// to 0 and clears it. A count already at 0 stays there, never going negative.
void KRegion::DecCell(uint32_t *pMap, CellCounts &count, int x, int y) {
    int32_t &n = count[x][y];
    if (n > 0 && --n > 0)
        return;
    pMap[x] &= ~(1u << y);
}

// Adding an object twice has no effect, which keeps its cell counted once. The cell is taken from
// the record now and again in RemoveObj, so it must not change while the object is linked, or
// another cell would be decremented.
void KRegion::AddObj(int nIndex) {
    if (!ValidObj(nIndex) || GetObjNode(nIndex))
        return;
    KIndexNode *pNode = new KIndexNode;
    pNode->m_nIndex = nIndex;
    pNode->m_Ref = 1;
    m_ObjList.AddTail(pNode);
    KObj &obj = Object[nIndex];
    if (CellInGeometry(obj.m_nMapX, obj.m_nMapY))
        AddCell(m_dwObjMap, m_ObjCellCount, obj.m_nMapX, obj.m_nMapY);
    if (obj.m_nObstacleKind > 0) {
        int x = 0, y = 0;
        obj.GetMpsPos(&x, &y);
        g_pScenePlace->AddObstacle(x, y, obj.m_nObstacleKind);
    }
}

void KRegion::RemoveObj(int nIndex) {
    if (!ValidObj(nIndex))
        return;
    KIndexNode *pNode = GetObjNode(nIndex);
    // No node means nothing was counted here, so neither the cell nor the obstacle is touched and
    // repeated calls are harmless.
    if (!pNode)
        return;
    pNode->Remove();
    delete pNode;
    KObj &obj = Object[nIndex];
    if (CellInGeometry(obj.m_nMapX, obj.m_nMapY))
        DecCell(m_dwObjMap, m_ObjCellCount, obj.m_nMapX, obj.m_nMapY);
    if (obj.m_nObstacleKind > 0) {
        int x = 0, y = 0;
        obj.GetMpsPos(&x, &y);
        g_pScenePlace->ClearObstacle(x, y);
    }
}

KIndexNode *KRegion::GetObjNode(int nIndex) const {
    for (KNode *p = m_ObjList.GetHead(); p; p = p->GetNext())
        if (static_cast<KIndexNode *>(p)->m_nIndex == nIndex)
            return static_cast<KIndexNode *>(p);
    return nullptr;
}

// Checks against the array limits alone, not the loaded width and height as AddObj does.
void KRegion::AddNpcRef(int x, int y) {
    if (x >= 0 && y >= 0 && x < REGION_CELLS_X_MAX && y < REGION_CELLS_Y_MAX)
        AddCell(m_dwNpcMap, m_NpcCellCount, x, y);
}

void KRegion::DecNpcRef(int x, int y) {
    if (x >= 0 && y >= 0 && x < REGION_CELLS_X_MAX && y < REGION_CELLS_Y_MAX)
        DecCell(m_dwNpcMap, m_NpcCellCount, x, y);
}

bool KRegion::IsNpcCellSet(int x, int y) const {
    return x >= 0 && y >= 0 && x < REGION_CELLS_X_MAX && y < REGION_CELLS_Y_MAX && (m_dwNpcMap[x] >> y & 1u);
}

bool KRegion::IsObjCellSet(int x, int y) const {
    return x >= 0 && y >= 0 && x < REGION_CELLS_X_MAX && y < REGION_CELLS_Y_MAX && (m_dwObjMap[x] >> y & 1u);
}

int KRegion::GetObjCellCount(int x, int y) const {
    return x >= 0 && y >= 0 && x < REGION_CELLS_X_MAX && y < REGION_CELLS_Y_MAX ? m_ObjCellCount[x][y] : 0;
}

int KRegion::GetNpcCellCount(int x, int y) const {
    return x >= 0 && y >= 0 && x < REGION_CELLS_X_MAX && y < REGION_CELLS_Y_MAX ? m_NpcCellCount[x][y] : 0;
}

int KRegion::CellCountTotal(const CellCounts &count) {
    int n = 0;
    for (const auto &column : count)
        for (int32_t c : column)
            n += c;
    return n;
}

int KRegion::SearchNpc(uint32_t dwId) const {
    for (KNode *p = m_NpcList.GetHead(); p; p = p->GetNext()) {
        int n = static_cast<KIndexNode *>(p)->m_nIndex;
        if (ValidNpc(n) && Npc[n].m_dwID == dwId)
            return n;
    }
    return 0;
}

int KRegion::SearchNpcSettingIdx(int nTemplateIndex) const {
    for (KNode *p = m_NpcList.GetHead(); p; p = p->GetNext()) {
        int n = static_cast<KIndexNode *>(p)->m_nIndex;
        if (ValidNpc(n) && Npc[n].m_TemplateIndex == nTemplateIndex)
            return n;
    }
    return 0;
}

int KRegion::SearchNpcName(const char *pName) const {
    if (!pName)
        return 0;
    const size_t nLen = std::strlen(pName);
    for (KNode *p = m_NpcList.GetHead(); p; p = p->GetNext()) {
        int n = static_cast<KIndexNode *>(p)->m_nIndex;
        if (!ValidNpc(n))
            continue;
        const char(&name)[sizeof(Npc[n].m_Name)] = Npc[n].m_Name;
        // Whole-name, case-sensitive match. A stored name that fills its buffer without a
        // terminator measures sizeof(name) and so can never match.
        if (nLen < sizeof(name) && strnlen(name, sizeof(name)) == nLen && std::memcmp(name, pName, nLen) == 0)
            return n;
    }
    return 0;
}

int KRegion::FindNpc(int x, int y, int nNpcIndex, int nRelation) const {
    // The occupancy bit spares the list walk for empty cells, so an NPC whose cell was not
    // reported through AddNpcRef may not be found.
    if (!CellInGeometry(x, y) || !IsNpcCellSet(x, y))
        return 0;
    for (KNode *p = m_NpcList.GetHead(); p; p = p->GetNext()) {
        int n = static_cast<KIndexNode *>(p)->m_nIndex;
        if (ValidNpc(n) && Npc[n].m_MapX == x && Npc[n].m_MapY == y && (NpcSet.GetRelation(nNpcIndex, n) & nRelation))
            return n;
    }
    return 0;
}

int KRegion::FindObject(int x, int y, bool bPickableOnly) const {
    for (KNode *p = m_ObjList.GetHead(); p; p = p->GetNext()) {
        int n = static_cast<KIndexNode *>(p)->m_nIndex;
        if (!ValidObj(n) || Object[n].m_nMapX != x || Object[n].m_nMapY != y)
            continue;
        // Kinds 3 and 4 are Obj_Kind_Item and Obj_Kind_Money.
        if (!bPickableOnly || Object[n].m_nKind == 3 || Object[n].m_nKind == 4)
            return n;
    }
    return 0;
}

int KRegion::FindObject(uint32_t dwId) const {
    for (KNode *p = m_ObjList.GetHead(); p; p = p->GetNext()) {
        int n = static_cast<KIndexNode *>(p)->m_nIndex;
        if (ValidObj(n) && Object[n].m_dwID == dwId)
            return n;
    }
    return 0;
}

int KRegion::FindObjectNear(int nMapX, int nMapY) const {
    int nBest = 0;
    // Starting at 160000 with a strict comparison accepts distances below 400 map units: an offset
    // of (240, 320) gives 57600 + 102400 = 160000 and is rejected. On a tie the object earlier in
    // the list wins.
    int64_t nBestD2 = OBJECT_NEAR_MAX + 1;
    for (KNode *p = m_ObjList.GetHead(); p; p = p->GetNext()) {
        int n = static_cast<KIndexNode *>(p)->m_nIndex;
        if (!ValidObj(n) || (Object[n].m_nKind != 3 && Object[n].m_nKind != 4))
            continue;
        int x = 0, y = 0;
        Object[n].GetMpsPos(&x, &y);
        const int64_t dx = static_cast<int64_t>(x) - nMapX;
        const int64_t dy = static_cast<int64_t>(y) - nMapY;
        const int64_t d2 = dx * dx + dy * dy;
        if (d2 < nBestD2) {
            nBestD2 = d2;
            nBest = n;
        }
    }
    return nBest;
}

// Finds a missile on the cell whose launcher has the same server id as the given NPC. A status of
// -1 further demands template id -1; other values add no condition.
int KRegion::FindMissle(int x, int y, int nNpcIndex, int nStatus) const {
    if (!ValidNpc(nNpcIndex))
        return 0;
    for (KNode *p = m_MissleList.GetHead(); p; p = p->GetNext()) {
        int n = static_cast<KIndexNode *>(p)->m_nIndex;
        if (!ValidMissle(n))
            continue;
        const KMissle &m = Missle[n];
        if (m.m_nMapX != x || m.m_nMapY != y || !ValidNpc(m.m_nLauncher))
            continue;
        if (Npc[m.m_nLauncher].m_dwID != Npc[nNpcIndex].m_dwID)
            continue;
        if (nStatus == -1 && m.m_nTemplateId != -1)
            continue;
        return n;
    }
    return 0;
}

int KRegion::GetBarrier(int, int, int, int) const {
    return 0;
}

// The order of tests decides the result: a zero flag or a cell outside the 16 x 32 arrays gives 0,
// while a cell inside them but beyond the loaded size gives 4, as an NPC's cell does. Objects and
// the fine offsets play no part.
int KRegion::GetBarrierMin(int x, int y, int, int, int nFlag) const {
    if (x < 0 || x >= REGION_CELLS_X_MAX || y < 0 || y >= REGION_CELLS_Y_MAX || nFlag == 0)
        return 0;
    if (x >= m_nWidth || y >= m_nHeight)
        return 4;
    return IsNpcCellSet(x, y) ? 4 : 0;
}

int KRegion::GetNewBarrier(int x, int y, int fx, int fy, int nFlag) const {
    return GetBarrierMin(x, y, fx, fy, nFlag);
}

int KRegion::GetBarrierNewMin(int x, int y, int fx, int fy, int nFlag) const {
    return GetBarrierMin(x, y, fx, fy, nFlag);
}
