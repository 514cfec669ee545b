#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The texts of one role row of the selection list, as TCVN3 bytes cut to their widths (the
// caller converts them for drawing).
enum {
    ROLE_NAME_CUT = 15,
    ROLE_LEVEL_CUT = 15,
    ROLE_SEX_FACTION_CUT = 20,
    ROLE_FACTION_NONE = 255,
    ROLE_TIME_ZONE_SECONDS = 7 * 3600,
};

// The first nMax bytes of a zero-terminated text held in a field of nField bytes.
std::string g_CutRoleText(const char *pText, size_t nField, size_t nMax);
// "%d cấp %d TS": the level within its turn and the turn. Level 0 shows "0 cấp 0 TS".
std::string g_RoleLevelText(int nLevel);
// "%s %s": the sex word and the faction's show name, or "Chưa vào phái" outside the table.
std::string g_RoleSexFactionText(int nSex, int nFaction);
// Seconds since 1970 UTC as "%Y-%m-%d %H:%M:%S" at UTC+7.
std::string g_RoleTimeText(int32_t nTime);
