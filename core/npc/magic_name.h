#pragma once

// Attribute ids 0..322; entry 323 "normal_end" closes the name table.
constexpr int kMagicAttribCount = 323;
constexpr int kMagicAttribNameCount = 324;

extern const char *const g_sMATable[kMagicAttribNameCount];

// The name of an attribute id; "normal_end" for an id outside 0..322.
const char *g_MagicID2String(int nId);

// The attribute id of a magic attribute name ("magicdamage_v" -> 60); -1 for a null, empty or
// unknown name. The comparison is exact.
int g_String2MagicID(const char *pName);
