// Any bytes through the account-message readers and the reconnect's login-answer and role-list
// handlers: everything they keep stays inside its field and the input is never over-read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/account_messages.h"
#include "net/auto_reconnect.h"

namespace {

[[noreturn]] void Fail(const char *why) {
    std::fprintf(stderr, "account messages: %s\n", why);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *pData, size_t nSize) {
    // An exact-size copy, so that the sanitizer sees any read past the end.
    std::vector<unsigned char> in(pData, pData + nSize);
    const unsigned char *p = in.empty() ? nullptr : in.data();

    KAccLoginAnswer answer;
    if (g_ReadAccLoginResult(p, nSize, answer) &&
        (std::strlen(answer.pAccount) >= kAccNameSize || std::strlen(answer.pDigest) >= kAccDigestSize))
        Fail("login answer texts not ended in their fields");
    KRoleRow rows[kRoleListMax];
    const int n = g_DecodeRoleList(p, nSize, rows);
    if (n < 0 || n > kRoleListMax || (n > 0 && 11 + static_cast<size_t>(n) * kRoleEntrySize > nSize))
        Fail("role rows outside the message");
    for (int i = 0; i < n; ++i)
        if (!std::memchr(rows[i].szName, 0, sizeof(rows[i].szName)) || rows[i].bySeries > 4)
            Fail("role row not bounded");
    g_CheckRoleList(p, nSize);
    g_ReadCreateRoleResult(p, nSize);
    KSelectRoleNotice notice;
    if (g_ReadSelectRoleResult(p, nSize, notice) && !std::memchr(notice.szRoleName, 0, sizeof(notice.szRoleName)))
        Fail("notice name not ended");

    // The reconnect's handlers that need no connection.
    std::memset(&m_ClientChoices, 0, sizeof(m_ClientChoices));
    g_StoreChoiceAccount("admin");
    g_StoreChoiceDigest("0123456789ABCDEF0123456789ABCDEF");
    std::strcpy(m_ClientChoices.szRoleName, "Kiem");
    CAutoReconnect r;
    for (int step : {LOGIN_STEP_ACCOUNT_SENT, LOGIN_STEP_WAIT_ROLE_LIST}) {
        r.m_nReconnectState = CAutoReconnect::RECONNECT_LOGIN_SENT;
        r.m_nReconnectStep = step;
        r.ProcessAutoReconnectMsg(p, nSize);
    }
    return 0;
}
