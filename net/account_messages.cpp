/*
 * Packs and unpacks the fixed-layout messages that log in to an account server, list, create and
 * select roles, and then log in to a game server. Builders write at fixed byte offsets into the
 * caller's buffer; readers check pointer and length before touching a field. PutText and FieldLen
 * carry the rule for most text fields: a zero byte must end the text inside its fixed width. The
 * account and digest kept in m_ClientChoices pass through StoreInverted and ReadInverted, so code
 * that reads those fields directly sees inverted bytes.
 */
#include "net/account_messages.h"

#include <cstring>
#include <ctime>
#include <string>

#include "base/sprintf.h"
#include "net/protocol.h"
#include "platform/host/settings.h"

KClientChoices m_ClientChoices;
KRoleRow m_RoleList[kRoleListMax];
int16_t m_nNumRole = 0;
int nPlaceId = NATIVE_PLACE_DEFAULT;
int nNativePlaceId = NATIVE_PLACE_DEFAULT;

namespace {

void PutU16(unsigned char *p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void PutU32(unsigned char *p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t GetU16(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t GetU32(const unsigned char *p) {
    // Each byte is widened before its shift; as an int, a byte of 0x80 or more shifted by 24 would
    // reach the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Length of a text within its field, or nField when no zero byte ends it there.
size_t FieldLen(const void *p, size_t nField) {
    const void *z = std::memchr(p, 0, nField);
    return z ? static_cast<size_t>(static_cast<const char *>(z) - static_cast<const char *>(p)) : nField;
}

// Copies at most nField - 1 bytes of the text and zero-pads the rest of the field.
void PutText(unsigned char *pField, size_t nField, const char *pText) {
    std::memset(pField, 0, nField);
    if (!pText)
        return;
    // The search stops one byte short of the field, so the last byte stays 0 from the memset: a
    // 40-byte name in a 32-byte field keeps 31.
    size_t n = FieldLen(pText, nField - 1);
    std::memcpy(pField, pText, n);
}

void StoreInverted(char *pField, size_t nField, const char *pText) {
    PutText(reinterpret_cast<unsigned char *>(pField), nField, pText);
    // The padding is inverted too, so a stored zero becomes 0xFF and reads back as 0.
    for (size_t i = 0; i < nField; ++i)
        pField[i] = static_cast<char>(~static_cast<unsigned char>(pField[i]));
}

void ReadInverted(char *pOut, const char *pField, size_t nField) {
    if (!pOut)
        return;
    // Writes the whole field, so pOut needs room for nField bytes however short the text is.
    for (size_t i = 0; i < nField; ++i)
        pOut[i] = static_cast<char>(~static_cast<unsigned char>(pField[i]));
}

} // namespace

namespace {
// Seeded when the library loads.
KLoginFiller s_LoginFiller{static_cast<uint32_t>(std::time(nullptr))};
} // namespace

KLoginFiller &g_LoginFiller() {
    return s_LoginFiller;
}

void g_BuildAccLogin(unsigned char (&aOut)[kAccLoginSize], const char *pAccount, const char *pDigest,
                     KLoginFiller *pFiller) {
    // Fills the whole buffer first; the fields below then overwrite their parts and the gaps
    // between them keep the filler. Each request advances the filler by 203 steps.
    for (size_t i = 0; i < kAccLoginSize; ++i)
        aOut[i] = pFiller ? pFiller->Next() : 0;
    aOut[0] = C2S_ACC_LOGIN;
    // The length leaves out the id byte: 202 for the 203 bytes. The reader of the answer counts
    // the same way.
    PutU16(aOut + 1, kAccLoginSize - 1);
    // Puts the version into the third byte of this number, so aOut[5] is 5 and its neighbours are
    // 0.
    PutU32(aOut + 3, kAccProtocolVersion << 16);
    PutText(aOut + 7, kAccNameSize, pAccount);
    PutText(aOut + 39, kAccDigestSize, pDigest);
    PutU32(aOut + 107, 338);
    PutU32(aOut + 111, 2024);
    PutU32(aOut + 115, 0);
    aOut[119] = 0;
    const uint8_t *d = proto::kDeviceId;
    char szId[16];
    t_sprintf(szId, "%02X%02X-%02X%02X-%02X%02X", d[0], d[1], d[2], d[3], d[4], d[5]);
    // Twelve hex digits and two dashes make 14 characters; the 15th byte copied is the closing
    // zero.
    std::memcpy(aOut + 151, szId, 15);
    aOut[191] = aOut[192] = aOut[193] = 0;
}

bool g_ReadAccLoginResult(const unsigned char *pMsg, size_t nLength, KAccLoginAnswer &out) {
    // Offsets of the whole answer, minus its id byte.
    if (!pMsg || nLength < kAccLoginSize - 1)
        return false;
    const uint32_t uLen = GetU16(pMsg);
    if (uLen < kAccLoginSize - 1 || uLen > nLength)
        return false;
    const uint32_t uParam = GetU32(pMsg + 2);
    if (((uParam >> 16) & 0xFF) != kAccProtocolVersion)
        return false;
    const char *pAccount = reinterpret_cast<const char *>(pMsg + 6);
    const char *pDigest = reinterpret_cast<const char *>(pMsg + 38);
    // A FieldLen equal to the width means no zero byte, and the pointers handed out could then not
    // be used as C strings.
    if (FieldLen(pAccount, kAccNameSize) == kAccNameSize || FieldLen(pDigest, kAccDigestSize) == kAccDigestSize)
        return false;
    // Removes the version byte from the result: 0x00050001 becomes 1.
    out.uResult = uParam & ~0x00FF0000u;
    out.pAccount = pAccount;
    out.pDigest = pDigest;
    return true;
}

int g_DecodeRoleList(const unsigned char *pMsg, size_t nLength, KRoleRow (&aRows)[kRoleListMax]) {
    // Rows past the returned count are left zeroed, also when the message is refused.
    std::memset(aRows, 0, sizeof(aRows));
    if (!pMsg || nLength < 11)
        return 0;
    int nCount = pMsg[10] > kRoleListMax ? kRoleListMax : pMsg[10];
    int nTaken = 0;
    // The sender's count is only an upper limit. With a count of 2 and 139 bytes, the first entry
    // ends at 99, the second would need 187, and one row is taken.
    for (size_t at = 11; nTaken < nCount && at + kRoleEntrySize <= nLength; at += kRoleEntrySize) {
        const unsigned char *e = pMsg + at;
        if (e[0] == 0)
            break;
        KRoleRow &r = aRows[nTaken++];
        PutText(reinterpret_cast<unsigned char *>(r.szName), kRoleNameSize, reinterpret_cast<const char *>(e));
        r.bySex = e[32];
        r.nLevel = e[33];
        r.byFaction = e[34];
        const int nSeries = static_cast<int16_t>(GetU16(e + 36));
        // The message numbers the series 1 to 5 and the row 0 to 4, so 3 becomes 2; a value
        // outside the range becomes 0.
        r.bySeries = static_cast<uint8_t>(nSeries >= 1 && nSeries <= 5 ? nSeries - 1 : 0);
        r.nTime = static_cast<int32_t>(GetU32(e + 84));
    }
    return nTaken;
}

bool g_CheckRoleList(const unsigned char *pMsg, size_t nLength) {
    if (!pMsg || nLength < 10)
        return false;
    const uint32_t u = GetU32(pMsg + 1);
    // The length test above keeps nLength - 10 from wrapping.
    return u != 0 && u <= nLength - 10;
}

size_t g_BuildCreateRole(unsigned char *pOut, size_t nSize, int nSex, int nSeries, const char *pName,
                         int nNativePlace) {
    if (!pOut || !pName)
        return 0;
    // Looks at no more than 13 bytes; a result of 13 means the name is too long. The other 7 bytes
    // are id, sex, series (2), closing zero and place (2).
    const size_t n = FieldLen(pName, 13);
    if (n < 4 || n > 12 || nSize < 7 + n)
        return 0;
    if (nNativePlace != 53 && nNativePlace != 20 && nNativePlace != 121)
        nNativePlace = 53;
    pOut[0] = C2S_ACC_CREATE_ROLE;
    pOut[1] = static_cast<unsigned char>(nSex);
    PutU16(pOut + 2, static_cast<uint32_t>(nSeries));
    std::memcpy(pOut + 4, pName, n);
    pOut[4 + n] = 0;
    PutU16(pOut + 5 + n, static_cast<uint32_t>(nNativePlace));
    return 7 + n;
}

int g_ReadCreateRoleResult(const unsigned char *pMsg, size_t nLength) {
    if (!pMsg || nLength < kCreateRoleResultMin)
        return -1;
    return pMsg[37] != 0 ? 1 : 0;
}

void g_BuildSelectRole(unsigned char (&aOut)[kSelectRoleSize], const char *pRoleName) {
    std::memset(aOut, 0, sizeof(aOut));
    aOut[0] = C2S_ACC_SELECT_ROLE;
    PutText(aOut + 5, kRoleNameSize, pRoleName);
}

bool g_ReadSelectRoleResult(const unsigned char *pMsg, size_t nLength, KSelectRoleNotice &out) {
    // The fields end at 57 + 2 = 59, which is kSelectRoleResultMin, so this one length test covers
    // the reads below.
    if (!pMsg || nLength < kSelectRoleResultMin || pMsg[0] != S2C_ACC_SELECT_ROLE_RESULT)
        return false;
    if (FieldLen(pMsg + 1, kRoleNameSize) == kRoleNameSize)
        return false;
    std::memcpy(out.szRoleName, pMsg + 1, kRoleNameSize);
    out.nResult = static_cast<int32_t>(GetU32(pMsg + 33));
    std::memcpy(out.aTicket, pMsg + 37, kLoginTicketSize);
    std::memcpy(out.aAddress, pMsg + 53, 4);
    out.nPort = static_cast<uint16_t>(GetU16(pMsg + 57));
    return true;
}

void g_BuildGameLogin(unsigned char (&aOut)[kGameLoginSize], const uint8_t (&aTicket)[kLoginTicketSize]) {
    std::memset(aOut, 0, sizeof(aOut));
    aOut[0] = C2S_GAME_LOGIN;
    std::memcpy(aOut + 1, aTicket, kLoginTicketSize);
}

void g_StoreChoiceAccount(const char *pAccount) {
    StoreInverted(m_ClientChoices.Account, kAccNameSize, pAccount);
}

void g_StoreChoiceDigest(const char *pDigest) {
    StoreInverted(m_ClientChoices.Password, kAccDigestSize, pDigest);
}

void g_ReadChoiceAccountPassword(char *pAccount32, char *pDigest64) {
    ReadInverted(pAccount32, m_ClientChoices.Account, kAccNameSize);
    ReadInverted(pDigest64, m_ClientChoices.Password, kAccDigestSize);
}

void g_ReadStoredAccountPassword(char *pAccount32, char *pDigest64) {
    g_ReadChoiceAccountPassword(pAccount32, pDigest64);
    // Before anything is stored, the zeroed field reads back as all 0xFF with no end; forcing the
    // last byte keeps the buffer a terminated string.
    if (pAccount32)
        pAccount32[kAccNameSize - 1] = 0;
    if (pDigest64)
        pDigest64[kAccDigestSize - 1] = 0;
}

uint16_t g_AccountPortSetting() {
    int64_t n = host::settingInt(kSettingAccountPort, kDefaultAccountPort);
    // 0, a negative number or 70000 gives the default port instead of a truncated one.
    return static_cast<uint16_t>(n > 0 && n <= 65535 ? n : kDefaultAccountPort);
}

bool g_IsAccountAddressRefused(const char *pAddress) {
    if (!pAddress || !pAddress[0])
        return true;
    const std::string list = host::setting(kSettingRefusedPrefixes, kDefaultRefusedPrefixes);
    size_t at = 0;
    while (at <= list.size()) {
        size_t end = list.find(';', at);
        if (end == std::string::npos)
            end = list.size();
        const size_t n = end - at;
        if (n > 0 && std::strncmp(pAddress, list.data() + at, n) == 0)
            return true;
        at = end + 1;
    }
    return false;
}
