#pragma once

#include <cstddef>

// The fixed name tables of the descriptions, as UTF-8 literals; callers convert to TCVN3.
struct KDescKeyText {
    int nKey;
    const char *pText;
};

// The weapon and shield appearances an item can carry, in table order; keys repeat and every
// row of a key names it.
const KDescKeyText *g_DescAppearanceRows(size_t *pCount);
// The style line of a skill's style code, sorted by code; null for a code without one.
const char *g_DescSkillStyleText(int nCode);
// Weapon restriction of a skill ("EqtLimit"); null for -2 and any value not listed.
const char *g_DescWeaponLimitText(int nLimit);
// Riding restriction of a skill ("HorseLimit"); null for values not listed.
const char *g_DescHorseLimitText(int nLimit);
