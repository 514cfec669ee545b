/*
 * Sorts scenery and runtime objects for painting by the side of a scenery base line they lie on,
 * and works out a light map from the same objects. Branches divide the plane by such lines; a side
 * without a sub-branch holds a leaf list, and a scenery leaf can hold two more lists of its own. A
 * list is a pNext chain with a treap over the same leaves, so both must change together. A rebuild
 * runs Fell, which parks the runtime leaves in a holder chain, then the adding of branches and
 * scenery, then StrewRtoLeafs. Lights are tied to runtime leaves by pointers in both directions.
 */
#include "core/world/ipo_tree.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/image_store.h"
#include "core/npc/npc.h"
#include "core/world/core_option.h"
#include "core/world/core_time.h"
#include "core/world/game_world.h"
#include "core/world/scene_place_region.h"

// Indexed by side: the bit AddSubBranch sets in uFlags when that side turns from a leaf list into
// a sub-branch.
const uint32_t KIpotBranch::m_BranchFlag[2] = {1, 2};

namespace {

const KIpoTreeHooks s_CoreHooks = {CoreDrawGameObj, CoreGetGameObjLightInfo};
// Not null at any time: g_SetIpoTreeHooks puts the core's hooks back when it is given null, so
// callers use it without a test.
const KIpoTreeHooks *s_pHooks = &s_CoreHooks;

// Shared by all trees and never reset: the id of each object the light grid visits.
int s_nObjectId = 0;

POINT Start(const KIpotBuildinObj *o) {
    return {o->nx, o->ny};
}
POINT End(const KIpotBuildinObj *o) {
    return {o->nEndX, o->nEndY};
}

// Half-open at the right and bottom, so an object on the edge shared by two adjacent rectangles
// belongs to one of them.
bool InRect(const KIpotLeaf *p, const RECT &rc) {
    return p->nx >= rc.left && p->nx < rc.right && p->ny >= rc.top && p->ny < rc.bottom;
}

// Runtime leaves and scenery without a record read as 0. A nonzero result therefore proves that
// the leaf is a KIpotBuildinObj, which the casts after a flag test rely on.
uint32_t BioFlags(const KIpotLeaf *p) {
    if (p->eLeafType != IPOT_LEAF_BUILDIN)
        return 0;
    const KBuildinObj *b = static_cast<const KIpotBuildinObj *>(p)->pBio;
    return b ? b->Props : 0;
}

// The endpoint of o further from the line a-b (the end on a tie).
POINT FarEnd(const KIpotBuildinObj *o, const POINT &a, const POINT &b) {
    const POINT s = Start(o), e = End(o);
    // Distances come in whole units, so ends 5.2 and 5.9 away tie at 5 and the end point is
    // returned.
    return SM_Distance_PointLine(s, a, b) > SM_Distance_PointLine(e, a, b) ? s : e;
}

// Only runtime leaves carry a back pointer, which Pluck uses to unlink them without a search. A
// built-in next leaf needs no update.
void SetPrevOfNext(KIpotLeaf *pLeaf) {
    if (pLeaf->pNext && pLeaf->pNext->eLeafType == IPOT_LEAF_RUNTIME)
        static_cast<KIpotRuntimeObj *>(pLeaf->pNext)->pPrev = pLeaf;
}

// ---- the list order as a treap ----

// The bit of BUILDIN_FOUR_CORNER that lets points hang under the scenery's box.
const uint32_t BUILDIN_FOUR_CORNER_BOX = 0x100;

// Makes AddPointLeafToList take the plain walk. LinkBefore keeps the treap up in both modes, so
// the switch may change while lists exist.
bool s_bLinearLeafSearch = false;

// Treap priority made from the leaf's address by the 64-bit finalizer of MurmurHash3. The mixing
// matters: leaves allocated in a row and added in y order would otherwise have ordered ranks, and
// the treap could grow into a chain.
uint32_t OrderRank(const KIpotLeaf *p) {
    uint64_t x = reinterpret_cast<uintptr_t>(p);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return static_cast<uint32_t>(x);
}

// Recomputes the summary of n's subtree from n and its direct children, whose own summaries must
// be right already. The maximum lets OrderFirstBelow skip a subtree, the corner count lets
// ScanCorners do so.
void OrderUpdate(KIpotLeaf *n) {
    int nMax = n->nOrderY;
    int nCorners = n->bOrderCorner ? 1 : 0;
    for (const KIpotLeaf *c : n->pOrderLow)
        if (c) {
            nMax = std::max(nMax, c->nOrderMaxY);
            nCorners += c->nOrderCorners;
        }
    n->nOrderMaxY = nMax;
    n->nOrderCorners = nCorners;
}

void OrderUpdateUp(KIpotLeaf *n) {
    for (; n; n = n->pOrderUp)
        OrderUpdate(n);
}

// x takes its parent's place; the parent becomes x's child on the other side.
void OrderRotateUp(KIpotLeaf *x) {
    KIpotLeaf *p = x->pOrderUp;
    KIpotLeaf *g = p->pOrderUp;
    const int side = p->pOrderLow[1] == x ? 1 : 0;
    // b holds the leaves between x and p in list order. Handing it to p keeps the in-order
    // sequence, and so the list order, unchanged.
    KIpotLeaf *b = x->pOrderLow[1 - side];
    p->pOrderLow[side] = b;
    if (b)
        b->pOrderUp = p;
    x->pOrderLow[1 - side] = p;
    p->pOrderUp = x;
    x->pOrderUp = g;
    if (g)
        g->pOrderLow[g->pOrderLow[1] == p ? 1 : 0] = x;
    // p first, since it is now a child of x and x's summary reads it. The subtree still holds the
    // same leaves, so the summaries above x stay right.
    OrderUpdate(p);
    OrderUpdate(x);
}

// No root is stored; it is reached by climbing from a leaf of the list, so n must not be null.
KIpotLeaf *OrderRoot(KIpotLeaf *n) {
    while (n->pOrderUp)
        n = n->pOrderUp;
    return n;
}

// p goes right after prev (null: ahead of first, the list's present first leaf).
void OrderInsert(KIpotLeaf *first, KIpotLeaf *prev, KIpotLeaf *p) {
    const uint32_t uFlags = BioFlags(p);
    if (uFlags & BUILDIN_FOUR_CORNER) {
        const auto *e = static_cast<const KIpotBuildinObj *>(p);
        // Four-corner scenery counts by the smaller y of its ends, which equals the plain walk's
        // test against both. Ends at y 100 and 140 give 100, so a point at 120 is not placed ahead
        // of it.
        p->nOrderY = std::min(e->ny, e->nEndY);
    } else {
        p->nOrderY = p->ny;
    }
    p->bOrderCorner = (uFlags & BUILDIN_FOUR_CORNER) == BUILDIN_FOUR_CORNER_BOX;
    p->uOrderRank = OrderRank(p);
    // p starts as a lone node, so it must be out of any other treap before it comes here.
    p->pOrderUp = p->pOrderLow[0] = p->pOrderLow[1] = nullptr;
    OrderUpdate(p);
    if (!first)
        return;
    // p must become the in-order successor of prev: prev's right slot if that is free, else the
    // leftmost slot of prev's right subtree. Without prev it takes the left slot of first, which
    // is free because nothing precedes first.
    KIpotLeaf *at = first;
    int side = 0;
    if (prev && !prev->pOrderLow[1]) {
        at = prev;
        side = 1;
    } else if (prev) {
        for (at = prev->pOrderLow[1]; at->pOrderLow[0];)
            at = at->pOrderLow[0];
    }
    at->pOrderLow[side] = p;
    p->pOrderUp = at;
    // Smaller ranks sit nearer the root. A rotation refreshes only the two nodes it turns, so the
    // ancestors left above p are refreshed after the loop.
    while (p->pOrderUp && p->pOrderUp->uOrderRank > p->uOrderRank)
        OrderRotateUp(p);
    OrderUpdateUp(p->pOrderUp);
}

void OrderErase(KIpotLeaf *p) {
    // While p has two children, the one with the smaller rank is rotated above it, which keeps the
    // rank order among the others. Once p has at most one child, that child takes its place.
    while (p->pOrderLow[0] && p->pOrderLow[1])
        OrderRotateUp(p->pOrderLow[p->pOrderLow[0]->uOrderRank < p->pOrderLow[1]->uOrderRank ? 0 : 1]);
    KIpotLeaf *c = p->pOrderLow[0] ? p->pOrderLow[0] : p->pOrderLow[1];
    KIpotLeaf *up = p->pOrderUp;
    if (c)
        c->pOrderUp = up;
    if (up)
        up->pOrderLow[up->pOrderLow[1] == p ? 1 : 0] = c;
    p->pOrderUp = p->pOrderLow[0] = p->pOrderLow[1] = nullptr;
    // p's summary shrinks back to p alone, then the ancestors that counted it are corrected from
    // the bottom up.
    OrderUpdate(p);
    OrderUpdateUp(up);
}

// The first leaf in list order placed below y, or null.
KIpotLeaf *OrderFirstBelow(KIpotLeaf *n, int y) {
    // After this test the subtree at n is known to hold an answer, and each step keeps that true,
    // so n never becomes null. The list need not be sorted: with order values 10, 50, 30 and y 20
    // the result is the leaf at 50, as a walk would find.
    if (n->nOrderMaxY <= y)
        return nullptr;
    for (;;) {
        KIpotLeaf *l = n->pOrderLow[0];
        if (l && l->nOrderMaxY > y)
            n = l;
        else if (n->nOrderY > y)
            return n;
        else
            n = n->pOrderLow[1];
    }
}

// The in-order predecessor: the last leaf of the left subtree, or else the first ancestor reached
// from its right side. It is null for the first leaf, which LinkBefore reads as "put it first".
KIpotLeaf *OrderBefore(KIpotLeaf *n) {
    if (n->pOrderLow[0]) {
        for (n = n->pOrderLow[0]; n->pOrderLow[1];)
            n = n->pOrderLow[1];
        return n;
    }
    while (n->pOrderUp && n->pOrderUp->pOrderLow[0] == n)
        n = n->pOrderUp;
    return n->pOrderUp;
}

KIpotLeaf *OrderLast(KIpotLeaf *n) {
    while (n->pOrderLow[1])
        n = n->pOrderLow[1];
    return n;
}

// Links p into list right after prev (null: first).
void LinkBefore(KIpotLeaf *&list, KIpotLeaf *prev, KIpotLeaf *p, KIpotLeaf *pParentLeaf, KIpotBranch *pBranch) {
    // The treap goes first because OrderInsert needs the list's old first leaf, and list may be
    // set to p further down.
    OrderInsert(list, prev, p);
    if (prev) {
        p->pNext = prev->pNext;
        prev->pNext = p;
    } else {
        p->pNext = list;
        list = p;
    }
    // The former first leaf may keep the parent pointers it had; Pluck looks at pPrev before them.
    SetPrevOfNext(p);
    if (p->eLeafType == IPOT_LEAF_RUNTIME) {
        auto *r = static_cast<KIpotRuntimeObj *>(p);
        r->pPrev = prev;
        r->pParentLeaf = pParentLeaf;
        // One holder is recorded: the scenery leaf if the list hangs under one, else the branch.
        // Pluck needs it to move the list head when p is first.
        r->pParentBranch = pParentLeaf ? nullptr : pBranch;
    }
}

// Hangs o under the first scenery leaf whose base extent, widened by 7 in x, holds both ends of o,
// and goes on in that leaf's lists. If no leaf takes it, o is linked into this list in y order.
void AddLineLeafToList(KIpotLeaf *&list, KIpotBuildinObj *o, KIpotLeaf *pParentLeaf, KIpotBranch *pBranch) {
    const POINT s = Start(o), e = End(o);
    for (KIpotLeaf *l = list; l; l = l->pNext) {
        if (l->eLeafType != IPOT_LEAF_BUILDIN)
            continue;
        auto *b = static_cast<KIpotBuildinObj *>(l);
        const int64_t x0 = std::min(b->nx, b->nEndX) - 7LL, x1 = std::max(b->nx, b->nEndX) + 7LL;
        const int64_t y0 = std::min(b->ny, b->nEndY), y1 = std::max(b->ny, b->nEndY);
        auto inside = [&](const POINT &p) { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; };
        if (inside(s) && inside(e)) {
            const POINT bs = Start(b), be = End(b);
            // The end further from b's line decides the side, as the nearer one may touch the
            // line. A line lying on b's line goes left here, whereas AddLeafLine sends that case
            // to side 1.
            const int r = SM_Relation_PointLine(FarEnd(o, bs, be), bs, be);
            AddLineLeafToList(r == 2 ? b->pRightBranch : b->pLeftBranch, o, b, pBranch);
            return;
        }
    }
    // o goes before the first leaf that has both ends lower than its top. For a top of 120, a leaf
    // with ends at 100 and 140 does not stop the walk, one with 130 and 150 does.
    const int nTop = std::min(s.y, e.y);
    KIpotLeaf *prev = nullptr;
    for (KIpotLeaf *l = list; l; prev = l, l = l->pNext) {
        const int ys = l->ny;
        const int ye = l->eLeafType == IPOT_LEAF_BUILDIN ? static_cast<KIpotBuildinObj *>(l)->nEndY : l->ny;
        if (ys > nTop && ye > nTop)
            break;
    }
    LinkBefore(list, prev, o, pParentLeaf, pBranch);
}

// Follows the same rules as AddPointLeafToList by walking the list itself. The two must place a
// point alike, so a change to a test or margin in one belongs in the other too.
void AddPointLeafToListLinear(KIpotLeaf *&list, KIpotLeaf *p, KIpotLeaf *pParentLeaf, KIpotBranch *pBranch) {
    if (!list) {
        LinkBefore(list, nullptr, p, pParentLeaf, pBranch);
        return;
    }
    const POINT key{p->nx, p->ny};
    KIpotBuildinObj *pLast = nullptr;
    int nLast = 0;
    // One walk: the four-corner scenery that may take the point, and meanwhile the place in
    // y order (before the first leaf lower than the key) for when none does.
    KIpotLeaf *prev = nullptr, *pWalked = nullptr;
    bool bPlaced = false;
    for (KIpotLeaf *l = list; l; pWalked = l, l = l->pNext) {
        const uint32_t uFlags = BioFlags(l);
        if (!bPlaced) {
            bool bLower;
            if (uFlags & BUILDIN_FOUR_CORNER) {
                const auto *e = static_cast<KIpotBuildinObj *>(l);
                bLower = key.y < e->ny && key.y < e->nEndY;
            } else {
                bLower = key.y < l->ny;
            }
            if (bLower) {
                // The place is fixed by the first lower leaf, but the walk goes on, because a box
                // further along may still take the point.
                bPlaced = true;
                prev = pWalked;
            }
        }
        if ((uFlags & BUILDIN_FOUR_CORNER) != BUILDIN_FOUR_CORNER_BOX)
            continue;
        auto *e = static_cast<KIpotBuildinObj *>(l);
        const int r = SM_Relation_PointLine(key, Start(e), End(e));
        const int64_t x0 = std::min(e->nx, e->nEndX) - 13LL, x1 = std::max(e->nx, e->nEndX) + 13LL;
        int64_t y0 = std::min(e->ny, e->nEndY), y1 = std::max(e->ny, e->nEndY);
        // On side 0 the box is no taller than the base line; on the line or past it, it reaches 3
        // up and 128 down. For a line from (0,100) to (64,100), the point (30,150) is on side 2
        // and within 97 to 228, so it is taken; (30,90) is on side 0 and outside 100 to 100.
        if (r != 0) {
            y0 -= 3;
            y1 += 128;
        }
        if (!(key.x > x0 && key.x < x1 && key.y >= y0 && key.y <= y1))
            continue;
        // Side 0 settles the matter at once. Otherwise a later box may still replace this one, so
        // the last that takes the point wins.
        if (r == 0) {
            AddPointLeafToListLinear(e->pLeftBranch, p, e, pBranch);
            return;
        }
        pLast = e;
        nLast = r;
    }
    if (pLast) {
        AddPointLeafToListLinear(nLast == 2 ? pLast->pRightBranch : pLast->pLeftBranch, p, pLast, pBranch);
        return;
    }
    // No box took the point: it goes ahead of the first lower leaf, or after the last leaf walked
    // when none is lower.
    LinkBefore(list, bPlaced ? prev : pWalked, p, pParentLeaf, pBranch);
}

struct CornerScan {
    POINT key;
    KIpotBuildinObj *pLast = nullptr; // the last box that takes the point
    // The relation of the key to pLast's base line; it means nothing while pLast is null.
    int nLast = 0;
};

// The four-corner scenery of a list in list order, as the plain walk visits it: true at the
// first whose base line holds the point.
bool ScanCorners(KIpotLeaf *n, CornerScan &s) {
    // Null is an empty subtree, and a zero count cuts off one that has no box in it.
    if (!n || !n->nOrderCorners)
        return false;
    if (ScanCorners(n->pOrderLow[0], s))
        return true;
    if (n->bOrderCorner) {
        auto *e = static_cast<KIpotBuildinObj *>(n);
        const POINT &key = s.key;
        const int r = SM_Relation_PointLine(key, Start(e), End(e));
        // These margins match those of AddPointLeafToListLinear; if they drift apart, the two
        // searches build different trees from the same objects.
        const int64_t x0 = std::min(e->nx, e->nEndX) - 13LL, x1 = std::max(e->nx, e->nEndX) + 13LL;
        int64_t y0 = std::min(e->ny, e->nEndY), y1 = std::max(e->ny, e->nEndY);
        if (r != 0) {
            y0 -= 3;
            y1 += 128;
        }
        if (key.x > x0 && key.x < x1 && key.y >= y0 && key.y <= y1) {
            // Recorded for relation 0 as well, so the caller finds the scenery in pLast whether or
            // not the scan stopped early.
            s.pLast = e;
            s.nLast = r;
            if (r == 0)
                return true;
        }
    }
    return ScanCorners(n->pOrderLow[1], s);
}

// The plain walk's place, found in the list's treap: the four-corner scenery is visited
// alone (O(c log n) for c of them), the place in y order in O(log n).
void AddPointLeafToList(KIpotLeaf *&list, KIpotLeaf *p, KIpotLeaf *pParentLeaf, KIpotBranch *pBranch) {
    if (s_bLinearLeafSearch) {
        AddPointLeafToListLinear(list, p, pParentLeaf, pBranch);
        return;
    }
    if (!list) {
        LinkBefore(list, nullptr, p, pParentLeaf, pBranch);
        return;
    }
    KIpotLeaf *pRoot = OrderRoot(list);
    CornerScan scan{{p->nx, p->ny}};
    ScanCorners(pRoot, scan);
    // Side 2 goes to the right branch, painted after the scenery leaf; relations 0 and 1 go to the
    // left branch, painted before it.
    if (KIpotBuildinObj *e = scan.pLast) {
        AddPointLeafToList(scan.nLast == 2 ? e->pRightBranch : e->pLeftBranch, p, e, pBranch);
        return;
    }
    KIpotLeaf *pBelow = OrderFirstBelow(pRoot, p->ny);
    // OrderBefore gives null when pBelow is the first leaf, and LinkBefore then makes p the new
    // first one.
    LinkBefore(list, pBelow ? OrderBefore(pBelow) : OrderLast(pRoot), p, pParentLeaf, pBranch);
}

// Copies pointers and leaves the links as they are, so a caller can pluck or clear the leaves
// afterwards without disturbing the walk. The leaves under a scenery leaf come before that leaf.
void CollectLeaves(KIpotLeaf *list, std::vector<KIpotLeaf *> &out) {
    for (KIpotLeaf *l = list; l; l = l->pNext) {
        CollectLeaves(l->pLeftBranch, out);
        CollectLeaves(l->pRightBranch, out);
        out.push_back(l);
    }
}

// Unlinks the leaves of the list and of the lists below them, but deletes none. The treap needs no
// OrderErase here, since each of its nodes is visited and reset. A runtime leaf keeps its pLight,
// which DropLight allows for.
void KIpotLeaf_Clear(KIpotLeaf *&list) {
    KIpotLeaf *l = list;
    list = nullptr;
    while (l) {
        KIpotLeaf *next = l->pNext;
        KIpotLeaf_Clear(l->pLeftBranch);
        KIpotLeaf_Clear(l->pRightBranch);
        l->pNext = nullptr;
        l->pOrderUp = l->pOrderLow[0] = l->pOrderLow[1] = nullptr;
        if (l->eLeafType == IPOT_LEAF_RUNTIME) {
            auto *r = static_cast<KIpotRuntimeObj *>(l);
            r->pPrev = nullptr;
            r->pParentLeaf = nullptr;
            r->pParentBranch = nullptr;
        }
        l = next;
    }
}

void KIpotLeaf_PaintObjectLayer(KIpotLeaf *list, const RECT &rc) {
    for (KIpotLeaf *l = list; l; l = l->pNext) {
        // Left list, leaf, right list: objects on the far side of the scenery are drawn before it,
        // those in front of it afterwards.
        KIpotLeaf_PaintObjectLayer(l->pLeftBranch, rc);
        if (l->eLeafType == IPOT_LEAF_RUNTIME) {
            auto *r = static_cast<KIpotRuntimeObj *>(l);
            if ((r->nLayer & IPOT_RL_OBJECT) && InRect(r, rc))
                s_pHooks->pDraw(static_cast<uint32_t>(r->nKind), r->nIndex, r->nx, r->ny, 0, 0, IPOT_RL_OBJECT,
                                r->nHeight);
        } else {
            static_cast<KIpotBuildinObj *>(l)->PaintABuildinObject(rc, 0);
        }
        KIpotLeaf_PaintObjectLayer(l->pRightBranch, rc);
    }
}

void KIpotLeaf_PaintNoneObjectLayer(KIpotLeaf *list, const RECT &rc, int nLayer) {
    for (KIpotLeaf *l = list; l; l = l->pNext) {
        // The list code gives branches only to scenery leaves, so this test does not pass over a
        // runtime leaf. Scenery itself draws nothing in these layers.
        if (l->pLeftBranch) {
            KIpotLeaf_PaintNoneObjectLayer(l->pLeftBranch, rc, nLayer);
        } else if (l->eLeafType == IPOT_LEAF_RUNTIME) {
            auto *r = static_cast<KIpotRuntimeObj *>(l);
            if ((r->nLayer & nLayer) && InRect(r, rc))
                s_pHooks->pDraw(static_cast<uint32_t>(r->nKind), r->nIndex, r->nx, r->ny, 0, 0, nLayer, -1);
        }
        KIpotLeaf_PaintNoneObjectLayer(l->pRightBranch, rc, nLayer);
    }
}

// Visits in painting order. The callback must not relink leaves, as the walk reads the leaf's
// right branch and next pointer after the call.
void KIpotLeaf_EnumerateObjects(KIpotLeaf *list, void *pContext, void (*pCallback)(void *, KIpotLeaf *)) {
    for (KIpotLeaf *l = list; l; l = l->pNext) {
        KIpotLeaf_EnumerateObjects(l->pLeftBranch, pContext, pCallback);
        pCallback(pContext, l);
        KIpotLeaf_EnumerateObjects(l->pRightBranch, pContext, pCallback);
    }
}

// The one request of the paint walk (main thread only), filled anew for each object: a local
// one would clear its whole path field each time.
KRUImage4 &FillRequest(const KIpotBuildinObj *o, const KBuildinObj *b) {
    // The returned reference is to this one request, so a painter must be done with it before the
    // next FillRequest overwrites it.
    static KRUImage4 s_Req;
    KRUImage4 &req = s_Req;
    g_ResetRequestFields(req);
    req.nFrame = static_cast<int16_t>(b->nFrame);
    req.nISPosition = o->nImage;
    req.bRenderFlag = 1;
    g_SetRequestImage(req, b->szImage, sizeof(b->szImage) - 1);
    req.uImage = static_cast<uint32_t>(o->nZero);
    return req;
}

KRUPoint3 P3(const KBuildinObjPoint &p) {
    return {p.x, p.y, p.z};
}

// a + (b - a) * n / d per axis.
KRUPoint3 Lerp(const KBuildinObjPoint &a, const KBuildinObjPoint &b, int64_t n, int64_t d) {
    // Multiplies before dividing, in 64 bits: from 10 to 20 at 1/4 gives 10 + 10 * 1 / 4 = 12,
    // where dividing first would give 10. d must not be zero.
    return {static_cast<int32_t>(a.x + (static_cast<int64_t>(b.x) - a.x) * n / d),
            static_cast<int32_t>(a.y + (static_cast<int64_t>(b.y) - a.y) * n / d),
            static_cast<int32_t>(a.z + (static_cast<int64_t>(b.z) - a.z) * n / d)};
}

void Draw(KRUImage4 &req, int nMode) {
    if (g_pGameWorld && req.szImage[0])
        g_pGameWorld->DrawIpotBuildinPrimitive(&req, nMode, 0);
}

// A single-point animated object: drawn when its y is not above the rectangle's top.
void PaintAnimated(KRUImage4 &req, KBuildinObj *b, const RECT &rc) {
    req.nPoints = 1;
    req.oPosition = {b->nPosX, b->nPosY, static_cast<int32_t>(b->nPosZ)};
    if (b->nPosY >= rc.top)
        Draw(req, 3);
    // Runs whether or not the object was drawn, so the animation keeps its pace outside the
    // rectangle.
    g_BuildinObjNextFrame(b, &req);
}

} // namespace

void g_SetIpoLinearLeafSearch(bool bLinear) {
    s_bLinearLeafSearch = bLinear;
}

void g_SetIpoTreeHooks(const KIpoTreeHooks *pHooks) {
    s_pHooks = pHooks ? pHooks : &s_CoreHooks;
}

const KIpoTreeHooks &g_GetIpoTreeHooks() {
    return *s_pHooks;
}

// nAniSpeed is also a state: 0 is a still picture, 1 means the sprite has not been looked at yet,
// and larger values are the flip interval. The first call that finds 1 settles it.
void g_BuildinObjNextFrame(KBuildinObj *pObj, KRUImage *pReq) {
    if (!pObj || pObj->nAniSpeed == 0)
        return;
    const bool bAnimate = GetCoreOption(CORE_OPTION_ANIMATED_BUILDINGS) != 0;
    if (pObj->nAniSpeed == 1) {
        KImageParam param = {};
        if (!bAnimate) {
            pObj->nNumFrames = 0;
            pObj->nAniSpeed = 2;
        } else if (m_ImageStore.GetImageParam(pObj->szImage, ISI_T_SPR, &param) && param.nNumFrames >= 2) {
            pObj->nNumFrames = param.nNumFrames;
            pObj->uFlipTime = IR_GetCurrentTime();
            // The lower limit of 20 also keeps a real interval clear of the state values 0 and 1:
            // a sprite interval of 1 is stored as 20.
            pObj->nAniSpeed = std::max<uint16_t>(param.nInterval, 20);
        } else {
            // A sprite that cannot be read or has a single frame becomes a still picture. Later
            // calls return at once, and the painters take their still path.
            pObj->nAniSpeed = 0;
        }
    }
    // With the option off this 0 is stored, so an animated building falls back to its first frame.
    int nFrame = 0;
    if (bAnimate && pObj->nAniSpeed) {
        nFrame = pObj->nFrame;
        IR_NextFrame(nFrame, pObj->nNumFrames, pObj->nAniSpeed, pObj->uFlipTime);
    }
    pObj->nFrame = static_cast<uint16_t>(nFrame);
    if (pReq)
        pReq->nFrame = static_cast<int16_t>(nFrame);
}

// ---- geometry ----

int SM_Relation_PointLine(const POINT &p, const POINT &a, const POINT &b) {
    // A point close to either end counts as on the line. The test on squares allows an offset of 3
    // per axis, as 9 passes and 16 does not.
    auto near = [&](const POINT &q) {
        const int64_t dx = static_cast<int64_t>(q.x) - p.x, dy = static_cast<int64_t>(q.y) - p.y;
        return dx * dx <= 10 && dy * dy <= 10;
    };
    if (near(a) || near(b))
        return 1;
    // Sorting the ends by x makes the side independent of the order of a and b, except on a
    // vertical line, where a stays first.
    const POINT &l = a.x <= b.x ? a : b;
    const POINT &r = a.x <= b.x ? b : a;
    const int64_t ux = static_cast<int64_t>(l.x) - p.x, uy = static_cast<int64_t>(l.y) - p.y;
    const int64_t vx = static_cast<int64_t>(r.x) - p.x, vy = static_cast<int64_t>(r.y) - p.y;
    // The cross product is twice the signed area of p, l and r. For the line (0,0) to (100,0), the
    // point (50,-20) gives -2000 and side 0, the point (50,20) gives 2000 and side 2. So 0 is the
    // side with the smaller y.
    const int64_t c = ux * vy - uy * vx;
    if (c >= -10 && c <= 10)
        return 1;
    return c < 0 ? 0 : 2;
}

int SM_Relation_PointLine_New(const POINT &p, const POINT &a, const POINT &b) {
    return SM_Relation_PointLine(p, a, b);
}

// Divides the cross product by the line's length. This is the distance to the endless line through
// a and b, cut to a whole number, and 0 when a and b coincide.
int SM_Distance_PointLine(const POINT &p, const POINT &a, const POINT &b) {
    const double c = static_cast<double>(static_cast<int64_t>(a.x) - p.x) * (static_cast<int64_t>(b.y) - p.y) -
                     static_cast<double>(static_cast<int64_t>(b.x) - p.x) * (static_cast<int64_t>(a.y) - p.y);
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    return len > 0 ? static_cast<int>(std::fabs(c) / len) : 0;
}

// Places the segment a1-a2 against the endless line through b1 and b2: 0 or 2 for a side, 1 when
// both ends are on it, 3 when it crosses. If one end is on the line, the other decides. cut is
// written only with result 3.
int SM_Relation_LineLine_CheckCut(const POINT &a1, const POINT &a2, const POINT &b1, const POINT &b2, POINT &cut) {
    const int r1 = SM_Relation_PointLine(a1, b1, b2), r2 = SM_Relation_PointLine(a2, b1, b2);
    if (r1 == r2 || r1 == 1)
        return r2;
    if (r2 == 1)
        return r1;
    const int64_t dx = static_cast<int64_t>(a2.x) - a1.x, dy = static_cast<int64_t>(a2.y) - a1.y;
    const int64_t ex = static_cast<int64_t>(b2.x) - b1.x, ey = static_cast<int64_t>(b2.y) - b1.y;
    const int64_t den = dx * ey - dy * ex;
    if (den == 0)
        return r2;
    // For a from (0,0) to (100,100) and b from (0,100) to (100,0), den is -20000 and num -10000,
    // so the cut lies half way along a, at (50,50).
    const int64_t num = (static_cast<int64_t>(b1.x) - a1.x) * ey - (static_cast<int64_t>(b1.y) - a1.y) * ex;
    cut.x = static_cast<int>(a1.x + dx * num / den);
    cut.y = static_cast<int>(a1.y + dy * num / den);
    return 3;
}

// Compares p with the line's y at p.x and allows a difference of 2; a vertical line needs an exact
// x. The line is taken as endless, so a point beyond a or b can pass.
bool SM_IsPointOnLine(const POINT &a, const POINT &b, const POINT &p) {
    if (a.x == b.x)
        return p.x == a.x;
    const int64_t y =
        a.y + (static_cast<int64_t>(b.y) - a.y) * (static_cast<int64_t>(p.x) - a.x) / (static_cast<int64_t>(b.x) - a.x);
    const int64_t d = y - p.y;
    return d * d <= 4;
}

// Reads up to three comma-separated numbers and scales each by 32: "1.5,2" gives x 48, y 64 and z
// 0. The result is the last value read, here 64, not a count; null or empty text gives 0
// throughout.
int SM_GetPointFromFloatSting32(const char *pText, int &x, int &y, int &z) {
    x = y = z = 0;
    int *out[3] = {&x, &y, &z};
    int nLast = 0;
    const char *p = pText;
    for (int i = 0; i < 3 && p && *p; ++i) {
        char part[64];
        const char *comma = strchr(p, ',');
        const size_t n = comma ? static_cast<size_t>(comma - p) : strlen(p);
        const size_t m = n < sizeof(part) - 1 ? n : sizeof(part) - 1;
        memcpy(part, p, m);
        part[m] = 0;
        // The value is limited to 2.0e9 either way before the cast, because converting a double
        // outside int's range is undefined.
        const double v = std::strtod(part, nullptr) * 32;
        *out[i] = nLast = static_cast<int>(std::max(-2.0e9, std::min(2.0e9, v)));
        p = comma ? comma + 1 : nullptr;
    }
    return nLast;
}

// Replaces what follows the last backslash, or the whole text if there is none, in place. nSize is
// the size of the whole buffer; a name that does not fit is cut and still terminated, and a folder
// part that fills the buffer leaves the path as it was.
void ChangeFileName(char *pPath, int nSize, const char *pName) {
    if (!pPath || !pName || nSize <= 0)
        return;
    char *slash = strrchr(pPath, '\\');
    const size_t at = slash ? static_cast<size_t>(slash - pPath) + 1 : 0;
    if (at >= static_cast<size_t>(nSize))
        return;
    const size_t room = static_cast<size_t>(nSize) - at - 1;
    const size_t n = std::min(room, strlen(pName));
    // memmove, so that pName may point into pPath itself.
    memmove(pPath + at, pName, n);
    pPath[at + n] = 0;
}

// ---- leaves ----

void KIpotRuntimeObj::Pluck() {
    // The leaf leaves the treap as well as the chain; left in the treap, it would still steer
    // later searches and could be returned as a neighbour.
    OrderErase(this);
    // A leaf with a predecessor is unlinked there. The parents matter only for the first leaf,
    // where the list head itself must move.
    if (pPrev) {
        pPrev->pNext = pNext;
    } else if (pParentLeaf) {
        if (pParentLeaf->pLeftBranch == this)
            pParentLeaf->pLeftBranch = pNext;
        else if (pParentLeaf->pRightBranch == this)
            pParentLeaf->pRightBranch = pNext;
    } else if (pParentBranch) {
        for (int s = 0; s < 2; ++s)
            if (!pParentBranch->SubBranch(s) && pParentBranch->pList[s] == this)
                pParentBranch->pList[s] = pNext;
    }
    if (pNext && pNext->eLeafType == IPOT_LEAF_RUNTIME) {
        auto *n = static_cast<KIpotRuntimeObj *>(pNext);
        n->pPrev = pPrev;
        // The next leaf becomes the first of its list, so it takes over the holder that Pluck will
        // need for it.
        if (!pPrev) {
            n->pParentLeaf = pParentLeaf;
            n->pParentBranch = pParentBranch;
        }
    }
    pNext = nullptr;
    pPrev = nullptr;
    pParentLeaf = nullptr;
    pParentBranch = nullptr;
}

// Splits the line at cut: this object keeps the part from its start, the returned piece runs from
// cut to the old end and shares pBio. Cutting (0,0)-(100,100) at (50,50) leaves (0,0)-(50,50) and
// returns (50,50)-(100,100). Null means no split was made, either because the new piece would have
// no width or for lack of memory. bClone marks the piece as one the branches must delete.
KIpotBuildinObj *KIpotBuildinObj::Clone(const POINT &cut) {
    if (cut.x == nEndX)
        return nullptr;
    KIpotBuildinObj *c = new (std::nothrow) KIpotBuildinObj;
    if (!c)
        return nullptr;
    c->eLeafType = eLeafType;
    c->nZero = nZero;
    c->nImage = nImage;
    c->fAngleXY = fAngleXY;
    c->fNodicalY = fNodicalY;
    c->pBio = pBio;
    c->nRegionX = nRegionX;
    c->nRegionY = nRegionY;
    c->nx = cut.x;
    c->ny = cut.y;
    c->nEndX = nEndX;
    c->nEndY = nEndY;
    c->bClone = 1;
    c->bCut = 1;
    nEndX = cut.x;
    nEndY = cut.y;
    bCut = 1;
    return c;
}

void KIpotBuildinObj::PaintABuildinObject(const RECT &rc, int) {
    KBuildinObj *b = pBio;
    if (!b)
        return;
    KRUImage4 &req = FillRequest(this, b);
    if (b->Props & BUILDIN_HIGHLIGHT)
        req.nType = 3;
    else if (b->nImgWidth <= 128 || b->nImgHeight <= 128)
        req.Color = 0xFF000000u | (req.Color & 0x00FFFFFFu);
    else
        req.nType = 2;
    // A speed of 1, not looked up yet, takes this path too. If the sprite proves to be still, the
    // speed becomes 0 and later paints go on below.
    if (b->nAniSpeed) {
        PaintAnimated(req, b, rc);
        return;
    }
    req.nPoints = 2;
    req.oPosition = P3(b->oPos1);
    req.oEndPos = P3(b->oPos3);
    if (b->Props & BUILDIN_FOUR_CORNER) {
        if (rc.top < b->oPos3.y && b->oPos3.x >= rc.left && b->oPos4.x < rc.right) {
            req.oSecondPos = P3(b->oPos2);
            req.oThirdPos = P3(b->oPos4);
            req.nSrcW = b->nImgWidth;
            req.nSrcH = b->nImgHeight;
            Draw(req, 5);
        }
    } else if (b->oPos3.y >= rc.top) {
        req.nPoints = 1;
        Draw(req, 3);
    }
}

// ---- branches ----

void KIpotBranch::SetLine(const POINT *pStart, const POINT *pEnd) {
    // A null end keeps its present value.
    if (pStart)
        oStart = *pStart;
    if (pEnd)
        oEnd = *pEnd;
}

// The first object gives the branch its line; later ones join it and can only lengthen it. The
// branch takes over clones, but not other scenery.
void KIpotBranch::AddAObject(KIpotBuildinObj *o) {
    if (!pMainObj) {
        pMainObj = o;
        const POINT s = Start(o), e = End(o);
        SetLine(&s, &e);
        return;
    }
    try {
        // Capacity grows by a fixed OBJECTS_GROW instead of the vector's own factor.
        if (objects.size() == objects.capacity())
            objects.reserve(objects.size() + OBJECTS_GROW);
        objects.push_back(o);
    } catch (const std::bad_alloc &) {
        // A clone has no other owner, so one that cannot be stored must be freed here.
        if (o->bClone)
            delete o;
        return;
    }
    // Relies on nx being the smaller x of an object. A line (0,0)-(64,32) joined by a piece that
    // ends at (128,64) becomes (0,0)-(128,64).
    if (o->nx < oStart.x)
        oStart = Start(o);
    if (o->nEndX > oEnd.x)
        oEnd = End(o);
}

void KIpotBranch::AddSubBranch(int s, KIpotBuildinObj *o) {
    if (KIpotBranch *sub = SubBranch(s)) {
        sub->AddBranch(o);
        return;
    }
    KIpotBranch *nb = new (std::nothrow) KIpotBranch;
    if (!nb) {
        if (o->bClone)
            delete o;
        return;
    }
    nb->pParent = this;
    nb->AddAObject(o);
    // Leaves that were already on this side are sorted again under the new line.
    std::vector<KIpotLeaf *> held;
    // The pointers are copied out before the clear, which breaks the links this walk follows.
    CollectLeaves(pList[s], held);
    KIpotLeaf_Clear(pList[s]);
    pSub[s] = nb;
    uFlags |= m_BranchFlag[s];
    // This goes through the branch's own add methods, not the tree's, so runtime leaves keep their
    // lights while they are sorted again.
    for (KIpotLeaf *l : held) {
        l->pLeftBranch = l->pRightBranch = nullptr;
        auto *b = l->eLeafType == IPOT_LEAF_BUILDIN ? static_cast<KIpotBuildinObj *>(l) : nullptr;
        // Scenery with both ends at the same x is sorted by its start point alone, like a runtime
        // object.
        if (b && b->nx != b->nEndX)
            nb->AddLeafLine(b);
        else
            nb->AddLeafPoint(l);
    }
}

// Sorts o against the branch's line: it joins the branch, goes to one side, or is cut so that each
// piece goes to its own side. It needs a main object to compare with, so the first object of a
// branch must come through AddAObject.
void KIpotBranch::AddBranch(KIpotBuildinObj *o) {
    if (!o || !pMainObj || o->nx == o->nEndX || oStart.x == oEnd.x)
        return;
    // Exactly equal values of both fields are taken to mean that o lies on the branch's line,
    // without a test of its ends.
    if (o->fAngleXY == pMainObj->fAngleXY && o->fNodicalY == pMainObj->fNodicalY) {
        AddAObject(o);
        return;
    }
    POINT cut{0, 0};
    const int r = SM_Relation_LineLine_CheckCut(Start(o), End(o), oStart, oEnd, cut);
    switch (r) {
    case 3: {
        // The side of o's start picks the side for the part o keeps; the clone goes to the
        // opposite one.
        const int d = SM_Relation_PointLine(Start(o), oStart, oEnd);
        KIpotBuildinObj *c = o->Clone(cut);
        const int s = d == 2 ? 1 : 0;
        // Rounding can put the cut at the start's x, which leaves o without width. Such a piece
        // could not divide anything and is dropped.
        if (o->nx == o->nEndX) {
            if (o->bClone)
                delete o;
        } else {
            AddSubBranch(s, o);
        }
        if (c)
            AddSubBranch(1 - s, c);
        break;
    }
    case 0:
        AddSubBranch(0, o);
        break;
    case 2:
        AddSubBranch(1, o);
        break;
    // Both ends lie on the line within the tolerance, so o joins the branch like an object with
    // equal fields.
    default:
        AddAObject(o);
        break;
    }
}

// Follows the side of the far end down to a side without a sub-branch. Unlike a branch object, a
// leaf line that crosses the branch line is not cut but goes whole to one side.
void KIpotBranch::AddLeafLine(KIpotBuildinObj *o) {
    if (!o)
        return;
    KIpotBranch *b = this;
    for (;;) {
        const int r = SM_Relation_PointLine(FarEnd(o, b->oStart, b->oEnd), b->oStart, b->oEnd);
        const int s = r == 0 ? 0 : 1;
        if (KIpotBranch *sub = b->SubBranch(s)) {
            b = sub;
            continue;
        }
        AddLineLeafToList(b->pList[s], o, nullptr, b);
        return;
    }
}

// A point on the branch line goes to side 1, so an object standing right at the foot of a wall is
// painted after that wall.
void KIpotBranch::AddLeafPoint(KIpotLeaf *p) {
    if (!p)
        return;
    KIpotBranch *b = this;
    const POINT key{p->nx, p->ny};
    for (;;) {
        const int s = SM_Relation_PointLine(key, b->oStart, b->oEnd) == 0 ? 0 : 1;
        if (KIpotBranch *sub = b->SubBranch(s)) {
            b = sub;
            continue;
        }
        AddPointLeafToList(b->pList[s], p, nullptr, b);
        return;
    }
}

void KIpotBranch::PaintABranchObject(KIpotBuildinObj *o, const RECT &rc) {
    KBuildinObj *b = o ? o->pBio : nullptr;
    if (!b)
        return;
    KRUImage4 &req = FillRequest(o, b);
    req.nType = 2;
    if (b->nAniSpeed) {
        PaintAnimated(req, b, rc);
        return;
    }
    req.nPoints = 2;
    // The corners are those of the whole picture, for a cut piece as well, so pieces of one record
    // pass or fail this test together.
    const bool bVisible = rc.top < b->oPos3.y && rc.left < b->oPos3.x && b->oPos4.x < rc.right;
    if (o->bCut) {
        const int64_t x0 = b->nPosX, w = static_cast<int64_t>(b->nEndX) - x0;
        if (w == 0)
            return;
        // The piece is its share of the base line in x. With a base from 0 to 200, a picture 400
        // wide and a piece from 50 to 100, a is 50, e is 100 and w is 200: the source runs from
        // 100 to 200, and both edges of the picture are taken from 1/4 to 1/2 of their length.
        const int64_t a = o->nx - x0, e = o->nEndX - x0;
        req.oPosition = Lerp(b->oPos1, b->oPos2, a, w);
        req.oEndPos = Lerp(b->oPos1, b->oPos2, e, w);
        req.oThirdPos = Lerp(b->oPos4, b->oPos3, a, w);
        req.oSecondPos = Lerp(b->oPos4, b->oPos3, e, w);
        req.nSrcX = static_cast<int32_t>(b->nImgWidth * a / w);
        req.nSrcY = 0;
        req.nSrcW = static_cast<int32_t>(b->nImgWidth * e / w); // the piece's right edge
        req.nSrcH = b->nImgHeight;
    } else {
        req.oPosition = P3(b->oPos1);
        req.oEndPos = P3(b->oPos3);
        req.oSecondPos = P3(b->oPos2);
        req.oThirdPos = P3(b->oPos4);
        req.nSrcW = b->nImgWidth;
        req.nSrcH = b->nImgHeight;
    }
    if (bVisible)
        Draw(req, 5);
    g_BuildinObjNextFrame(b, &req);
}

void KIpotBranch::PaintObjectLayer(const RECT &rc) {
    for (int s = 0; s < 2; ++s) {
        if (KIpotBranch *sub = SubBranch(s))
            sub->PaintObjectLayer(rc);
        else
            KIpotLeaf_PaintObjectLayer(pList[s], rc);
        if (s == 0) {
            if (pMainObj)
                PaintABranchObject(pMainObj, rc);
            for (KIpotBuildinObj *o : objects)
                PaintABranchObject(o, rc);
        }
    }
}

// The branch's own objects are scenery and take no part in these layers, so only the lists are
// visited.
void KIpotBranch::PaintNoneObjectLayer(const RECT &rc, int nLayer) {
    for (int s = 0; s < 2; ++s) {
        if (KIpotBranch *sub = SubBranch(s))
            sub->PaintNoneObjectLayer(rc, nLayer);
        else
            KIpotLeaf_PaintNoneObjectLayer(pList[s], rc, nLayer);
    }
}

void KIpotBranch::EnumerateObjects(void *pContext, void (*pCallback)(void *, KIpotLeaf *)) {
    for (int s = 0; s < 2; ++s) {
        if (KIpotBranch *sub = SubBranch(s))
            sub->EnumerateObjects(pContext, pCallback);
        else
            KIpotLeaf_EnumerateObjects(pList[s], pContext, pCallback);
        if (s == 0) {
            // The branch's own scenery is reported too; without it, its walls would be absent from
            // the light grid.
            if (pMainObj)
                pCallback(pContext, pMainObj);
            for (KIpotBuildinObj *o : objects)
                pCallback(pContext, o);
        }
    }
}

void KIpotBranch::RemoveAllRtoLeafs(KIpotLeaf *pHolder) {
    std::vector<KIpotLeaf *> all;
    for (int s = 0; s < 2; ++s) {
        if (KIpotBranch *sub = SubBranch(s))
            sub->RemoveAllRtoLeafs(pHolder);
        else
            CollectLeaves(pList[s], all);
    }
    for (KIpotLeaf *l : all) {
        if (l->eLeafType != IPOT_LEAF_RUNTIME)
            continue;
        auto *r = static_cast<KIpotRuntimeObj *>(l);
        // Pluck leaves pPrev and both parents null, and in the holder the leaves are chained by
        // pNext alone. That is how AddLeafPoint and PluckRto tell a waiting leaf from a linked
        // one. Scenery leaves stay where they are.
        r->Pluck();
        r->pNext = pHolder->pNext;
        pHolder->pNext = r;
    }
}

// Deletes clones and sub-branches; other scenery and the leaves are only let go. The line itself
// is kept, so the permanent branch still has its position after Fell.
void KIpotBranch::Clear() {
    if (pMainObj && pMainObj->bClone)
        delete pMainObj;
    pMainObj = nullptr;
    for (KIpotBuildinObj *o : objects)
        if (o->bClone)
            delete o;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<KIpotBuildinObj *>().swap(objects);
    for (int s = 0; s < 2; ++s) {
        if (KIpotBranch *sub = SubBranch(s))
            delete sub;
        else
            KIpotLeaf_Clear(pList[s]);
        pSub[s] = nullptr;
        pList[s] = nullptr;
    }
    uFlags = 0;
}

// ---- tree ----

KIpoTree::KIpoTree() : m_Grid(LIGHT_GRID_W * LIGHT_GRID_H), m_LightMap(LIGHT_GRID_W * LIGHT_GRID_H, 0) {}

KIpoTree::~KIpoTree() {
    Clear();
    // Clear leaves the spare lights for reuse, so they are freed here.
    for (KLightBase *p : m_SpareLights)
        delete p;
}

// An object without width cannot divide the plane and is ignored. The first one accepted becomes
// the root line against which later ones are sorted and cut, so the order of calls shapes the
// tree.
void KIpoTree::AddBranch(KIpotBuildinObj *o) {
    if (!o || o->nx == o->nEndX)
        return;
    if (m_pRoot) {
        m_pRoot->AddBranch(o);
        return;
    }
    m_pRoot = new (std::nothrow) KIpotBranch;
    if (m_pRoot)
        m_pRoot->AddAObject(o);
}

void KIpoTree::AddLeafLine(KIpotBuildinObj *o) {
    Top()->AddLeafLine(o);
}

// Moves a runtime leaf's light to the spares. For a built-in leaf or null it deletes the lights
// with that parent; built-in lights have a null parent, so null removes them.
void KIpoTree::DropLight(KIpotLeaf *pLeaf) {
    if (pLeaf && pLeaf->eLeafType == IPOT_LEAF_RUNTIME) {
        // A runtime leaf has at most its own light; it is kept for the leaf's next key. The
        // leaf's pointer may be stale after a Clear: only a live light of this leaf counts.
        auto *r = static_cast<KIpotRuntimeObj *>(pLeaf);
        KLightBase *pLight = r->pLight;
        r->pLight = nullptr;
        if (!pLight)
            return;
        // The pointer is only compared until it is found among the live lights, because the light
        // may have been freed. The parent test covers a light that now serves another leaf.
        auto it = std::find(m_Lights.begin(), m_Lights.end(), pLight);
        if (it == m_Lights.end() || pLight->m_pParent != pLeaf)
            return;
        m_Lights.erase(it);
        try {
            m_SpareLights.push_back(pLight);
        } catch (const std::bad_alloc &) {
            delete pLight;
        }
        return;
    }
    // i stays put after an erase, as the next light has moved into its place.
    for (size_t i = 0; i < m_Lights.size();) {
        if (m_Lights[i]->m_pParent == pLeaf) {
            delete m_Lights[i];
            m_Lights.erase(m_Lights.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void KIpoTree::AddLeafPoint(KIpotLeaf *p) {
    if (!p)
        return;
    if (p->eLeafType == IPOT_LEAF_RUNTIME) {
        // A leaf re-keyed while still linked would close its list into a loop.
        auto *q = static_cast<KIpotRuntimeObj *>(p);
        if (q->pPrev || q->pParentLeaf || q->pParentBranch)
            q->Pluck();
        else
            Unhold(q);
    }
    Top()->AddLeafPoint(p);
    if (p->eLeafType != IPOT_LEAF_RUNTIME || !(static_cast<KIpotRuntimeObj *>(p)->nLayer & IPOT_RL_LIGHT))
        return;
    auto *r = static_cast<KIpotRuntimeObj *>(p);
    // One light per leaf: a re-keyed leaf replaces its light.
    DropLight(r);
    KLightInfo info{};
    s_pHooks->pLightInfo(static_cast<uint32_t>(r->nKind), r->nIndex, &info);
    if (r->nKind == CORE_OBJ_NPC && Npc && r->nIndex > 0 && Npc[r->nIndex].IsPlayer()) {
        info.dwColor = 0xFFFFFFFFu;
        if (m_bIndoor) {
            info.nRadius = m_dwAmbient == 0xFF404040u ? 0 : 320;
        } else if (m_nTime >= 480 && m_nTime <= 960) {
            info.nRadius = 0;
        } else {
            // A player's own light grows with the square of the distance in time from the span 480
            // to 960, and is full from 360 on. At 1140, d is 180, f is 0.5 and g is 63, a dark
            // grey; at 300 it is the same.
            const int d = m_nTime > 960 ? m_nTime - 960 : 480 - m_nTime;
            const double f = std::min(d, 360) / 360.0;
            const uint32_t g = static_cast<uint32_t>(f * f * 255);
            info.nRadius = 320;
            info.dwColor = 0xFF000000u | g << 16 | g << 8 | g;
        }
    }
    // Radius 0 means no light at all; DropLight has already cleared r->pLight.
    if (info.nRadius == 0)
        return;
    // Done once, at the first light: later re-keying can then take lights from the spares without
    // allocating.
    if (!m_bLightsReserved) {
        m_bLightsReserved = true;
        try {
            m_Lights.reserve(m_Lights.size() + RUNTIME_LIGHT_RESERVE);
            m_SpareLights.reserve(RUNTIME_LIGHT_RESERVE);
            for (int i = 0; i < RUNTIME_LIGHT_RESERVE; ++i)
                m_SpareLights.push_back(new KLightBase);
        } catch (const std::bad_alloc &) {
            // fewer in reserve: the rest come from the allocator
        }
    }
    KLightBase *pLight = nullptr;
    if (!m_SpareLights.empty()) {
        pLight = m_SpareLights.back();
        m_SpareLights.pop_back();
    } else {
        pLight = new (std::nothrow) KLightBase;
    }
    if (!pLight)
        return;
    pLight->m_pParent = r;
    pLight->m_oPosition = info;
    try {
        m_Lights.push_back(pLight);
    } catch (const std::bad_alloc &) {
        delete pLight;
        return;
    }
    // Set only after the light is in m_Lights, so a failed push leaves no pointer to a deleted
    // light.
    r->pLight = pLight;
}

// Takes p out of its list or of the holder chain, and drops its light. Call it before a leaf is
// freed, since neighbours, treap nodes and its light would still point at it.
void KIpoTree::PluckRto(KIpotRuntimeObj *p) {
    if (!p)
        return;
    if (p->pPrev || p->pParentLeaf || p->pParentBranch)
        p->Pluck();
    else
        Unhold(p);
    DropLight(p);
}

// m_Holder itself is the dummy head, so the first waiting leaf needs no special case. The chain
// has no back pointers, hence the search; false means p was not waiting.
bool KIpoTree::Unhold(KIpotRuntimeObj *p) {
    // Between Fell and StrewRtoLeafs the runtime leaves wait in the holder chain.
    for (KIpotLeaf *prev = &m_Holder; prev->pNext; prev = prev->pNext) {
        if (prev->pNext == p) {
            prev->pNext = p->pNext;
            p->pNext = nullptr;
            return true;
        }
    }
    return false;
}

// The ends are put in x order, as the branch code expects. Equal x values are stretched, 100 and
// 100 to a line from 100 to 2148, because SM_Relation_PointLine puts a point on a line of no
// length whatever its position, and nothing would be sorted.
void KIpoTree::SetPermanentBranchPos(int x1, int x2, int y) {
    POINT s{std::min(x1, x2), y}, e{std::max(x1, x2), y};
    if (x1 == x2)
        e.x = x2 + 2048;
    m_Permanent.SetLine(&s, &e);
}

// The runtime leaves must be moved to the holder before the branches go, since their links lead
// into those branches' lists. They wait there until StrewRtoLeafs.
void KIpoTree::Fell() {
    if (m_pRoot)
        m_pRoot->RemoveAllRtoLeafs(&m_Holder);
    m_Permanent.RemoveAllRtoLeafs(&m_Holder);
    for (KIpotLeaf *l = m_Holder.pNext; l; l = l->pNext)
        DropLight(l);
    DropLight(nullptr); // the built-in lights, added again with the scenery
    delete m_pRoot;
    m_pRoot = nullptr;
    m_Permanent.Clear();
}

// Sorts the waiting leaves under the present lines, so it comes after the new scenery has been
// added. The rectangle is not used.
void KIpoTree::StrewRtoLeafs(const RECT &) {
    KIpotLeaf *l = m_Holder.pNext;
    // The chain is detached first, so the Unhold that AddLeafPoint runs for each leaf finds an
    // empty chain at once.
    m_Holder.pNext = nullptr;
    while (l) {
        KIpotLeaf *next = l->pNext;
        l->pNext = nullptr;
        AddLeafPoint(l);
        l = next;
    }
    // The grid is filled from the tree's objects and so must come last.
    if (m_bDynamicLights)
        RebuildLightGrid();
}

// Unlike Fell, it keeps nothing for later: waiting leaves are unlinked and the live lights
// deleted. Runtime leaves may still hold pointers to those lights, which DropLight checks for.
void KIpoTree::Clear() {
    delete m_pRoot;
    m_pRoot = nullptr;
    m_Permanent.Clear();
    KIpotLeaf *l = m_Holder.pNext;
    m_Holder.pNext = nullptr;
    while (l) {
        KIpotLeaf *next = l->pNext;
        l->pNext = nullptr;
        l = next;
    }
    for (KLightBase *p : m_Lights)
        delete p;
    m_Lights.clear();
}

void KIpoTree::Paint(const RECT &rc, int nLayer) {
    if (nLayer == IPOT_RL_OBJECT)
        Top()->PaintObjectLayer(rc);
    else
        Top()->PaintNoneObjectLayer(rc, nLayer);
}

// ---- lights ----

void KIpoTree::ObjectsCallback(void *pContext, KIpotLeaf *pLeaf) {
    auto *pTree = static_cast<KIpoTree *>(pContext);
    // Counted up before use, so ids start at 1 and 0 can stand for an empty cell. Runtime leaves
    // use up ids as well, so obstacle ids have gaps.
    const int nId = ++s_nObjectId;
    if (pLeaf->eLeafType != IPOT_LEAF_BUILDIN)
        return;
    const uint32_t uFlags = BioFlags(pLeaf);
    const auto *o = static_cast<const KIpotBuildinObj *>(pLeaf);
    // Bit 0x10 makes the whole base line block light, 0x20 only the cell of the start point. The
    // zero fDx of such a cell tells CanLighting that it has no line with a lit side.
    if (uFlags & 0x10) {
        pTree->FillLineObstacle(o->nx - pTree->m_nGridX, o->ny - pTree->m_nGridY, o->nEndX - pTree->m_nGridX,
                                o->nEndY - pTree->m_nGridY, nId);
    } else if (uFlags & 0x20) {
        const int64_t x = static_cast<int64_t>(o->nx) - pTree->m_nGridX,
                      y = static_cast<int64_t>(o->ny) - pTree->m_nGridY;
        if (x >= 0 && y >= 0 && x < LIGHT_GRID_W * LIGHT_CELL && y < LIGHT_GRID_H * LIGHT_CELL) {
            GridCell &c = pTree->m_Grid[x / LIGHT_CELL + LIGHT_GRID_W * (y / LIGHT_CELL)];
            c.nId = nId;
            c.fDx = 0;
            c.fDy = 0;
        }
    }
}

// Cells are counted from m_nGridX and m_nGridY, so the grid must be built again whenever that
// origin moves.
void KIpoTree::RebuildLightGrid() {
    for (GridCell &c : m_Grid)
        c = GridCell();
    Top()->EnumerateObjects(this, ObjectsCallback);
}

// Coordinates are relative to the grid's origin. The line is marked as a chain of cells that touch
// by their edges; cells touching only at corners would let a diagonal ray of CanLighting slip
// between them.
void KIpoTree::FillLineObstacle(int x1, int y1, int x2, int y2, int nId) {
    if (x1 >= x2)
        return;
    const double e = std::fabs(static_cast<double>(x2) - x1), g = std::fabs(static_cast<double>(y2) - y1);
    auto mark = [&](int64_t i, int64_t j) {
        if (i >= 1 && i <= LIGHT_GRID_W - 2 && j >= 1 && j <= LIGHT_GRID_H - 2) {
            GridCell &c = m_Grid[i + LIGHT_GRID_W * j];
            c.nId = nId;
            c.fDx = static_cast<float>(e);
            c.fDy = static_cast<float>(g);
        }
    };
    const int ystep = y2 >= y1 ? 1 : -1;
    if (e >= g) {
        const double h = g / e;
        // floor instead of integer division, because relative coordinates can be negative: -5
        // belongs to cell -1, while -5 / 32 is 0.
        int64_t i = static_cast<int64_t>(std::floor(x1 / 32.0)), iEnd = static_cast<int64_t>(std::floor(x2 / 32.0));
        double y = y1;
        double x = x1;
        while (i < iEnd) {
            const int64_t j = static_cast<int64_t>(std::floor(y / 32.0));
            mark(i, j);
            // Compares the slope with that of the way to the cell's corner to see which edge the
            // line leaves by. From (32,52) at slope 0.5, dxCell is 32 and dyCell 12; 0.375 is
            // below 0.5, so the line leaves column 1 downward and cell (1,2) is marked after
            // (1,1).
            const double dxCell = std::fabs((i + 1) * 32.0 - x);
            const double dyCell = std::fabs((j + (ystep > 0 ? 1 : 0)) * 32.0 - y);
            if (dxCell > 0 && h >= dyCell / dxCell)
                mark(i, j + ystep);
            else
                mark(i + 1, j);
            x = (i + 1) * 32.0;
            y += ystep * h * 32.0;
            ++i;
        }
        if (static_cast<int64_t>(std::floor(x1 / 32.0)) < iEnd)
            mark(iEnd, static_cast<int64_t>(std::floor(y2 / 32.0)));
    } else {
        // A steep line is walked row by row, and each row also marks the cell after it in the same
        // column, which closes the chain where the column changes.
        const double h = e / g;
        int64_t j = static_cast<int64_t>(std::floor(y1 / 32.0)), jEnd = static_cast<int64_t>(std::floor(y2 / 32.0));
        double x = x1;
        const int64_t jStart = j;
        while (j != jEnd) {
            const int64_t i = static_cast<int64_t>(std::floor(x / 32.0));
            mark(i, j);
            mark(i, j + ystep);
            x += h * 32.0;
            j += ystep;
        }
        if (jStart != jEnd)
            mark(static_cast<int64_t>(std::floor(x2 / 32.0)), jEnd);
    }
}

// The range is tested before the division, which would turn small negative offsets into cell 0.
const KIpoTree::GridCell *KIpoTree::CellAt(int x, int y) const {
    const int64_t dx = static_cast<int64_t>(x) - m_nGridX, dy = static_cast<int64_t>(y) - m_nGridY;
    if (dx < 0 || dy < 0 || dx >= LIGHT_GRID_W * LIGHT_CELL || dy >= LIGHT_GRID_H * LIGHT_CELL)
        return nullptr;
    return &m_Grid[dx / LIGHT_CELL + LIGHT_GRID_W * (dy / LIGHT_CELL)];
}

// Steps from the cell at (x1, y1) to the light at (x2, y2), one cell at a time along the longer
// axis: from (0,0) to (4,2) it tests (1,0), (2,1), (3,1) and (4,2). Cells outside the grid do not
// block.
bool KIpoTree::CanLighting(int x1, int y1, int x2, int y2) const {
    const int64_t i1 = (static_cast<int64_t>(x1) - m_nGridX) / LIGHT_CELL,
                  j1 = (static_cast<int64_t>(y1) - m_nGridY) / LIGHT_CELL;
    const int64_t i2 = (static_cast<int64_t>(x2) - m_nGridX) / LIGHT_CELL,
                  j2 = (static_cast<int64_t>(y2) - m_nGridY) / LIGHT_CELL;
    if (i1 == i2 && j1 == j2)
        return true;
    const GridCell *pStart = CellAt(x1, y1);
    const int nStartId = pStart ? pStart->nId : 0;
    const int64_t n = std::max(std::llabs(i2 - i1), std::llabs(j2 - j1));
    for (int64_t k = 1; k <= n; ++k) {
        const int64_t i = i1 + (i2 - i1) * k / n, j = j1 + (j2 - j1) * k / n;
        if (i < 0 || j < 0 || i >= LIGHT_GRID_W || j >= LIGHT_GRID_H)
            continue;
        const int nId = m_Grid[i + LIGHT_GRID_W * j].nId;
        // An obstacle with the id of the start cell does not block, so a wall does not shade its
        // own cells.
        if (nId != 0 && nId != nStartId)
            return false;
    }
    // A cell on a line obstacle is lit from one side only. With fDx 64, fDy 0 and the cell at y
    // 100, a light at y 150 gives -3200 and counts, one at y 50 does not.
    if (pStart && pStart->nId && pStart->fDx != 0)
        return (static_cast<double>(y1) - y2) * pStart->fDx - (static_cast<double>(x1) - x2) * pStart->fDy < 0;
    return true;
}

void KIpoTree::RenderLightMap() {
    m_dwAmbient = 0xFF101010u;
    struct Acc {
        // 16 is the ambient's 0x10 per channel, so a cell that no light reaches comes out equal to
        // the border.
        int r = 16, g = 16, b = 16;
    };
    std::vector<Acc> acc(LIGHT_GRID_W * LIGHT_GRID_H);
    for (const KLightBase *pLight : m_Lights) {
        const KLightInfo &l = pLight->m_oPosition;
        const int64_t ci = (static_cast<int64_t>(l.nMpsX) - m_nGridX) / LIGHT_CELL;
        const int64_t cj = (static_cast<int64_t>(l.nMpsY) - m_nGridY) / LIGHT_CELL;
        // The origin is compared in map units, since the divisions above round small negative
        // offsets to cell 0.
        if (l.nMpsX < m_nGridX || l.nMpsY < m_nGridY || ci >= LIGHT_GRID_W || cj >= LIGHT_GRID_H || l.nRadius <= 0)
            continue;
        // The top six bits of each channel, 0 to 63: one light adds at most 63 to a cell, and
        // overlapping lights add up until the limit of 255 below.
        const int R = (l.dwColor >> 18) & 63, G = (l.dwColor >> 10) & 63, B = (l.dwColor >> 2) & 63;
        // Only the rings' cells inside the grid: a built-in light's radius comes from region data.
        const int64_t rings = l.nRadius / LIGHT_CELL;
        const int64_t j0 = std::max<int64_t>(cj - rings, 0), j1 = std::min<int64_t>(cj + rings, LIGHT_GRID_H - 1);
        const int64_t i0 = std::max<int64_t>(ci - rings, 0), i1 = std::min<int64_t>(ci + rings, LIGHT_GRID_W - 1);
        for (int64_t j = j0; j <= j1; ++j)
            for (int64_t i = i0; i <= i1; ++i) {
                const int cx = static_cast<int>(m_nGridX + i * LIGHT_CELL + LIGHT_CELL / 2);
                const int cy = static_cast<int>(m_nGridY + j * LIGHT_CELL + LIGHT_CELL / 2);
                if (!CanLighting(cx, cy, l.nMpsX, l.nMpsY))
                    continue;
                const double dist = std::hypot(static_cast<double>(cx) - l.nMpsX, static_cast<double>(cy) - l.nMpsY);
                // The falloff is linear, in 1/65536 steps: at half the radius k is 32768 and a
                // white light adds 63 * 32768 >> 16 = 31. At the radius and beyond, k is not
                // positive.
                const int64_t k = 65536 - static_cast<int64_t>(dist / l.nRadius * 65536);
                if (k <= 0)
                    continue;
                Acc &a = acc[i + LIGHT_GRID_W * j];
                a.r += static_cast<int>(R * k >> 16);
                a.g += static_cast<int>(G * k >> 16);
                a.b += static_cast<int>(B * k >> 16);
            }
    }
    for (int j = 0; j < LIGHT_GRID_H; ++j)
        for (int i = 0; i < LIGHT_GRID_W; ++i) {
            uint32_t &out = m_LightMap[i + LIGHT_GRID_W * j];
            // The outer ring stays at the ambient, because the average below reads neighbours that
            // would lie outside the grid.
            if (i < 1 || i > LIGHT_GRID_W - 2 || j < 1 || j > LIGHT_GRID_H - 2) {
                out = m_dwAmbient;
                continue;
            }
            // Smooths the map by averaging the cell with three neighbours: 79, 16, 16 and 16 give
            // 31.
            const Acc &c = acc[i + LIGHT_GRID_W * j], &l = acc[i - 1 + LIGHT_GRID_W * j];
            const Acc &u = acc[i + LIGHT_GRID_W * (j - 1)], &d = acc[i + LIGHT_GRID_W * (j + 1)];
            const uint32_t r = static_cast<uint32_t>(std::min((c.r + l.r + u.r + d.r) / 4, 255));
            const uint32_t g = static_cast<uint32_t>(std::min((c.g + l.g + u.g + d.g) / 4, 255));
            const uint32_t b = static_cast<uint32_t>(std::min((c.b + l.b + u.b + d.b) / 4, 255));
            out = 0xFF000000u | r << 16 | g << 8 | b;
        }
}

// pLights must hold nCount records of BUILDIN_LIGHT_BYTES each, one after another. Fell removes
// these lights, so they have to be added again after it.
void KIpoTree::AddBuildinLight(const void *pLights, int nCount) {
    if (!m_bBioLights || nCount <= 0 || !pLights)
        return;
    const auto *p = static_cast<const unsigned char *>(pLights);
    for (int i = 0; i < nCount; ++i, p += BUILDIN_LIGHT_BYTES) {
        KSelfBreathLight *pLight = new (std::nothrow) KSelfBreathLight;
        if (!pLight)
            return;
        pLight->Init(p);
        if (pLight->m_oPosition.nRadius <= 0) {
            delete pLight;
            continue;
        }
        m_Lights.push_back(pLight);
    }
}

void KIpoTree::Breathe() {
    for (KLightBase *p : m_Lights)
        p->Breath();
}

// ---- built-in lights ----

static_assert(sizeof(KBuildInLightInfo) == BUILDIN_LIGHT_BYTES, "a region keeps whole light records");

namespace {

// Puts the value together from single bytes, lowest first, so the record needs no alignment and
// the machine's byte order does not matter.
uint32_t ReadU32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

int ReadI32(const unsigned char *p) {
    return static_cast<int>(ReadU32(p));
}

} // namespace

void KSelfBreathLight::Init(const unsigned char *pRecord) {
    m_pParent = nullptr;
    m_oPosition.nMpsX = ReadI32(pRecord + BUILDIN_LIGHT_X);
    m_oPosition.nMpsY = ReadI32(pRecord + BUILDIN_LIGHT_Y);
    m_oPosition.nMpsZ = ReadI32(pRecord + BUILDIN_LIGHT_Z);
    // m_dwColor keeps the unchanged colour. Each breath is worked out from it, so rounding does
    // not build up from step to step.
    m_dwColor = ReadU32(pRecord + BUILDIN_LIGHT_COLOR);
    m_oPosition.nRadius = ReadI32(pRecord + BUILDIN_LIGHT_RADIUS);
    m_nCycle = std::max(ReadI32(pRecord + BUILDIN_LIGHT_CYCLE), 0);
    // A depth within 0 to 256 keeps the level in BreathColor within 0 to 256 too.
    m_nDepth = std::min(std::max(ReadI32(pRecord + BUILDIN_LIGHT_DEPTH), 0), 256);
    m_nState = 0;
    m_oPosition.dwColor = m_dwColor;
}

void KSelfBreathLight::Breath() {
    // A cycle of 0 or 1 is a steady light; returning here also keeps zero out of the modulo.
    if (m_nCycle < 2)
        return;
    m_nState = (m_nState + 1) % m_nCycle;
    m_oPosition.dwColor = BreathColor(m_dwColor, m_nCycle, m_nDepth, m_nState);
}

// Dims the colour towards the middle of the cycle and back, leaving the top byte alone. With cycle
// 10 and depth 128, state 0 has level 256 and a channel of 200 stays 200; state 5 has level 128
// and gives 100; state 8 is 2 steps from the end, level 205, and gives 160. A negative state
// wraps, -1 to 9.
uint32_t KSelfBreathLight::BreathColor(uint32_t dwColor, int nCycle, int nDepth, int nState) {
    if (nCycle < 2)
        return dwColor;
    // Steps from the nearer end of the cycle: 0 at its ends, nCycle / 2 half way.
    const int64_t s = ((nState % nCycle) + nCycle) % nCycle;
    const int64_t d = std::min<int64_t>(s, nCycle - s);
    const int64_t nLevel = 256 - static_cast<int64_t>(nDepth) * 2 * d / nCycle;
    uint32_t out = dwColor & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int64_t c = (dwColor >> shift) & 0xFF;
        out |= static_cast<uint32_t>(c * nLevel >> 8) << shift;
    }
    return out;
}
