/*
 * Looks up items and skills by linear scan, giving null for an unknown key or id, and tests
 * whether a map point lies on an open cell.
 */
#include "tools/mkworld/world_desc.h"

namespace world {

const ItemDesc *WorldDesc::FindItem(const std::string &key) const {
    for (const ItemDesc &i : items)
        if (i.key == key)
            return &i;
    return nullptr;
}

const SkillDesc *WorldDesc::FindSkill(int id) const {
    for (const SkillDesc &s : skills)
        if (s.id == id)
            return &s;
    return nullptr;
}

bool WorldDesc::IsOpen(int32_t x, int32_t y) const {
    // Refused before dividing, because integer division rounds toward zero: x = -5 would count as
    // column 0.
    if (x < 0 || y < 0)
        return false;
    // 32 x 32 units a cell; the picture starts at the first region's corner.
    const int64_t col = x / 32 - int64_t(regionX0) * 16;
    const int64_t row = y / 32 - int64_t(regionY0) * 32;
    if (row < 0 || col < 0 || row >= int64_t(cells.size()) || col >= int64_t(cells[row].size()))
        return false;
    return cells[row][col] == '.';
}

} // namespace world
