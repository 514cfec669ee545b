/*
 * Builds the texts of a role row as TCVN3 byte strings. The level and faction texts go through
 * g_CutRoleText, which bounds the read by the field size, and unusable input gives an empty or
 * fallback text.
 */
#include "app/role_rows.h"

#include <cstring>
#include <ctime>

#include "base/code_page.h"
#include "base/sprintf.h"
#include "core/player/faction.h"

namespace {
constexpr auto kMale = g_MakeTcvn("Nam");
constexpr auto kFemale = g_MakeTcvn("Nữ");
constexpr auto kNoFaction = g_MakeTcvn("Chưa vào phái");
constexpr auto kLevelFormat = g_MakeTcvn("%d cấp %d TS");
static_assert(kMale.exact() && kFemale.exact() && kNoFaction.exact() && kLevelFormat.exact());
} // namespace

std::string g_CutRoleText(const char *pText, size_t nField, size_t nMax) {
    if (!pText)
        return std::string();
    // The search stops at nField, so a field filled to its last byte with no terminator is still
    // read within bounds.
    const void *pEnd = std::memchr(pText, 0, nField);
    size_t n = pEnd ? static_cast<size_t>(static_cast<const char *>(pEnd) - pText) : nField;
    if (n > nMax)
        n = nMax;
    return std::string(pText, n);
}

std::string g_RoleLevelText(int nLevel) {
    int nLeft = 0, nTurn = 0;
    // A level of 0 is no level yet, not the last of turn -1.
    if (nLevel != 0) {
        if (nLevel % 200 != 0) {
            nLeft = nLevel % 200;
            nTurn = nLevel / 200;
        } else {
            // A turn runs from 1 to 200, so exact multiples stay in the turn they end: 200 gives
            // 200 and 0, 201 gives 1 and 1, 400 gives 200 and 1.
            nLeft = 200;
            nTurn = nLevel / 200 - 1;
        }
    }
    char sz[64];
    t_snprintf(sz, sizeof(sz), kLevelFormat.c_str(), nLeft, nTurn);
    return g_CutRoleText(sz, sizeof(sz), ROLE_LEVEL_CUT);
}

std::string g_RoleSexFactionText(int nSex, int nFaction) {
    std::string text = nSex == 0 ? kMale.c_str() : kFemale.c_str();
    text += ' ';
    const KFactionInfo *pInfo = nFaction == ROLE_FACTION_NONE ? nullptr : g_Faction.Get(nFaction);
    if (pInfo)
        text += g_CutRoleText(pInfo->m_szShowName, sizeof(pInfo->m_szShowName), sizeof(pInfo->m_szShowName));
    else
        text += kNoFaction.c_str();
    // The cut counts the sex word and the space too, so "Nam " leaves 16 bytes for the faction.
    return text.size() > ROLE_SEX_FACTION_CUT ? text.substr(0, ROLE_SEX_FACTION_CUT) : text;
}

std::string g_RoleTimeText(int32_t nTime) {
    // Widened to 64 bits before the shift, so times near the int32_t limit don't overflow. With
    // the shift already added, gmtime_r gives UTC+7 whatever the device's zone; 0 shows 1970-01-01
    // 07:00:00.
    const time_t t = static_cast<time_t>(static_cast<int64_t>(nTime) + ROLE_TIME_ZONE_SECONDS);
    struct tm tmv;
    if (!gmtime_r(&t, &tmv))
        return std::string();
    char sz[64];
    if (std::strftime(sz, sizeof(sz), "%Y-%m-%d %H:%M:%S", &tmv) == 0)
        return std::string();
    return sz;
}
