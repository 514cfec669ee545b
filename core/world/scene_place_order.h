#pragma once

// The orders in which the scene place hands the process area's scenery to the paint-order
// tree. Kept apart from the tree calls so they can be checked alone.

#include <vector>

struct KBuildinObj;
struct KIpotBuildinObj;

namespace sceneorder {

// Above-head objects, stable by position y, then z.
void SortAboveHead(std::vector<KBuildinObj *> &objs);

// Branch objects grouped by base line (slope within 0.01, intercept within 16; members by start
// x; a new group goes to the front), then the groups by descending squared length (earlier wins
// a tie). A member takes its group's slope and intercept. Returns the objects in adding order.
std::vector<KIpotBuildinObj *> OrderBranches(const std::vector<KIpotBuildinObj *> &objs);

// Line leaves by descending squared base-line length, stable.
void SortLineLeaves(std::vector<KIpotBuildinObj *> &leaves);

} // namespace sceneorder
