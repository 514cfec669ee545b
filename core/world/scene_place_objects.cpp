// The scene place's work on the paint-order tree: runtime object leaves, the scenery of the
// process area and the sprite pre-load. Main thread.

#include <cstring>
#include <new>
#include <optional>
#include <unordered_set>

#include "base/file_path.h"
#include "base/get_ini_data.h"
#include "base/str_base.h"
#include "core/world/core_time.h"
#include "core/world/game_world.h"
#include "core/world/scene_place.h"
#include "core/world/scene_place_order.h"

namespace {
using W = KScenePlaceWindow;
using Lock = CCriticalSection::Owner;

// Region arithmetic in 64 bits: focus points from the server may be anywhere.
bool Near(int nX, int nY, int nFrx, int nFry)
{
    // The window is five regions wide and three high around the focus region. With the focus at
    // region (4, 2), x = 1300 gives region 2 and dx = -2, still inside; x = 1000 gives region 1
    // and dx = -3, outside.
    const long long dx = static_cast<long long>(nX / 512) - nFrx, dy = static_cast<long long>(nY / 1024) - nFry;
    return dx >= -2 && dx <= 2 && dy >= -1 && dy <= 1;
}

void DecodeSprite(const char *pName, int nFrame)
{
    _getinidata.getinidata_one(pName, nFrame, nullptr, nullptr, nullptr, nullptr, 0, 0);
}

// Atomic because SetSpriteDecodeHook may replace it while PreLoadProcess loads it; it holds a
// callable function at all times, since null is turned into DecodeSprite.
std::atomic<KScenePlaceC::SpriteDecodeFn> s_fnDecode{DecodeSprite};

int Lifted(int nY)
{
    // Runtime leaves sort 6 units lower, as the scenery's point leaves do in EnterProcessArea. 100
    // becomes 106; values above 2147483641 saturate, because the sum would overflow an int.
    return nY > 0x7fffffff - 6 ? 0x7fffffff : nY + 6;
}
} // namespace

void KScenePlaceC::SetSpriteDecodeHook(SpriteDecodeFn fn)
{
    s_fnDecode.store(fn ? fn : DecodeSprite);
}

bool KScenePlaceC::InProcessArea(int nX, int nY) const
{
    return Near(nX, nY, m_nFocusRegionX, m_nFocusRegionY);
}

void KScenePlaceC::AddLeafLocked(KRuntimeLeaf *p)
{
    // The stamp records that the leaf is in the tree of this generation. The other methods compare
    // it before plucking, so it must be set with every insertion.
    p->uTreeGen = m_uTreeGen;
    m_Tree.AddLeafPoint(p);
}

void KScenePlaceC::FreeLeafLocked(KIpotRuntimeObj *p)
{
    // Takes a leaf out of the tree and keeps both the object and its set node for reuse. Needs the
    // tree lock and a leaf that is in m_Leaves.
    auto *pLeaf = static_cast<KRuntimeLeaf *>(p);
    // A leaf from an older generation was already dropped by a full clear, so there is nothing to
    // pluck.
    if (pLeaf->uTreeGen == m_uTreeGen)
        m_Tree.PluckRto(pLeaf);
    // Extracting instead of erasing keeps the node's memory, so TrackLeafLocked can insert the
    // next leaf without allocating one.
    auto node = m_Leaves.extract(pLeaf);
    try {
        m_SpareLeaves.push_back(pLeaf);
    } catch (const std::bad_alloc &) {
        // No room to remember the spare leaf: it is deleted, and the extracted node is released on
        // return.
        delete pLeaf;
        return;
    }
    try {
        if (node)
            m_SpareLeafNodes.push_back(std::move(node));
    } catch (const std::bad_alloc &) {
        // the node goes with its handle: the set makes a new one next time
    }
}

void KScenePlaceC::ReserveLeavesLocked()
{
    // Set before the attempt, so a reservation that runs out of memory is not tried again for each
    // new leaf.
    m_bLeavesReserved = true;
    try {
        m_Leaves.reserve(m_Leaves.size() + LEAF_RESERVE);
        m_SpareLeaves.reserve(LEAF_RESERVE);
        m_SpareLeafNodes.reserve(LEAF_RESERVE);
        for (int i = 0; i < LEAF_RESERVE; ++i) {
            KRuntimeLeaf *p = new KRuntimeLeaf;
            m_SpareLeaves.push_back(p);
            // Inserting and extracting at once yields a detached set node. The leaf stays in the
            // spare list, and m_Leaves again holds just the leaves in use.
            m_SpareLeafNodes.push_back(m_Leaves.extract(m_Leaves.insert(p).first));
        }
    } catch (const std::bad_alloc &) {
        // fewer in reserve: the rest come from the allocator
    }
}

KScenePlaceC::KRuntimeLeaf *KScenePlaceC::NewLeafLocked()
{
    if (!m_bLeavesReserved)
        ReserveLeavesLocked();
    // Once the reserve is used up the allocator serves, without throwing; the caller has to handle
    // null.
    if (m_SpareLeaves.empty())
        return new (std::nothrow) KRuntimeLeaf;
    // The most recently freed leaf goes out first. It is reset to defaults, so nothing of its
    // former owner, including the tree generation, carries over.
    KRuntimeLeaf *p = m_SpareLeaves.back();
    m_SpareLeaves.pop_back();
    *p = KRuntimeLeaf();
    return p;
}

void KScenePlaceC::TrackLeafLocked(KRuntimeLeaf *p)
{
    // Enters the leaf into m_Leaves, the set that MoveObject and RemoveObject check handles
    // against. May throw std::bad_alloc, which AddObject catches.
    if (m_SpareLeafNodes.empty()) {
        m_Leaves.insert(p);
        return;
    }
    auto node = std::move(m_SpareLeafNodes.back());
    m_SpareLeafNodes.pop_back();
    // The spare node still holds the pointer of an earlier leaf. A detached node's key may be
    // changed, and this has to happen before the insertion hashes it.
    node.value() = p;
    m_Leaves.insert(std::move(node));
}

KIpotRuntimeObj *KScenePlaceC::AddObject(unsigned uKind, int nIndex, int nX, int nY, int nZ, int nLayers)
{
    if (nLayers == 0)
        return nullptr;
    std::optional<Lock> tree;
    // While painting, BeginPaint already holds this lock for the whole pass, so it is taken here
    // just outside a paint.
    if (!m_bPainting)
        tree.emplace(m_TreeLock);
    if (!InProcessArea(nX, nY))
        return nullptr;
    KRuntimeLeaf *p = NewLeafLocked();
    if (!p)
        return nullptr;
    // Both steps that can run out of memory come before the tree is touched. If either throws, the
    // leaf is dropped from the set and deleted, and the caller gets null.
    try {
        TrackLeafLocked(p);
        if (m_bPainting)
            m_Pending.push_back({p, PENDING_ADD, nX, Lifted(nY)});
    } catch (const std::bad_alloc &) {
        m_Leaves.erase(p);
        delete p;
        return nullptr;
    }
    p->nKind = static_cast<int>(uKind);
    p->nIndex = nIndex;
    p->nHeight = nZ;
    p->nLayer = nLayers;
    // The sort key is set even while painting: EndPaint handles a queued add with the leaf's own
    // nx and ny, not with the values in the queue entry.
    p->nx = nX;
    p->ny = Lifted(nY);
    if (!m_bPainting)
        AddLeafLocked(p);
    else
        p->uTreeGen = 0; // not in the tree until EndPaint adds it
    return p;
}

uint64_t KScenePlaceC::MoveObject(unsigned uKind, int nIndex, int nX, int nY, int nZ, uint64_t &uHandle, int nLayers)
{
    // A zero handle means the object has no leaf yet, so a move doubles as an add. The handle
    // stays 0 if AddObject declines, and the next move tries again.
    if (!uHandle) {
        uHandle = reinterpret_cast<uintptr_t>(AddObject(uKind, nIndex, nX, nY, nZ, nLayers));
        return uHandle;
    }
    std::optional<Lock> tree;
    if (!m_bPainting)
        tree.emplace(m_TreeLock);
    auto *p = reinterpret_cast<KRuntimeLeaf *>(static_cast<uintptr_t>(uHandle));
    // The handle is just a number from the caller, so it is looked up in the set before the
    // pointer is followed.
    if (!m_Leaves.count(p)) {
        uHandle = 0; // not a leaf of this place (freed with an earlier one)
        return 0;
    }
    // Leaving the window or asking for no layers gives the leaf up. During a paint the tree is
    // being walked, so the release waits for EndPaint.
    if (nLayers == 0 || !InProcessArea(nX, nY)) {
        uHandle = 0;
        if (m_bPainting)
            m_Pending.push_back({p, PENDING_FREE, 0, 0});
        else
            FreeLeafLocked(p);
        return 0;
    }
    // These fields change at once, even during a paint; the position key waits, because it decides
    // where the leaf sits in the tree.
    p->nKind = static_cast<int>(uKind);
    p->nIndex = nIndex;
    p->nHeight = nZ;
    p->nLayer = nLayers;
    const int nKeyY = Lifted(nY);
    // A leaf left out by a full clear of the tree goes back even at the same key.
    if (p->nx != nX || p->ny != nKeyY || p->uTreeGen != m_uTreeGen) {
        if (m_bPainting) {
            m_Pending.push_back({p, PENDING_REKEY, nX, nKeyY});
        } else {
            // The leaf is plucked while it still carries the old key, then rekeyed and inserted
            // again.
            if (p->uTreeGen == m_uTreeGen)
                m_Tree.PluckRto(p);
            p->nx = nX;
            p->ny = nKeyY;
            AddLeafLocked(p);
        }
    }
    return uHandle;
}

void KScenePlaceC::RemoveObject(unsigned, int, uint64_t &uHandle)
{
    if (!uHandle)
        return;
    auto *p = reinterpret_cast<KRuntimeLeaf *>(static_cast<uintptr_t>(uHandle));
    // Cleared before the lookup, so the caller ends with 0 even when the leaf is already gone.
    uHandle = 0;
    std::optional<Lock> tree;
    if (!m_bPainting)
        tree.emplace(m_TreeLock);
    if (!m_Leaves.count(p))
        return;
    if (m_bPainting)
        m_Pending.push_back({p, PENDING_FREE, 0, 0});
    else
        FreeLeafLocked(p);
}

void KScenePlaceC::BeginPaint()
{
    if (m_bPainting)
        return;
    // The lock is kept in a member rather than in this scope, so it stays held between BeginPaint
    // and EndPaint.
    m_PaintLock.emplace(m_TreeLock);
    m_bPainting = true;
}

void KScenePlaceC::EndPaint()
{
    if (!m_bPainting)
        return;
    m_bPainting = false;
    // In the order the hooks asked; a leaf freed here may have been queued before.
    std::unordered_set<KRuntimeLeaf *> freed;
    for (const PendingLeaf &op : m_Pending) {
        auto *p = static_cast<KRuntimeLeaf *>(op.pLeaf);
        if (freed.count(p))
            continue;
        switch (op.nOp) {
        case PENDING_FREE:
            // Later entries for this leaf are skipped, since its memory is now spare or deleted.
            // Two removals through copies of one handle, for example, would otherwise free it
            // twice.
            freed.insert(p);
            FreeLeafLocked(p);
            break;
        case PENDING_ADD:
            AddLeafLocked(p);
            break;
        default:
            // An entry queued behind the leaf's own add finds it in the tree by now; a leaf left
            // out by a full clear is inserted without a pluck.
            if (p->uTreeGen == m_uTreeGen)
                m_Tree.PluckRto(p);
            p->nx = op.nX;
            p->ny = op.nY;
            AddLeafLocked(p);
            break;
        }
    }
    m_Pending.clear();
    // The lock is released last, after the queued changes are in the tree and the queue is empty.
    m_PaintLock.reset();
}

void KScenePlaceC::ClearPreprocess(bool bFull)
{
    Lock tree(m_TreeLock);
    ClearPreprocessLocked(bFull);
}

void KScenePlaceC::ClearPreprocessLocked(bool bFull)
{
    // Swapping with an empty vector also returns the storage. The capacity test then skips the
    // hide call when the list was released before.
    if (!m_AboveHead.empty() || m_AboveHead.capacity()) {
        std::vector<KBuildinObj *>().swap(m_AboveHead);
        if (g_pGameWorld)
            g_pGameWorld->HideAboveNodeChildren("above-0", 1);
    }
    if (bFull) {
        m_Tree.Clear();
        ++m_uTreeGen; // every runtime leaf is now out of the tree
    } else {
        // The generation stays the same here, so runtime leaves still count as in the tree;
        // PreprocessLocked strews them again through StrewRtoLeafs.
        m_Tree.Fell();
    }
}

void KScenePlaceC::Preprocess()
{
    Lock tree(m_TreeLock);
    PreprocessLocked();
}

void KScenePlaceC::PreprocessLocked()
{
    // Rebuilds the scenery part of the tree from the process area: branches first, then lines,
    // then points, and the runtime leaves last. Needs the tree lock.
    ClearPreprocessLocked(false);
    m_Tree.SetPermanentBranchPos(m_nFocusX - 1024, m_nFocusX + 1024, m_nFocusY - 2048);
    std::vector<KIpotBuildinObj *> branches, lines, points;
    std::vector<KBuildinObj *> above;
    try {
        for (KScenePlaceRegionC *pRegion : m_pProcessArea) {
            if (!pRegion)
                continue;
            KIpotBuildinObj *pPoints, *pLines, *pBranches;
            int nPoints, nLines, nBranches;
            pRegion->GetBuildinObjs(pPoints, nPoints, pLines, nLines, pBranches, nBranches);
            int rx, ry;
            pRegion->GetRegionIndex(rx, ry);
            for (int i = 0; i < nPoints; ++i) {
                // The region index is stamped on point and line objects at each rebuild, before
                // their addresses are collected.
                pPoints[i].nRegionX = rx;
                pPoints[i].nRegionY = ry;
                points.push_back(&pPoints[i]);
            }
            for (int i = 0; i < nLines; ++i) {
                pLines[i].nRegionX = rx;
                pLines[i].nRegionY = ry;
                lines.push_back(&pLines[i]);
            }
            for (int i = 0; i < nBranches; ++i)
                branches.push_back(&pBranches[i]);
            KBuildinObj *pAbove;
            const int nAbove = pRegion->GetAboveHeadLayer(pAbove);
            // Collected back to front. SortAboveHead is stable, so objects with equal y and z stay
            // in the reverse of their file order.
            for (int i = nAbove - 1; i >= 0; --i)
                above.push_back(&pAbove[i]);
        }
        sceneorder::SortAboveHead(above);
        m_AboveHead.swap(above);
        for (KIpotBuildinObj *o : sceneorder::OrderBranches(branches))
            m_Tree.AddBranch(o);
    } catch (const std::bad_alloc &) {
        m_AboveHead.clear(); // the scenery of this frame is partial
    }
    sceneorder::SortLineLeaves(lines);
    for (KIpotBuildinObj *o : lines)
        m_Tree.AddLeafLine(o);
    for (KIpotBuildinObj *o : points)
        m_Tree.AddLeafPoint(o);
    const int nLeft = (m_nFocusRegionX - 1) * 512, nTop = (m_nFocusRegionY - 1) * 1024;
    m_Tree.StrewRtoLeafs(RECT{nLeft - 80, nTop - 80, nLeft + 2640, nTop + 3152});
}

void KScenePlaceC::PreLoadProcess()
{
    // Works in two phases: while the queue has entries, a call decodes at most one sprite and
    // returns; once it is drained, a pending request is turned into a new queue.
    const uint32_t uNow = IR_GetWallClockMs();
    if (m_nSprNext < m_nSprCount) {
        // At least 30 ms pass between two decodes. The unsigned difference survives a wrap of the
        // clock: 0x0000000F - 0xFFFFFFF0 is 31.
        if (uNow - m_uSprTime > 29) {
            char szName[128];
            g_StrCpyLen(szName, m_pSprQueue[m_nSprNext].szName, sizeof(szName) - 1);
            szName[sizeof(szName) - 1] = 0;
            g_StrLower(szName);
            s_fnDecode.load()(szName, static_cast<int>(m_pSprQueue[m_nSprNext].uFrame));
            m_uSprTime = uNow;
            ++m_nSprNext;
        }
        return;
    }
    // The region lock is held while the load order and the records' object arrays are read.
    Lock region(m_RegionLock);
    if (m_nPreLoadCount == 0 || !m_bOpen || m_nLoadingIndex != -1)
        return; // a request waits for the whole window
    m_nSprCount = m_nSprNext = 0;
    std::unordered_set<uint64_t> seen;
    for (int i = 0; i < W::CELLS && m_nSprCount < SPRITE_QUEUE; ++i) {
        KScenePlaceRegionC *pRegion = m_pLoadOrder[i];
        int rx, ry;
        pRegion->GetRegionIndex(rx, ry);
        bool bWanted = false;
        for (int k = 0; k < m_nPreLoadCount; ++k)
            bWanted = bWanted || (m_PreLoad[k][0] == rx && m_PreLoad[k][1] == ry);
        if (!bWanted)
            continue;
        KBuildinObj *pObjs;
        int nObjs;
        pRegion->GetBIOSBuildinObjs(pObjs, nObjs);
        for (int j = 0; j < nObjs && m_nSprCount < SPRITE_QUEUE; ++j) {
            // Name id in the upper half and frame below it, so a picture used by many objects is
            // queued once per frame number.
            const uint64_t uKey = static_cast<uint64_t>(g_FileName2Id(pObjs[j].szImage)) << 32 | pObjs[j].nFrame;
            if (!seen.insert(uKey).second)
                continue;
            SpriteEntry &e = m_pSprQueue[m_nSprCount++];
            g_StrCpyLen(e.szName, pObjs[j].szImage, sizeof(e.szName) - 1);
            e.szName[sizeof(e.szName) - 1] = 0;
            e.uFrame = pObjs[j].nFrame;
        }
    }
    // The requests are used up even if the queue filled before all their sprites were entered.
    m_nPreLoadCount = 0;
}
