/*
 * Draws numbers below a given limit from a replaceable source or from a generator with a settable
 * seed; limit 0 gives 0.
 */
#include "base/random.h"

#include <cstdlib>

namespace {
uint32_t s_GenSeed = 42;
uint32_t s_Seed = 42;
KRandSource s_Rand = &std::rand;
} // namespace

uint32_t g_Random(uint32_t nMax) {
    if (nMax == 0)
        return 0;
    int r = s_Rand() % 2147483647;
    return static_cast<uint32_t>(nMax * (r / 2147483647.0));
}

uint32_t g_RandomGen(uint32_t nMax) {
    if (nMax == 0)
        return 0;
    // Wraps at 32 bits. Seed 42 becomes 42 * 3877 + 29573 = 192407, so nMax 100 returns 7.
    s_GenSeed = s_GenSeed * 3877u + 29573u;
    return s_GenSeed % nMax;
}

void g_RandomGenSeed(uint32_t nSeed) { s_GenSeed = nSeed; }
uint32_t g_GetRandomGenSeed() { return s_GenSeed; }
void g_RandomSeed(uint32_t nSeed) { s_Seed = nSeed; }
uint32_t g_GetRandomSeed() { return s_Seed; }

void g_SetRandSource(KRandSource pSource) { s_Rand = pSource ? pSource : &std::rand; }
