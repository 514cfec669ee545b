#pragma once

#include <cstddef>
#include <cstdint>

// The account-server conversation and the first game-server message: builders, bounded readers
// and the records the login scenes and the reconnect share. Multi-byte numbers little-endian.

enum {
    C2S_ACC_LOGIN = 0x20,
    S2C_ACC_LOGIN_RESULT = 0x20,
    C2S_ACC_CREATE_ROLE = 0x21,
    S2C_ACC_ROLE_LIST = 0x21,
    S2C_ACC_CREATE_ROLE_RESULT = 0x22,
    C2S_ACC_SELECT_ROLE = 0x23,
    S2C_ACC_SELECT_ROLE_RESULT = 0x23,
    C2S_GAME_LOGIN = 0x42,
};

// The login conversation's steps, shared by the login scenes and the reconnect.
enum {
    LOGIN_STEP_READY = 1,
    LOGIN_STEP_ACCOUNT_SENT = 2,
    LOGIN_STEP_WAIT_ROLE_LIST = 3,
    LOGIN_STEP_ROLE_LIST_READY = 4,
    LOGIN_STEP_CREATE_SENT = 5,
    LOGIN_STEP_WAIT_GAME_LOGIN = 7,
    LOGIN_STEP_ENTERED = 8,
};

constexpr size_t kAccLoginSize = 203;
constexpr size_t kAccNameSize = 32;
constexpr size_t kAccDigestSize = 64;
constexpr size_t kRoleNameSize = 32;
constexpr size_t kRoleEntrySize = 88;
constexpr int kRoleListMax = 9;
constexpr size_t kSelectRoleSize = 37;
constexpr size_t kSelectRoleResultMin = 59;
constexpr size_t kCreateRoleResultMin = 38;
constexpr size_t kCreateRoleMax = 7 + 12;
constexpr size_t kGameLoginSize = 65;
constexpr size_t kLoginTicketSize = 16;
constexpr uint32_t kAccProtocolVersion = 5;

// Filler of the login request: a 32-bit congruential state that carries over between requests.
struct KLoginFiller {
    uint32_t m_uState = 0;
    uint8_t Next() {
        m_uState = m_uState * 244213u + 1541021u;
        return static_cast<uint8_t>(m_uState);
    }
};

// The login scene's filler, seeded with the time in seconds when the library loads; tests set
// m_uState.
KLoginFiller &g_LoginFiller();

// C2S_ACC_LOGIN. Texts are cut to 31 and 63 bytes; a null filler fills with zeros (the creation
// scene). The caller wipes the result after sending: it holds the account and the digest.
void g_BuildAccLogin(unsigned char (&aOut)[kAccLoginSize], const char *pAccount, const char *pDigest,
                     KLoginFiller *pFiller);

// S2C_ACC_LOGIN_RESULT as the handlers receive it: without its id byte (length field at 0).
// False when it is short, its length field or version byte is wrong, or either text lacks a
// zero byte; the texts then point into the message.
struct KAccLoginAnswer {
    uint32_t uResult;
    const char *pAccount; // 32-byte field, zero-terminated within it
    const char *pDigest;  // 64-byte field, zero-terminated within it
};
bool g_ReadAccLoginResult(const unsigned char *pMsg, size_t nLength, KAccLoginAnswer &out);

// One row of the role list.
struct KRoleRow {
    char szName[kRoleNameSize]; // TCVN3, zero-terminated
    uint8_t bySex;
    uint8_t bySeries;  // 0..4
    uint8_t byFaction; // 255 none
    int16_t nLevel;
    int32_t nTime; // seconds since 1970 UTC
};

// S2C_ACC_ROLE_LIST, whole message: the rows taken (only entries wholly inside the message).
int g_DecodeRoleList(const unsigned char *pMsg, size_t nLength, KRoleRow (&aRows)[kRoleListMax]);
// The reconnect's check of a role list: at least 10 bytes, the u32 at 1 in 1..length - 10.
bool g_CheckRoleList(const unsigned char *pMsg, size_t nLength);

// C2S_ACC_CREATE_ROLE: the length built, 0 when the name is not 4..12 bytes or the buffer is short.
size_t g_BuildCreateRole(unsigned char *pOut, size_t nSize, int nSex, int nSeries, const char *pName, int nNativePlace);
// S2C_ACC_CREATE_ROLE_RESULT: -1 dropped (short), 1 created, 0 refused.
int g_ReadCreateRoleResult(const unsigned char *pMsg, size_t nLength);

// C2S_ACC_SELECT_ROLE; the name is cut to 31 bytes.
void g_BuildSelectRole(unsigned char (&aOut)[kSelectRoleSize], const char *pRoleName);

// S2C_ACC_SELECT_ROLE_RESULT, copied out of the message.
struct KSelectRoleNotice {
    char szRoleName[kRoleNameSize];
    int32_t nResult; // 1 go to the game server
    uint8_t aTicket[kLoginTicketSize];
    uint8_t aAddress[4]; // checked by nobody, kept for the record
    uint16_t nPort;
};
// False when short, of another id, or the name has no zero byte within its field.
bool g_ReadSelectRoleResult(const unsigned char *pMsg, size_t nLength, KSelectRoleNotice &out);

// C2S_GAME_LOGIN.
void g_BuildGameLogin(unsigned char (&aOut)[kGameLoginSize], const uint8_t (&aTicket)[kLoginTicketSize]);

// The current login's choices, written by the login scenes and read by the reconnect. The
// account and the digest are kept with every byte inverted.
struct KClientChoices {
    int32_t nServerIndex;
    char szServerName[128];
    uint8_t AccountServerIp[4]; // first number first
    char Account[kAccNameSize];
    char Password[kAccDigestSize]; // tagZEF_PASSWORD
    char szRoleName[kRoleNameSize];
    // Port the login used; 0 when none is remembered (the account-port setting applies).
    uint16_t nAccountServerPort;
};
extern KClientChoices m_ClientChoices;

extern KRoleRow m_RoleList[kRoleListMax];
extern int16_t m_nNumRole;

// Native places a new role may start in; any other id is sent as NATIVE_PLACE_DEFAULT.
enum {
    NATIVE_PLACE_20 = 20,
    NATIVE_PLACE_DEFAULT = 53,
    NATIVE_PLACE_121 = 121,
};
inline bool g_IsNativePlaceId(int nId) {
    return nId == NATIVE_PLACE_20 || nId == NATIVE_PLACE_DEFAULT || nId == NATIVE_PLACE_121;
}
// The place selected when the native place scene opens, and the one chosen for the role being
// created. Every exit from creation, from the place scene and from the game sets both back to
// NATIVE_PLACE_DEFAULT; only the place scene's confirm sets nNativePlaceId otherwise.
extern int nPlaceId;
extern int nNativePlaceId;

// Stores a plain account / digest inverted (cut to the field, zero-padded).
void g_StoreChoiceAccount(const char *pAccount);
void g_StoreChoiceDigest(const char *pDigest);
// Plain copies of the stored texts; either buffer may be null. The creation scene's form also
// forces the last byte of each to 0.
void g_ReadChoiceAccountPassword(char *pAccount32, char *pDigest64);
void g_ReadStoredAccountPassword(char *pAccount32, char *pDigest64);

// Settings of the account connection.
constexpr const char *kSettingAccountPort = "net.account_port";
constexpr int kDefaultAccountPort = 5425;
// Refused account-server address prefixes, separated by ';'. Empty: none refused.
constexpr const char *kSettingRefusedPrefixes = "net.refused_account_prefixes";
constexpr const char *kDefaultRefusedPrefixes = "127.;192.168.";

uint16_t g_AccountPortSetting();
// True when the login scene must not connect to this address: empty, or starting with one of
// the refused prefixes.
bool g_IsAccountAddressRefused(const char *pAddress);
