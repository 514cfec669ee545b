/*
 * Pins the byte layout of the account messages and the limits of their readers. Build functions
 * are compared with literal hex bytes, while read functions get messages from the testsupport
 * writers or from the role helpers here, and then damaged copies. Texts travel in fixed fields
 * that end in a zero, so cut names and missing terminators are tried too. The tests of client
 * choices and host settings work on process-wide state and clear it when done.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/account_messages.h"
#include "platform/host/settings.h"
#include "support/account_msg_writer.h"
#include "support/net_messages.h"

using testsupport::Bytes;
using testsupport::HexBytes;

namespace {

const char *kDigest = "0123456789ABCDEF0123456789ABCDEF";

// Both ends are inclusive, hence the + 1: Slice(m, 0, 6) yields the seven bytes 0 to 6. The
// indexes in the tests can therefore be read as the first and last offset of a field.
Bytes Slice(const unsigned char *p, size_t from, size_t to) {
    return Bytes(p + from, p + to + 1);
}

// Builds one 88-byte role entry: name in bytes 0 to 31, sex at 32, level at 33, faction at 34,
// series as a little-endian 16-bit value at 36 and time in 84 to 87. A name of 32 characters fills
// its field and leaves no zero after it, which RoleListDecoding uses to test the cut to 31.
Bytes RoleEntry(const std::string &name, int16_t series, uint8_t level = 1, uint8_t faction = 255) {
    Bytes e(88, 0);
    std::memcpy(e.data(), name.data(), name.size() < 32 ? name.size() : 32);
    e[32] = 1;
    e[33] = level;
    e[34] = faction;
    e[36] = static_cast<uint8_t>(series);
    e[37] = static_cast<uint8_t>(static_cast<uint16_t>(series) >> 8);
    e[84] = 0x10;
    e[87] = 0x60;
    return e;
}

Bytes RoleListMessage(uint8_t count, const std::vector<Bytes> &entries, size_t total = 0) {
    Bytes m(11, 0);
    m[0] = 0x21;
    m[10] = count;
    for (const Bytes &e : entries)
        m.insert(m.end(), e.begin(), e.end());
    if (total)
        m.resize(total, 0x41);
    return m;
}

} // namespace

TEST(AccountMessages, LoginRequestLayoutAndFiller) {
    KLoginFiller filler;
    unsigned char m[kAccLoginSize];
    g_BuildAccLogin(m, "admin", kDigest, &filler);
    // Bytes 1 and 2 hold 0xCA = 202, the number of bytes after the id; the last offset checked
    // below is 202 as well.
    EXPECT_EQ(Slice(m, 0, 6), HexBytes("20CA0000000500"));
    EXPECT_EQ(Slice(m, 7, 12), HexBytes("61646D696E00"));
    for (size_t i = 13; i <= 38; ++i)
        EXPECT_EQ(m[i], 0) << i;
    EXPECT_EQ(std::string(reinterpret_cast<char *>(m + 39), 32), kDigest);
    for (size_t i = 71; i <= 102; ++i)
        EXPECT_EQ(m[i], 0) << i;
    EXPECT_EQ(Slice(m, 103, 106), HexBytes("F8F516AB"));
    EXPECT_EQ(Slice(m, 107, 119), HexBytes("52010000E807000000000000"
                                           "00"));
    EXPECT_EQ(Slice(m, 120, 123), HexBytes("65469BF4"));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(m + 151)), "4B31-9C05-E27A");
    EXPECT_EQ(m[165], 0);
    EXPECT_EQ(Slice(m, 191, 193), HexBytes("000000"));
    EXPECT_EQ(Slice(m, 194, 202), HexBytes("530C198AAF1895364B"));
    EXPECT_EQ(filler.m_uState, 0x18BC644Bu);

    // The same filler object carries its state from one build to the next, so an identical request
    // gets different bytes at 103.
    g_BuildAccLogin(m, "admin", kDigest, &filler);
    EXPECT_EQ(Slice(m, 103, 106), HexBytes("E3DC29DA"));
}

TEST(AccountMessages, LoginRequestEdges) {
    unsigned char m[kAccLoginSize];
    const std::string longName(32, 'x');
    g_BuildAccLogin(m, longName.c_str(), kDigest, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(m + 7)), std::string(31, 'x'));
    EXPECT_EQ(m[38], 0);

    unsigned char a[kAccLoginSize], b[kAccLoginSize];
    g_BuildAccLogin(a, "admin", kDigest, nullptr);
    g_BuildAccLogin(b, "admin", kDigest, nullptr);
    // Neither array is initialised, so equality over the full size also needs the builder to write
    // the same value at each offset. With a null filler byte 103 stays 0.
    EXPECT_EQ(0, std::memcmp(a, b, sizeof(a)));
    EXPECT_EQ(a[103], 0);
}

TEST(AccountMessages, LoginAnswerChecks) {
    const Bytes good = testsupport::WriteAccLoginResult(3, 5, "admin", kDigest);
    KAccLoginAnswer out;
    ASSERT_TRUE(g_ReadAccLoginResult(good.data() + 1, good.size() - 1, out));
    EXPECT_EQ(out.uResult, 3u);
    EXPECT_STREQ(out.pAccount, "admin");
    EXPECT_STREQ(out.pDigest, kDigest);

    struct Case {
        const char *what;
        Bytes msg;
    };
    Bytes badVersion = testsupport::WriteAccLoginResult(1, 4, "admin", kDigest);
    Bytes lowLength = good;
    // The good answer has 203 bytes, 202 after the id. A length field of 201 is too small for the
    // layout, and 203 claims one byte more than is there.
    lowLength[1] = 201;
    Bytes highLength = good;
    highLength[1] = 203;
    Bytes shortMsg(good.begin(), good.end() - 1);
    Bytes noZeroAccount = good;
    std::memset(noZeroAccount.data() + 7, 'a', 32);
    Bytes noZeroDigest = good;
    std::memset(noZeroDigest.data() + 39, 'b', 64);
    const Case cases[] = {{"version 4", badVersion}, {"length 201", lowLength},  {"length past end", highLength},
                          {"202 bytes", shortMsg},   {"account", noZeroAccount}, {"digest", noZeroDigest}};
    for (const Case &c : cases)
        EXPECT_FALSE(g_ReadAccLoginResult(c.msg.data() + 1, c.msg.size() - 1, out)) << c.what;
    Bytes longer = good;
    longer.resize(260, 0x55);
    longer[1] = 0x00;
    longer[2] = 0x01; // 256, within the 259 bytes after the id
    EXPECT_TRUE(g_ReadAccLoginResult(longer.data() + 1, longer.size() - 1, out));
}

TEST(AccountMessages, RoleListDecoding) {
    KRoleRow rows[kRoleListMax];
    std::vector<Bytes> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back(RoleEntry("R" + std::to_string(i), 1));
    Bytes m = RoleListMessage(12, twelve);
    EXPECT_EQ(g_DecodeRoleList(m.data(), m.size(), rows), 9);
    EXPECT_STREQ(rows[8].szName, "R8");

    // The second entry ends the decoding: one row is returned though the count says three, and C
    // is not reached.
    m = RoleListMessage(3, {RoleEntry("A", 1), RoleEntry("", 1), RoleEntry("C", 1)});
    EXPECT_EQ(g_DecodeRoleList(m.data(), m.size(), rows), 1);
    m = RoleListMessage(0, {RoleEntry("A", 1)});
    EXPECT_EQ(g_DecodeRoleList(m.data(), m.size(), rows), 0);

    m = RoleListMessage(4, {RoleEntry("S0", 0), RoleEntry("S6", 6), RoleEntry("S1", 1, 77, 3), RoleEntry("S5", 5)});
    ASSERT_EQ(g_DecodeRoleList(m.data(), m.size(), rows), 4);
    // The row holds the series less one: 1 gives 0 and 5 gives 4. The values 0 and 6 lie outside
    // and fall back to 0.
    const int series[] = {0, 0, 0, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows[i].bySeries, series[i]) << i;
    EXPECT_EQ(rows[2].nLevel, 77);
    EXPECT_EQ(rows[2].byFaction, 3);
    EXPECT_EQ(rows[2].bySex, 1);
    EXPECT_EQ(rows[2].nTime, 0x60000010);

    // Only entries wholly inside the message; over-long names are cut and terminated.
    std::vector<Bytes> nine(9, RoleEntry(std::string(32, 'N'), 2));
    m = RoleListMessage(9, nine);
    // Of nine entries two fit: 11 + 2 * 88 = 187 is within 200, while a third would need 275.
    m.resize(200);
    EXPECT_EQ(g_DecodeRoleList(m.data(), m.size(), rows), 2);
    EXPECT_EQ(std::string(rows[0].szName), std::string(31, 'N'));
}

TEST(AccountMessages, ReconnectRoleListCheck) {
    Bytes m = testsupport::WriteRoleList({"Kiem"}, 1);
    EXPECT_TRUE(g_CheckRoleList(m.data(), m.size()));
    Bytes zero = m;
    zero[1] = zero[2] = zero[3] = zero[4] = 0;
    EXPECT_FALSE(g_CheckRoleList(zero.data(), zero.size()));
    Bytes tooBig = m;
    tooBig[1] = static_cast<uint8_t>(m.size() - 9);
    EXPECT_FALSE(g_CheckRoleList(tooBig.data(), tooBig.size()));
    EXPECT_FALSE(g_CheckRoleList(m.data(), 9));
}

TEST(AccountMessages, CreateSelectAndGameLogin) {
    unsigned char out[32];
    struct Case {
        const char *name;
        // A built message is the name length plus 7 bytes: 4 characters give 11, 12 give 19. Names
        // of 3 and 13 characters lie just outside the range and return 0.
        size_t expected;
    } cases[] = {{"abcd", 11}, {"abcdefghijkl", 19}, {"abc", 0}, {"abcdefghijklm", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(g_BuildCreateRole(out, sizeof(out), 1, 3, c.name, 20), c.expected) << c.name;
    // The last argument 99 goes out as 0x35 = 53 in the final two bytes. The call after this one
    // needs 11 bytes as well and gets 0 for a buffer of 10.
    ASSERT_EQ(g_BuildCreateRole(out, sizeof(out), 1, 3, "abcd", 99), 11u);
    EXPECT_EQ(Bytes(out, out + 11), HexBytes("210103006162636400"
                                             "3500"));
    EXPECT_EQ(g_BuildCreateRole(out, 10, 1, 3, "abcd", 53), 0u);

    Bytes created(38, 0);
    created[37] = 1;
    EXPECT_EQ(g_ReadCreateRoleResult(created.data(), created.size()), 1);
    created[37] = 0;
    EXPECT_EQ(g_ReadCreateRoleResult(created.data(), created.size()), 0);
    EXPECT_EQ(g_ReadCreateRoleResult(created.data(), 37), -1);

    unsigned char choice[kSelectRoleSize];
    g_BuildSelectRole(choice, "Kiem");
    Bytes expect = HexBytes("23000000004B69656D00");
    expect.resize(37, 0);
    EXPECT_EQ(Bytes(choice, choice + 37), expect);
    g_BuildSelectRole(choice, std::string(40, 'z').c_str());
    EXPECT_EQ(std::string(reinterpret_cast<char *>(choice + 5)), std::string(31, 'z'));

    uint8_t ticket[16];
    for (int i = 0; i < 16; ++i)
        ticket[i] = static_cast<uint8_t>(i);
    unsigned char login[kGameLoginSize];
    g_BuildGameLogin(login, ticket);
    Bytes expectLogin = HexBytes("42000102030405060708090A0B0C0D0E0F");
    expectLogin.resize(65, 0);
    EXPECT_EQ(Bytes(login, login + 65), expectLogin);
}

TEST(AccountMessages, SelectRoleNotice) {
    uint8_t ticket[16] = {1, 2, 3};
    Bytes m = testsupport::WriteSelectRoleResult("Kiem", 1, ticket, 6001);
    KSelectRoleNotice n;
    ASSERT_TRUE(g_ReadSelectRoleResult(m.data(), m.size(), n));
    EXPECT_STREQ(n.szRoleName, "Kiem");
    EXPECT_EQ(n.nResult, 1);
    EXPECT_EQ(n.nPort, 6001);
    EXPECT_EQ(n.aTicket[2], 3);
    EXPECT_FALSE(g_ReadSelectRoleResult(m.data(), 58, n));
    Bytes noZero = m;
    std::memset(noZero.data() + 1, 'k', 32);
    EXPECT_FALSE(g_ReadSelectRoleResult(noZero.data(), noZero.size(), n));
    Bytes otherId = m;
    otherId[0] = 0x22;
    EXPECT_FALSE(g_ReadSelectRoleResult(otherId.data(), otherId.size(), n));
}

TEST(AccountMessages, ClientChoicesInvertTheSecrets) {
    g_StoreChoiceAccount("a");
    g_StoreChoiceDigest(kDigest);
    // Stored bytes are the complement of the text: 'a' is 0x61 and becomes 0x9E, the terminating
    // zero 0xFF. The casts are needed where char is signed, since 0x9E would compare as a negative
    // number.
    EXPECT_EQ(static_cast<uint8_t>(m_ClientChoices.Account[0]), 0x9E);
    EXPECT_EQ(static_cast<uint8_t>(m_ClientChoices.Account[1]), 0xFF);
    EXPECT_EQ(nullptr, std::memchr(m_ClientChoices.Password, '0', sizeof(m_ClientChoices.Password)));
    char account[32], digest[64];
    g_ReadChoiceAccountPassword(account, digest);
    EXPECT_EQ(static_cast<uint8_t>(account[0]), 0x61);
    EXPECT_STREQ(account, "a");
    EXPECT_STREQ(digest, kDigest);
    g_ReadChoiceAccountPassword(nullptr, digest);
    g_ReadChoiceAccountPassword(account, nullptr);

    // The creation scene's reader ends both texts inside their fields.
    std::memset(m_ClientChoices.Account, 0, sizeof(m_ClientChoices.Account));
    std::memset(m_ClientChoices.Password, 0, sizeof(m_ClientChoices.Password));
    g_ReadStoredAccountPassword(account, digest);
    // A stored zero reads back as 0xFF, so cleared fields hold no terminator. The reader has to
    // write the zero itself in the last byte, 31 for the account and 63 for the digest.
    EXPECT_EQ(account[30], static_cast<char>(0xFF));
    EXPECT_EQ(account[31], 0);
    EXPECT_EQ(digest[63], 0);
    std::memset(&m_ClientChoices, 0, sizeof(m_ClientChoices));
}

TEST(AccountMessages, RefusedAccountAddresses) {
    host::resetSettings();
    struct Case {
        const char *address;
        bool refused;
    } cases[] = {
        {"", true},         {"127.0.0.1", true}, {"192.168.1.10", true}, {"192.169.0.1", false}, {"1270.0.0.1", false},
        {"10.0.0.5", false}};
    for (const Case &c : cases)
        EXPECT_EQ(g_IsAccountAddressRefused(c.address), c.refused) << c.address;
    EXPECT_TRUE(g_IsAccountAddressRefused(nullptr));
    host::setSetting(kSettingRefusedPrefixes, "");
    EXPECT_FALSE(g_IsAccountAddressRefused("127.0.0.1"));
    EXPECT_TRUE(g_IsAccountAddressRefused(""));
    host::setSetting(kSettingRefusedPrefixes, "10.;;172.16.");
    EXPECT_TRUE(g_IsAccountAddressRefused("172.16.0.1"));
    EXPECT_FALSE(g_IsAccountAddressRefused("127.0.0.1"));
    host::resetSettings();
}

TEST(AccountMessages, AccountPortSetting) {
    host::resetSettings();
    EXPECT_EQ(g_AccountPortSetting(), 5425);
    host::setSetting(kSettingAccountPort, "6123");
    EXPECT_EQ(g_AccountPortSetting(), 6123);
    // 70000 does not fit a 16-bit port, so the default 5425 is used instead of a truncated 4464.
    host::setSetting(kSettingAccountPort, "70000");
    EXPECT_EQ(g_AccountPortSetting(), 5425);
    host::resetSettings();
}
