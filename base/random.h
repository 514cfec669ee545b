#pragma once

#include <cstdint>

// From the system generator: what may differ between clients.
uint32_t g_Random(uint32_t nMax);
// Reproducible generator shared bit for bit with the server (item generation).
uint32_t g_RandomGen(uint32_t nMax);
void g_RandomGenSeed(uint32_t nSeed);
uint32_t g_GetRandomGenSeed();
void g_RandomSeed(uint32_t nSeed);
uint32_t g_GetRandomSeed();

// The system generator behind g_Random; tests replace it. Null restores rand().
using KRandSource = int (*)();
void g_SetRandSource(KRandSource pSource);
