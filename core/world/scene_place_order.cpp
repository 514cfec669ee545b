/*
 * Computes the order in which scenery is added to the paint-order tree or painted above heads. The
 * sorts work on pointers, leave the objects where they are, and are stable, so the input order
 * decides ties. OrderBranches also writes to its objects: a member that joins a group takes over
 * the group's line.
 */
#include "core/world/scene_place_order.h"

#include <algorithm>
#include <cmath>
#include <list>

#include "core/world/ipo_tree.h"
#include "core/world/scene_place_region.h"

namespace sceneorder {

namespace {

// Computed in 64 bits: a span of 50000 squared is 2,500,000,000, already past a 32-bit int.
long long SquaredLength(long long x0, long long y0, long long x1, long long y1)
{
    long long dx = x1 - x0;
    long long dy = y1 - y0;
    return dx * dx + dy * dy;
}

struct Group {
    int nStartX, nStartY, nEndX, nEndY;
    float fSlope, fIntercept;
    std::vector<KIpotBuildinObj *> members;
};

} // namespace

void SortAboveHead(std::vector<KBuildinObj *> &objs)
{
    std::stable_sort(objs.begin(), objs.end(), [](const KBuildinObj *a, const KBuildinObj *b) {
        if (a->nPosY != b->nPosY)
            return a->nPosY < b->nPosY;
        return a->nPosZ < b->nPosZ;
    });
}

std::vector<KIpotBuildinObj *> OrderBranches(const std::vector<KIpotBuildinObj *> &objs)
{
    std::list<Group> groups;
    for (KIpotBuildinObj *p : objs) {
        Group *pGroup = nullptr;
        for (Group &g : groups) {
            // The first group close enough wins. A group at slope 0.50, intercept 100 takes a
            // branch at 0.505 and 110, but not one at intercept 116, since both limits are
            // exclusive.
            if (std::fabs(g.fSlope - p->fAngleXY) < 0.01f && std::fabs(g.fIntercept - p->fNodicalY) < 16.0f) {
                pGroup = &g;
                break;
            }
        }
        if (!pGroup) {
            groups.push_front(Group{p->nx, p->ny, p->nEndX, p->nEndY, p->fAngleXY, p->fNodicalY, {p}});
            continue;
        }
        p->fAngleXY = pGroup->fSlope;
        p->fNodicalY = pGroup->fIntercept;
        // upper_bound places a member behind those with the same start x, so equal members keep
        // their input order.
        auto at = std::upper_bound(pGroup->members.begin(), pGroup->members.end(), p->nx,
                                   [](int x, const KIpotBuildinObj *m) { return x < m->nx; });
        pGroup->members.insert(at, p);
        // The group's span runs from its leftmost start to its rightmost end, which may belong to
        // different members.
        if (p->nx < pGroup->nStartX) {
            pGroup->nStartX = p->nx;
            pGroup->nStartY = p->ny;
        }
        if (p->nEndX > pGroup->nEndX) {
            pGroup->nEndX = p->nEndX;
            pGroup->nEndY = p->nEndY;
        }
    }
    std::vector<const Group *> ordered;
    for (const Group &g : groups)
        ordered.push_back(&g);
    // Longest span first: (0,0)-(300,400) gives 250000 and goes before (0,0)-(400,0) with 160000.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Group *a, const Group *b) {
        return SquaredLength(a->nStartX, a->nStartY, a->nEndX, a->nEndY) >
               SquaredLength(b->nStartX, b->nStartY, b->nEndX, b->nEndY);
    });
    std::vector<KIpotBuildinObj *> out;
    for (const Group *g : ordered)
        out.insert(out.end(), g->members.begin(), g->members.end());
    return out;
}

void SortLineLeaves(std::vector<KIpotBuildinObj *> &leaves)
{
    std::stable_sort(leaves.begin(), leaves.end(), [](const KIpotBuildinObj *a, const KIpotBuildinObj *b) {
        return SquaredLength(a->nx, a->ny, a->nEndX, a->nEndY) > SquaredLength(b->nx, b->ny, b->nEndX, b->nEndY);
    });
}

} // namespace sceneorder
