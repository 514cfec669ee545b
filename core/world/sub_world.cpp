#include "core/world/sub_world.h"

KSubWorld *SubWorld = nullptr;

void KSubWorld::GetMpsByLocalPosition(int &x, int &y, int z) const {
    x = x + m_nViewOriginX;
    y = static_cast<int>(static_cast<unsigned int>(y + m_nViewOriginY + ((z * 887) >> 10)) << 1);
}
