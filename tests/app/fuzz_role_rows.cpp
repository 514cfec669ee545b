// Any bytes as a role list through the decoder and the row texts of the selection list, and as
// the game-server login notice through the selection's checks: no read past the message or a
// field, no overflow in the time arithmetic.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/role_rows.h"
#include "app/sel_player.h"
#include "net/account_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    KRoleRow rows[kRoleListMax];
    const int n = g_DecodeRoleList(data, size, rows);
    if (n < 0 || n > kRoleListMax)
        __builtin_trap();
    for (int i = 0; i < n; ++i) {
        const KRoleRow &r = rows[i];
        if (g_CutRoleText(r.szName, sizeof(r.szName), ROLE_NAME_CUT).size() > ROLE_NAME_CUT ||
            g_RoleLevelText(r.nLevel).size() > ROLE_LEVEL_CUT ||
            g_RoleSexFactionText(r.bySex, r.byFaction).size() > ROLE_SEX_FACTION_CUT)
            __builtin_trap();
        g_RoleTimeText(r.nTime);
    }
    // Whole 16-bit levels and 32-bit times, as the rows' fields can hold them.
    if (size >= 6) {
        int16_t level;
        int32_t time;
        std::memcpy(&level, data, sizeof(level));
        std::memcpy(&time, data + 2, sizeof(time));
        if (g_RoleLevelText(level).size() > ROLE_LEVEL_CUT || g_RoleTimeText(time).size() != 19)
            __builtin_trap();
    }
    char chosen[kRoleNameSize];
    std::memset(chosen, 'A', sizeof(chosen));
    if (size > 0)
        chosen[data[0] % kRoleNameSize] = 0;
    KSelectRoleNotice notice;
    if (KuiSelPlayer::ReadLoginNotice(data, size, chosen, notice) &&
        (size < kSelectRoleResultMin || !std::memchr(notice.szRoleName, 0, sizeof(notice.szRoleName))))
        __builtin_trap();
    return 0;
}
