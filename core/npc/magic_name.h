#pragma once

// The attribute id of a magic attribute name ("magicdamage_v" -> 60); -1 for a null, empty or
// unknown name. The comparison is exact.
int g_String2MagicID(const char *pName);
