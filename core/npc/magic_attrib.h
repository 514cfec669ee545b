#pragma once

#include <cstdint>

// One magic attribute: the attribute id, three values and a fourth int carried with them.
struct KMagicAttrib {
    int32_t nAttribType;
    int32_t nValue[3];
    int32_t nReserve;
};
