/*
 * Drives the core shell the way the interface panels do, with an operation number and two raw
 * parameters, and checks the return value together with what the call leaves behind. The shell,
 * the player, the pools of NPCs and items and the text item list are globals; the fixture sets up
 * the pools and hooks in a fake network, a call recorder and a message callback. Results are read
 * from the packets and notifications of the fake network, the recorded client commands and the
 * collected system messages. Many cases return the same value whether or not something was sent,
 * so the tests look at both.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/file_path.h"
#include "core/npc/npc_set.h"
#include "core/player/item.h"
#include "core/player/item_list.h"
#include "core/player/item_set.h"
#include "core/player/player.h"
#include "core/player/player_tong.h"
#include "core/player/text_item.h"
#include "core/world/auto_play.h"
#include "core/world/client_callback.h"
#include "core/world/core_init.h"
#include "core/world/core_option.h"
#include "core/world/core_shell.h"
#include "core/world/sound.h"
#include "core/world/ui_records.h"
#include "platform/engine/audio_silent.h"
#include "support/core_fakes.h"
#include "support/core_pools.h"
#include "support/data_root.h"
#include "support/files.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Calls = std::vector<std::string>;

// The pool index of the player's own NPC. It differs from the other indexes used below, so mixing
// up the player with a target shows.
const int kMe = 10;

// Collects the system messages raised through the registered callback.
class SystemMessages final : public IClientCallback {
public:
    void CoreDataChanged(unsigned int uDataId, uintptr_t uParam, intptr_t) override {
        // The meaning of uParam depends on the id, so it may be read as a system message for this
        // id alone.
        if (uDataId != CORE_NOTIFY_SYSTEM_MESSAGE)
            return;
        auto *m = reinterpret_cast<KSystemMessage *>(uParam);
        // The text is stored as UTF-8, which lets the tests compare it with plain literals.
        // Copying also means the message need not outlive the call.
        texts.push_back(tcvn2utf8(m->szMessage, 1));
        flags.push_back({m->eType, m->byConfirmType, m->byPriority, m->byParamSize});
    }
    std::vector<std::string> texts;
    std::vector<Bytes> flags;
};

// Reads two digits at a time. %n stores how many characters were used, blanks included, and is not
// counted in the result of sscanf, hence the comparison with 1. The end of the text or anything
// that is not hexadecimal stops the loop.
Bytes Hex(const char *p) {
    Bytes out;
    unsigned v;
    int n;
    while (std::sscanf(p, " %2x%n", &v, &n) == 1) {
        out.push_back(static_cast<unsigned char>(v));
        p += n;
    }
    return out;
}

// Reads a zero-terminated TCVN3 text from a packet and gives it back as UTF-8. It stops at the end
// of the packet if there is no zero byte.
std::string At(const Bytes &b, size_t off) {
    std::string s;
    for (size_t i = off; i < b.size() && b[i]; ++i)
        s += static_cast<char>(b[i]);
    return tcvn2utf8(s, 1);
}

int I32At(const Bytes &b, size_t off) {
    int v;
    // Copied because off need not be aligned for an int. The caller has to make sure that four
    // bytes are there.
    std::memcpy(&v, b.data() + off, 4);
    return v;
}

class Operations : public ::testing::Test {
protected:
    // The network fake receives a pointer to the recorder, which is declared before it and so is
    // already built. The shell is a global and keeps the address of m_Msgs until the destructor
    // takes it back.
    Operations() : m_Net(&m_Rec) {
        Player[CLIENT_PLAYER_INDEX].m_nIndex = kMe;
        std::strcpy(Npc[kMe].m_Name, "Me");
        m_Shell.SetCallDataChangedNofify(&m_Msgs);
    }
    ~Operations() override {
        g_cTextItem.Clear();
        m_Shell.SetCallDataChangedNofify(nullptr);
    }

    Calls Named(const std::string &name) const { return m_Rec.Named(name); }

    // Pool item n as a 1x1 item of the given kind with a fresh id.
    static void MakeItem(int n, int nGenre, int nDetail, int nParticular) {
        KItem &it = Item[n];
        // The id is 9000 plus the pool index, so a test can work out from a packet which item was
        // meant: id 9007 is item 7.
        it.SetID(static_cast<uint32_t>(9000 + n));
        it.m_wGenre = static_cast<uint16_t>(nGenre);
        it.m_nDetailType = nDetail;
        it.m_nParticularType = nParticular;
        it.m_btLevel = 1;
        it.m_btWidth = it.m_btHeight = 1;
        it.m_btShortKey = 1;
        it.m_wStyle = 0;
        // Marks the item as not worn; the pool entry may still hold the slot of an earlier use.
        it.m_nEquippedSlot = -1;
    }
    static KItemList &List() { return Player[CLIENT_PLAYER_INDEX].m_ItemList; }

    coretest::Pools m_Pools;
    testsupport::StandInRecorder m_Rec;
    testsupport::FakeNetClient m_Net;
    SystemMessages m_Msgs;
    KCoreShell &m_Shell = g_CoreShell;
};

// The guild action record: five values then a title.
struct TongAction {
    // The shell gets this as a bare address, so the order and size of the fields must match what
    // it reads. nSub picks the action and the meaning of the other values depends on it.
    int nSub, v1, v2, v3, v4;
    char Title[32];
};

// The guild member record: name at 0, custom title at 52.
struct TongMember {
    // The padding up to 52 bytes places the title where the shell looks for it.
    char Name[52];
    char Title[32];
};

TEST(UiRecords, LayoutsThePanelsShare) {
    // The panels and the core pass these records by address, so a field that moves would be read
    // wrongly with no compile error.
    EXPECT_EQ(offsetof(KUiPlayerTeamInfo, nFaction), 32u);
    EXPECT_EQ(offsetof(KUiPlayerTeamInfo, nValue1), 40u);
    EXPECT_EQ(offsetof(KUiVitals, byFlags), 24u);
    EXPECT_EQ(offsetof(KUiItemBuySelInfo, nBasePrice), 80u);
    EXPECT_EQ(offsetof(KUiNpcSummary, nFaction), 192u);
    EXPECT_EQ(offsetof(KUiPlayerTeam, bPKFollow), 4u);
}

TEST_F(Operations, GuildTextIsSentOnlyForLengthsUpTo299) {
    std::string text(300, 'a');
    EXPECT_EQ(m_Shell.TongOperation(CORE_TONG_SEND_TEXT, reinterpret_cast<uintptr_t>(text.data()), 299), 0);
    ASSERT_EQ(m_Net.packets.size(), 1u);
    Bytes &b = m_Net.packets[0];
    ASSERT_EQ(b.size(), 309u);
    // The header takes 10 bytes. 34 01 is 308, the packet size without its first byte, and 2B 01
    // is the text length 299, both low byte first.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 10), Hex("F0 34 01 12 00 00 00 00 2B 01"));
    EXPECT_EQ(std::string(b.begin() + 10, b.end()), text.substr(0, 299));

    m_Net.packets.clear();
    // A length of 0, one above the limit, a negative one and a null address must each be dropped
    // without a packet.
    m_Shell.TongOperation(CORE_TONG_SEND_TEXT, reinterpret_cast<uintptr_t>(text.data()), 0);
    m_Shell.TongOperation(CORE_TONG_SEND_TEXT, reinterpret_cast<uintptr_t>(text.data()), 300);
    m_Shell.TongOperation(CORE_TONG_SEND_TEXT, reinterpret_cast<uintptr_t>(text.data()), -1);
    m_Shell.TongOperation(CORE_TONG_SEND_TEXT, 0, 10);
    EXPECT_TRUE(m_Net.packets.empty());
}

TEST_F(Operations, GuildAppointUsesDefaultOrCustomTitles) {
    TongAction act{CORE_TONG_ACTION_APPOINT, 0, 22, 3, 44, {}};
    // An empty custom title makes the message carry the default names for the old and the new
    // title. A custom one, "Ba", fills both places.
    struct {
        const char *custom, *oldTitle, *newTitle;
    } cases[] = {{"", "Môn đệ", "Trưởng lão"}, {"Ba", "Ba", "Ba"}};
    for (auto &c : cases) {
        m_Net.packets.clear();
        TongMember member{};
        std::strcpy(member.Name, "Anh");
        std::strcpy(member.Title, c.custom);
        m_Shell.TongOperation(CORE_TONG_ACTION, reinterpret_cast<uintptr_t>(&act), reinterpret_cast<intptr_t>(&member));
        ASSERT_EQ(m_Net.packets.size(), 1u) << c.custom;
        Bytes &b = m_Net.packets[0];
        ASSERT_EQ(b.size(), 148u);
        EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), Hex("F0 93 00 0B"));
        EXPECT_EQ(At(b, 4), "Anh");
        EXPECT_EQ(At(b, 68), c.oldTitle);
        EXPECT_EQ(At(b, 100), c.newTitle);
        // The four values do not go out in the order of the record: after v1 comes v3, then v2,
        // then v4. That is why each was given a different number.
        EXPECT_EQ(I32At(b, 132), 0);
        EXPECT_EQ(I32At(b, 136), 3);
        EXPECT_EQ(I32At(b, 140), 22);
        EXPECT_EQ(I32At(b, 144), 44);
    }
}

TEST_F(Operations, GuildActionsBuildTheirMessages) {
    std::string longName(40, 'n');
    struct {
        int sub;
        const char *name;
        Bytes want;
    } cases[] = {
        {CORE_TONG_ACTION_KICK, "", {}},
        {CORE_TONG_ACTION_LEAVE, nullptr, Hex("F0 03 00 0A")},
        {CORE_TONG_ACTION_13, nullptr, Hex("F0 03 00 1D")},
        {4, "x", {}},
        {6, "x", {}},
        {14, "x", {}},
    };
    for (auto &c : cases) {
        m_Net.packets.clear();
        TongAction act{c.sub, 0, 0, 0, 0, {}};
        m_Shell.TongOperation(CORE_TONG_ACTION, reinterpret_cast<uintptr_t>(&act), reinterpret_cast<intptr_t>(c.name));
        // Needs its own branch, since comparing with a list holding one empty packet would ask for
        // a packet of no bytes instead of none.
        if (c.want.empty())
            EXPECT_TRUE(m_Net.packets.empty()) << c.sub;
        else
            EXPECT_EQ(m_Net.packets, std::vector<Bytes>{c.want}) << c.sub;
    }

    m_Net.packets.clear();
    TongAction kick{CORE_TONG_ACTION_KICK, 0, 0, 0, 0, {}};
    m_Shell.TongOperation(CORE_TONG_ACTION, reinterpret_cast<uintptr_t>(&kick),
                          reinterpret_cast<intptr_t>(longName.c_str()));
    ASSERT_EQ(m_Net.packets.size(), 1u);
    Bytes &b = m_Net.packets[0];
    ASSERT_EQ(b.size(), 36u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), Hex("F0 23 00 09"));
    // The name field has 32 bytes after a header of 4, making 36. A name of 40 characters is cut
    // to 31 and the last byte stays zero.
    EXPECT_EQ(At(b, 4), longName.substr(0, 31));
    EXPECT_EQ(b[35], 0);

    m_Net.packets.clear();
    // The packet is the header, two texts of 32 bytes and two numbers: 4 + 32 + 32 + 4 + 4 = 76.
    // The new title comes from the record, the name from the second parameter.
    TongAction title{CORE_TONG_ACTION_CHANGE_AGNAME, 5, 6, 0, 0, "Hiep"};
    m_Shell.TongOperation(CORE_TONG_ACTION, reinterpret_cast<uintptr_t>(&title), reinterpret_cast<intptr_t>("Anh"));
    ASSERT_EQ(m_Net.packets.size(), 1u);
    Bytes &t = m_Net.packets[0];
    ASSERT_EQ(t.size(), 76u);
    EXPECT_EQ(t[3], 28);
    EXPECT_EQ(At(t, 4), "Anh");
    EXPECT_EQ(At(t, 36), "Hiep");
    EXPECT_EQ(I32At(t, 68), 5);
    EXPECT_EQ(I32At(t, 72), 6);
}

TEST_F(Operations, GuildJoinFindsTheNamedNpc) {
    std::strcpy(Npc[33].m_Name, "Chu");
    // The request carries the id of the NPC found by name, low byte first, so 0x4455 appears as 55
    // 44 00 00. "Nobody" matches no NPC and adds no packet.
    Npc[33].m_dwID = 0x4455;
    Npc[33].m_RegionIndex = 2;
    Npc[kMe].m_CurrentCamp = 4; // only a camp-4 player may ask to join
    TongAction act{CORE_TONG_ACTION_APPLY_JOIN, 0, 0, 0, 0, {}};
    m_Shell.TongOperation(CORE_TONG_ACTION, reinterpret_cast<uintptr_t>(&act), reinterpret_cast<intptr_t>("Chu"));
    m_Shell.TongOperation(CORE_TONG_ACTION, reinterpret_cast<uintptr_t>(&act), reinterpret_cast<intptr_t>("Nobody"));
    EXPECT_EQ(m_Net.packets, std::vector<Bytes>{Hex("F0 07 00 07 55 44 00 00")});
}

// The refresh each guild list request leaves for the reply handler: {pending, value, page size}.
std::vector<int> ListRefresh(int nKind) {
    // The record is shared by the whole program and may still hold the values of an earlier
    // request, so tests clear it before they rely on it.
    const KTongListRefresh *r = g_GetTongListRefresh(nKind);
    return {r->bPending, r->nValue, r->nPageSize};
}

void ClearListRefresh() {
    for (int k = 0; k < TONG_LIST_KINDS; ++k)
        *g_GetTongListRefresh(k) = KTongListRefresh{0, 0, 0};
}

TEST_F(Operations, GuildRefreshAndListRequests) {
    int any = 0;
    // The connected pass comes first and leaves its refresh records behind. They are still there
    // after the pass without a connection and are checked below the loop.
    for (bool connected : {true, false}) {
        m_Net.packets.clear();
        m_Net.connected = connected;
        m_Shell.TongOperation(CORE_TONG_REFRESH, reinterpret_cast<uintptr_t>(&any), 0);
        if (connected)
            EXPECT_EQ(m_Net.packets,
                      (std::vector<Bytes>{Hex("F0 03 00 1B"), Hex("F0 07 00 13 FF FF FF FF"),
                                          Hex("F0 08 00 06 01 00 00 00 00"), Hex("F0 08 00 06 06 00 00 00 00")}));
        else
            EXPECT_TRUE(m_Net.packets.empty());
    }
    EXPECT_EQ(ListRefresh(1), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(ListRefresh(6), (std::vector<int>{1, 0, 30}));

    m_Net.connected = true;
    struct {
        int kind, field18;
        std::vector<int> lists; // the list kinds asked for, in order
        int page;
    } cases[] = {
        {2, 3, {3}, 3}, {1, 0, {4, 5}, 0}, {1, 0x10002, {4}, 2}, {0, 1, {6}, 1}, {3, 0, {1}, 0}, {9, 4, {6}, 4},
    };
    for (auto &c : cases) {
        ClearListRefresh();
        m_Net.packets.clear();
        int record[20] = {};
        // The shell reads the kind and the page word from places 16 and 17 of the integer record,
        // that is from bytes 64 and 68.
        record[16] = c.kind;
        record[17] = c.field18;
        m_Shell.TongOperation(CORE_TONG_REQUEST_LIST, reinterpret_cast<uintptr_t>(record), 0);
        // A packet that is not a list request is noted as -1, so it shows up as a mismatch instead
        // of being passed over.
        std::vector<int> asked;
        for (auto &b : m_Net.packets)
            asked.push_back(b.size() == 9 && b[3] == 6 ? b[4] : -1);
        EXPECT_EQ(asked, c.lists) << c.kind;
        EXPECT_EQ(ListRefresh(c.lists[0])[1], c.page) << c.kind;
    }
    // These records are global, so they are emptied for the tests that follow.
    ClearListRefresh();
}

TEST_F(Operations, GuildRequestsReachTheOwnGuildRecord) {
    KPlayerTong &tong = Player[CLIENT_PLAYER_INDEX].m_cTong;
    // A return of -1 means that the request went out. Once the player is in a guild, the same call
    // returns 3 and sends nothing, which the comparison of packets further down confirms.
    EXPECT_EQ(m_Shell.TongOperation(CORE_TONG_CREATE, reinterpret_cast<uintptr_t>("Hoa"), 1), -1) << "sent";
    ASSERT_EQ(m_Net.packets.size(), 1u);
    EXPECT_EQ(m_Net.packets[0].size(), 197u);
    EXPECT_EQ(At(m_Net.packets[0], 4), "Hoa");

    tong.m_nFlag = 1;
    tong.m_nFigure = 3;
    tong.m_dwTongNameID = 0x01020304;
    tong.m_nValue[0] = 77;
    m_Net.packets.clear();
    EXPECT_EQ(m_Shell.TongOperation(CORE_TONG_CREATE, reinterpret_cast<uintptr_t>("Hoa"), 1), 3)
        << "already in a guild";
    EXPECT_EQ(m_Shell.TongOperation(CORE_TONG_GET_STATE, 0, 0), 77);
    m_Shell.TongOperation(CORE_TONG_RECRUIT, 5, 0);
    // The guild id 0x01020304 goes out low byte first, and the parameter 5 is sent as a plain 1.
    EXPECT_EQ(m_Net.packets, std::vector<Bytes>{Hex("FD 08 00 11 04 03 02 01 01")});
    tong.Clear();
}

TEST_F(Operations, GuildFigure) {
    Npc[20].m_TongFigure = 5;
    Npc[kMe].m_TongFigure = 5;
    Player[CLIENT_PLAYER_INDEX].m_cTong.m_nFigure = 2;
    KUiPlayerItem other{};
    other.nIndex = 20;
    EXPECT_EQ(m_Shell.TongOperation(CORE_TONG_GET_FIGURE, reinterpret_cast<uintptr_t>(&other), 0), 5);
    // A null record means the player. The answer 2 comes from the player's own guild record and
    // not from the NPC, whose figure is 5.
    EXPECT_EQ(m_Shell.TongOperation(CORE_TONG_GET_FIGURE, 0, 0), 2);
    // Index 1024 lies outside the NPC pool and must give 0 without being looked up.
    other.nIndex = 1024;
    EXPECT_EQ(m_Shell.TongOperation(CORE_TONG_GET_FIGURE, reinterpret_cast<uintptr_t>(&other), 0), 0);
    other.nIndex = 20;
    // A figure alone does not make a member. For another player the guild name on the NPC decides,
    // for the own player the flag of the guild record.
    EXPECT_EQ(m_Shell.TongOperation(CORE_TONG_IS_MEMBER, reinterpret_cast<uintptr_t>(&other), 0), 0);
    std::strcpy(Npc[20].m_TongName, "Hoa");
    EXPECT_EQ(m_Shell.TongOperation(CORE_TONG_IS_MEMBER, reinterpret_cast<uintptr_t>(&other), 0), 1);
    EXPECT_EQ(m_Shell.TongOperation(CORE_TONG_IS_MEMBER, 0, 0), 0);
    Player[CLIENT_PLAYER_INDEX].m_cTong.m_nFlag = 1;
    EXPECT_EQ(m_Shell.TongOperation(CORE_TONG_IS_MEMBER, 0, 0), 1);
}

TEST_F(Operations, TeamRequests) {
    KUiPlayerItem who{};
    std::strcpy(who.Name, "Anh");
    // Id and index differ so that the packets tell them apart: the invitation carries the id
    // 0x1234, the answer to an invitation the index 77.
    who.uId = 0x1234;
    who.nIndex = 77;
    EXPECT_EQ(m_Shell.TeamOperation(CORE_TEAM_INVITE, reinterpret_cast<uintptr_t>(&who), 0), 0);
    EXPECT_EQ(m_Net.packets, (std::vector<Bytes>{{0x68, 0x34, 0x12, 0, 0}}));
    ASSERT_EQ(m_Msgs.texts.size(), 1u);
    EXPECT_EQ(m_Msgs.texts[0], "Bạn gửi đến Anh lời mời gia nhập tổ đội");
    EXPECT_EQ(m_Msgs.flags[0], Bytes({0, 0, 0, 0}));

    // Outside a team the captain's requests send nothing.
    m_Net.packets.clear();
    EXPECT_EQ(m_Shell.TeamOperation(CORE_TEAM_CHANGE_CAPTAIN, 0, 0), 0);
    EXPECT_EQ(m_Shell.TeamOperation(CORE_TEAM_KICK, 0, 0), 0);
    EXPECT_EQ(m_Shell.TeamOperation(CORE_TEAM_CHANGE_CAPTAIN, reinterpret_cast<uintptr_t>(&who), 0), 0);
    EXPECT_TRUE(m_Net.packets.empty());

    m_Shell.TeamOperation(CORE_TEAM_ANSWER_INVITE, reinterpret_cast<uintptr_t>(&who), 1);
    EXPECT_EQ(m_Net.packets, (std::vector<Bytes>{{0x6A, 77, 0, 0, 0, 1}}));

    g_Team[0].CreateTeam(100, "Cap", 5);
    g_Team[0].AddMember(101, "Mem");
    g_Team[0].AddMember(102, "Two");
    // The panels lay the records out 48 bytes apart.
    alignas(KUiPlayerTeamInfo) unsigned char raw[48 * 3 + 1];
    // One byte more than three records is filled with a marker. If byte 144 still holds 0x55
    // afterwards, the call has not written past the third record.
    std::memset(raw, 0x55, sizeof(raw));
    // The return value is the id computed from the captain's name. It comes back as a signed int,
    // so it is cast before the comparison.
    EXPECT_EQ(static_cast<uint32_t>(m_Shell.TeamOperation(CORE_TEAM_GET_MEMBERS2, reinterpret_cast<uintptr_t>(raw), 3)),
              g_FileName2Id("Cap"));
    EXPECT_STREQ(reinterpret_cast<const char *>(raw), "Cap");
    EXPECT_STREQ(reinterpret_cast<const char *>(raw + 48), "Mem");
    EXPECT_STREQ(reinterpret_cast<const char *>(raw + 96), "Two");
    EXPECT_EQ(raw[144], 0x55);
    EXPECT_EQ(m_Shell.TeamOperation(CORE_TEAM_GET_MEMBERS, 0, 0), 3);
    // The team is a global and would otherwise still exist in the next test.
    g_Team[0].Release();
}

TEST_F(Operations, FriendMessages) {
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_FRIEND_REQUEST, reinterpret_cast<uintptr_t>("Anh"), 0), 1);
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_FRIEND_REPLY, reinterpret_cast<uintptr_t>("Anh"), 0), 1);
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_FRIEND_REPLY, reinterpret_cast<uintptr_t>("Anh"), 5), 1);
    // 0C is 12, the packet size without its first byte. The fourth byte is 0 for a request and 1
    // for a reply; in a reply the fifth is 2 for a parameter of 0 and 1 for any other, as with 5.
    // Then come the name length, the name and a zero byte.
    EXPECT_EQ(m_Net.packets, (std::vector<Bytes>{Hex("FC 0C 00 00 00 00 00 00 03 41 6E 68 00"),
                                                 Hex("FC 0C 00 01 02 00 00 00 03 41 6E 68 00"),
                                                 Hex("FC 0C 00 01 01 00 00 00 03 41 6E 68 00")}));
    EXPECT_EQ(m_Msgs.texts, std::vector<std::string>{"Bạn đến Anh xin phép được kết giao"});
    EXPECT_EQ(m_Msgs.flags[0], Bytes({0, 0, 0, 0}));
    // The line is TCVN3 whole, the name as it came: a name with Vietnamese letters reads right.
    m_Msgs.texts.clear();
    const std::string tuyet = g_Utf8ToTcvn("Tuyết");
    m_Shell.OperationRequest(CORE_OP_FRIEND_REQUEST, reinterpret_cast<uintptr_t>(tuyet.c_str()), 0);
    EXPECT_EQ(m_Msgs.texts, std::vector<std::string>{"Bạn đến Tuyết xin phép được kết giao"});

    m_Net.packets.clear();
    m_Msgs.texts.clear();
    // A name of 32 characters is dropped, although the call still returns 1. With 31 characters
    // the reply goes out in 9 + 31 + 1 = 41 bytes, so the single packet belongs to the second
    // call.
    std::string longName(32, 'x');
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_FRIEND_REQUEST, reinterpret_cast<uintptr_t>(longName.c_str()), 0), 1);
    std::string name31(31, 'y');
    m_Shell.OperationRequest(CORE_OP_FRIEND_REPLY, reinterpret_cast<uintptr_t>(name31.c_str()), 1);
    ASSERT_EQ(m_Net.packets.size(), 1u);
    EXPECT_EQ(m_Net.packets[0].size(), 41u);
    EXPECT_TRUE(m_Msgs.texts.empty());

    m_Net.packets.clear();
    // Without a connection no line appears either, so the player is not told of a request that was
    // not sent.
    m_Net.connected = false;
    m_Shell.OperationRequest(CORE_OP_FRIEND_REQUEST, reinterpret_cast<uintptr_t>("Anh"), 0);
    EXPECT_TRUE(m_Msgs.texts.empty());
}

TEST_F(Operations, ExchangeMessageKeepsToItsBuffer) {
    int two[2] = {5, 6};
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_EXCHANGE_ITEMS, reinterpret_cast<uintptr_t>(two), 2), 1);
    // A header of 7 bytes holds the size 14 and the count 2, followed by each value as four bytes.
    EXPECT_EQ(m_Net.packets, std::vector<Bytes>{Hex("80 0E 00 02 00 00 00 05 00 00 00 06 00 00 00")});

    m_Net.packets.clear();
    int many[53] = {};
    // Numbering from 1 makes the last value sent equal to its count, which the check at the end of
    // the test uses.
    for (int i = 0; i < 53; ++i)
        many[i] = i + 1;
    for (int c : {0, -1, 53})
        EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_EXCHANGE_ITEMS, reinterpret_cast<uintptr_t>(many), c), 1) << c;
    m_Shell.OperationRequest(CORE_OP_EXCHANGE_ITEMS, 0, 2);
    EXPECT_TRUE(m_Net.packets.empty());

    m_Shell.OperationRequest(CORE_OP_EXCHANGE_ITEMS, reinterpret_cast<uintptr_t>(many), 52);
    ASSERT_EQ(m_Net.packets.size(), 1u);
    // 52 values are the most that are accepted: 7 + 52 x 4 = 215 bytes, with the last value at
    // offset 211. A count of 53 is refused as a whole, not shortened.
    ASSERT_EQ(m_Net.packets[0].size(), 215u);
    EXPECT_EQ(I32At(m_Net.packets[0], 211), 52);
}

TEST_F(Operations, MoneyAndPlayerActions) {
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_EXCHANGE_MONEY, 1, 500), 1);
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_EXCHANGE_MONEY, 0, 500), 1);
    // The direction is turned round on its way: parameter 1 is sent as 0, and 0 as 1.
    EXPECT_EQ(Named("SendClientCmdStoreMoney"),
              (Calls{"SendClientCmdStoreMoney 0 500", "SendClientCmdStoreMoney 1 500"}));

    KAutoPlayMarks brain;
    g_SetAutoPlay(&brain);
    // Starting from running shows that action 1 switches the state over to 0.
    Player[CLIENT_PLAYER_INDEX].m_RunStatus = 1;
    m_Rec.calls.clear();
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_PLAYER_ACTION, 1, 0), 1);
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_RunStatus, 0);
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_PLAYER_ACTION, 3, 0), 1);
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_PLAYER_ACTION, 6, 0), 1);
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_PLAYER_ACTION, 2, 0), 1);
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_PLAYER_ACTION, 4, 0), 1);
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_PLAYER_ACTION, 5, reinterpret_cast<intptr_t>("Thuong nhan")), 1);
    EXPECT_EQ(brain.m_sDialoger, "Thuong nhan");
    Calls acts;
    for (auto &c : m_Rec.calls)
        if (c.rfind("SendClientCmd", 0) == 0)
            acts.push_back(c);
    EXPECT_EQ(acts, (Calls{"SendClientCmdSit 1", "SendClientCmdRide"})) << "the NPC sits down";

    // In this menu state the actions are refused with 0, and the run state from above must stay as
    // it was.
    Player[CLIENT_PLAYER_INDEX].m_cMenuState.m_nState = 3;
    for (int action : {1, 3, 7})
        EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_PLAYER_ACTION, static_cast<uintptr_t>(action), 0), 0) << action;
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_RunStatus, 0);
    // The registered object is local to the test, so the global pointer has to be cleared before
    // it goes.
    g_SetAutoPlay(nullptr);
}

TEST_F(Operations, UseItemMapsContainersToPlaces) {
    // Bag item 9 at (2, 3) is of the same kind as item 7.
    List().Init(CLIENT_PLAYER_INDEX);
    MakeItem(7, 1, 2, 4);
    MakeItem(9, 1, 2, 4);
    ASSERT_NE(List().Add(9, ITEM_PLACE_BAG, 2, 3), 0);
    ASSERT_NE(List().Add(7, ITEM_PLACE_BOX, 0, 0), 0);
    // The use-item messages sent, as "KPlayer::UseItem index place x y fourth-word".
    auto used = [&] {
        Calls out;
        for (auto &p : m_Net.packets) {
            // Keeps the use-item messages, which are 9 bytes long and start with 90. The id takes
            // four bytes, low byte first, and 9000 is taken off again to get the pool index.
            if (p.size() != 9 || p[0] != 90)
                continue;
            const int id = p[1] | p[2] << 8 | p[3] << 16 | p[4] << 24;
            out.push_back("KPlayer::UseItem " + std::to_string(id - 9000) + " " + std::to_string(p[5]) + " " +
                          std::to_string(p[7]) + " " + std::to_string(p[8]) + " " + std::to_string(p[6]));
        }
        return out;
    };
    // Each row gives the item with its target container, the container it comes from and the
    // message expected. The target decides the place number and the source decides the fourth
    // word. On the way to the equipment, slot 4 is sent as 1 while slot 12 stays 12.
    struct {
        KUiObjAtContRegion r;
        int from;
        Calls want;
    } cases[] = {
        {{{UI_OBJ_ITEM, 7, 4, 0, 1, 1}, ITEM_UI_CONTAINER_EQUIP},
         ITEM_UI_CONTAINER_BOX,
         {"KPlayer::UseItem 7 2 1 0 4"}},
        {{{UI_OBJ_ITEM, 7, 12, 0, 1, 1}, ITEM_UI_CONTAINER_EQUIP}, 0, {"KPlayer::UseItem 7 2 12 0 0"}},
        {{{UI_OBJ_ITEM, 7, 0, 0, 1, 1}, ITEM_UI_CONTAINER_QUICK},
         ITEM_UI_CONTAINER_BAG,
         {"KPlayer::UseItem 9 3 2 3 0"}},
        {{{UI_OBJ_ITEM, 7, 1, 2, 1, 1}, ITEM_UI_CONTAINER_BAG},
         ITEM_UI_CONTAINER_TRADE,
         {"KPlayer::UseItem 7 3 1 2 5"}},
        {{{UI_OBJ_ITEM, 7, 1, 2, 1, 1}, ITEM_UI_CONTAINER_COMPOUND_BOX},
         ITEM_UI_CONTAINER_COMPOUND,
         {"KPlayer::UseItem 7 9 1 2 8"}},
        {{{UI_OBJ_ITEM, 7, 1, 2, 1, 1}, ITEM_UI_CONTAINER_STALL_VIEW}, ITEM_UI_CONTAINER_BAG, {}},
        {{{UI_OBJ_ITEM, 512, 1, 2, 1, 1}, ITEM_UI_CONTAINER_BAG}, ITEM_UI_CONTAINER_BAG, {}},
        {{{UI_OBJ_ITEM, 0, 1, 2, 1, 1}, ITEM_UI_CONTAINER_BAG}, ITEM_UI_CONTAINER_BAG, {}},
    };
    for (auto &c : cases) {
        m_Net.packets.clear();
        EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_USE_ITEM, reinterpret_cast<uintptr_t>(&c.r), c.from), 1);
        EXPECT_EQ(used(), c.want) << c.r.nContainer << " " << c.r.nIndex;
    }
    m_Net.packets.clear();
    m_Shell.OperationRequest(CORE_OP_USE_ITEM, 0, 5);
    EXPECT_TRUE(m_Net.packets.empty());
}

TEST_F(Operations, SellAndRepair) {
    Item[5].SetID(555);
    KUiObjAtRegion ok{UI_OBJ_ITEM, 5, 0, 0, 1, 1}, zero{UI_OBJ_ITEM, 0, 0, 0, 1, 1}, high{UI_OBJ_ITEM, 512, 0, 0, 1, 1},
        goods{UI_OBJ_SHOP_GOODS, 5, 0, 0, 1, 1};
    // An item index out of range gives 0, whereas an object that is not an item is passed over
    // with 1. Neither sends a sell command.
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_SELL, reinterpret_cast<uintptr_t>(&zero), 0), 0);
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_SELL, reinterpret_cast<uintptr_t>(&high), 0), 0);
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_SELL, reinterpret_cast<uintptr_t>(&goods), 0), 1);
    EXPECT_TRUE(Named("SendClientCmdSell").empty());
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_SELL, reinterpret_cast<uintptr_t>(&ok), 0), 1);
    EXPECT_EQ(Named("SendClientCmdSell"), Calls{"SendClientCmdSell 555"});

    KItem &item = Item[5];
    item.m_wGenre = 0;
    // A price, a maximum durability of 10 and a present one of 5 give the item a repair cost above
    // zero. Without a cost the lack of money could not be tested.
    item.m_nPrice = 100;
    item.m_aryBaseAttrib[0].nAttribType = 31; // durability
    item.m_aryBaseAttrib[0].nValue[0] = 10;
    item.SetDurability(5);
    ASSERT_GT(item.GetRepairPrice(), 0);
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_REPAIR, reinterpret_cast<uintptr_t>(&ok), 0), 0);
    EXPECT_EQ(m_Msgs.texts, std::vector<std::string>{"Bạn không có đủ ngân lượng"});
    EXPECT_EQ(m_Msgs.flags[0], Bytes({0, 0, 0, 0}));
    EXPECT_TRUE(Named("SendClientCmdRepair").empty());

    // Having exactly the price is enough. At full durability the repair is refused again, and
    // goods of a shop are passed over with 1, so one command remains.
    Player[CLIENT_PLAYER_INDEX].m_ItemList.SetRoomMoney(ITEM_ROOM_BAG, item.GetRepairPrice());
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_REPAIR, reinterpret_cast<uintptr_t>(&ok), 0), 1);
    EXPECT_EQ(Named("SendClientCmdRepair"), Calls{"SendClientCmdRepair 555"});
    item.SetDurability(10);
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_REPAIR, reinterpret_cast<uintptr_t>(&ok), 0), 0);
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_REPAIR, reinterpret_cast<uintptr_t>(&goods), 0), 1);
    EXPECT_EQ(Named("SendClientCmdRepair").size(), 1u);
}

TEST_F(Operations, SetSkillFollowsTheHeldWeapon) {
    // The three weapon skills get different numbers, so the left skill tells which table was
    // consulted.
    g_nHandSkill = 1;
    g_nMeleeWeaponSkill[5] = 55;
    g_nRangeWeaponSkill[7] = 77;
    struct {
        int type, particular, skill;
        Calls want;
    } cases[] = {
        {-1, 0, 53, {"KPlayer::SetLeftSkill 1"}},
        {0, 5, 53, {"KPlayer::SetLeftSkill 55"}},
        {1, 7, 2104, {"KPlayer::SetLeftSkill 77"}},
        {0, 100, 53, {}},
        {0, -1, 53, {}},
        {2, 5, 53, {}},
        {0, 5, 300, {"KPlayer::SetLeftSkill 300"}},
    };
    for (auto &c : cases) {
        // Type -1: no weapon held.
        List().Init(CLIENT_PLAYER_INDEX);
        if (c.type != -1) {
            // Held as a melee weapon; a type of neither kind is written after the list took it.
            MakeItem(20, 0, c.type == 1 ? 1 : 0, c.particular);
            ASSERT_NE(List().Add(20, ITEM_PLACE_EQUIP, EQUIP_SLOT_WEAPON, 0), 0);
            ASSERT_EQ(List().GetEquip(EQUIP_SLOT_WEAPON), 20);
            // Written once the list has accepted the item, because the type under test may be one
            // that does not belong in the weapon slot.
            Item[20].m_nDetailType = c.type;
        }
        // Every candidate is learned, so the left skill shows which one the facade chose.
        int nSlot = 1;
        for (int id : {1, 55, 77, 300}) {
            KSkillListItem &k = Npc[kMe].m_SkillList.m_Skills[nSlot++];
            k.SkillId = static_cast<uint16_t>(id);
            k.SkillLevel = k.CurrentSkillLevel = 1;
        }
        // Starting from 0 makes a call that sets nothing visible as an empty expectation.
        Player[CLIENT_PLAYER_INDEX].m_nLeftSkill = 0;
        EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_SET_SKILL, 0, c.skill), 1);
        const int nLeft = Player[CLIENT_PLAYER_INDEX].m_nLeftSkill;
        EXPECT_EQ(nLeft ? Calls{"KPlayer::SetLeftSkill " + std::to_string(nLeft)} : Calls{}, c.want)
            << c.type << " " << c.particular << " " << c.skill;
    }

    // The aura toggles: on, then off by the player (level 70 needs no table row).
    Npc[kMe].m_SkillList.m_Skills[1] = KSkillListItem{30, 70, 0, 70, 0, 0, 0, 0};
    m_Shell.OperationRequest(CORE_OP_SET_SKILL, 1, 30);
    EXPECT_EQ(Npc[kMe].m_AuraSkill, 30);
    m_Shell.OperationRequest(CORE_OP_SET_SKILL, 1, 30);
    EXPECT_EQ(Npc[kMe].m_AuraSkill, 0);
    EXPECT_EQ(Npc[kMe].m_PrevAuraSkill, 30);
    // Switching the aura on sends 105 with skill 30, switching it off sends 105 with 0. The list
    // is compared whole, so the left skill changes above have sent no packet.
    EXPECT_EQ(m_Net.packets, (std::vector<std::vector<unsigned char>>{{105, 30, 0, 0, 0}, {105, 0, 0, 0, 0}}));
}

TEST_F(Operations, EnmitySplitAndTextItems) {
    NpcSet.Init();
    // The target is taken from the NPC set first, so index 7 counts as an NPC in use.
    ASSERT_TRUE(NpcSet.TakeIndex(7));
    Npc[7].m_dwID = 707;
    Npc[7].m_Kind = 1;
    Npc[kMe].m_FightMode = 1;
    m_Shell.OperationRequest(CORE_OP_ENMITY_PK, 0, 7);
    m_Shell.OperationRequest(CORE_OP_ENMITY_PK, 0, 1024);
    m_Shell.OperationRequest(CORE_OP_ENMITY_PK, 0, 0);
    // Id 707 is 0x2C3, sent as C3 02 00 00. Index 1024 lies past the pool and 0 is no target, so
    // neither adds a packet.
    EXPECT_EQ(m_Net.packets, (std::vector<std::vector<unsigned char>>{{114, 0xC3, 0x02, 0, 0}}));

    Item[3].SetID(333);
    Item[3].m_nMaxStack = 10;
    Item[3].m_nStackNum = 5;
    KUiObjAtRegion stack{UI_OBJ_ITEM, 3, 0, 0, 1, 1};
    // From a stack of 5 at least one piece has to stay behind: 4 and 1 are sent, while 5, 0 and -2
    // are dropped.
    for (int count : {5, 4, 0, -2, 1})
        m_Shell.OperationRequest(CORE_OP_SPLIT_STACK, reinterpret_cast<uintptr_t>(&stack), count);
    EXPECT_EQ(Named("SendClientCmdSeparate"), (Calls{"SendClientCmdSeparate 333 4", "SendClientCmdSeparate 333 1"}));
    m_Rec.calls.clear();
    // With a largest stack of 1 the item cannot be split at all, even though it still counts 5
    // pieces.
    Item[3].m_nMaxStack = 1;
    m_Shell.OperationRequest(CORE_OP_SPLIT_STACK, reinterpret_cast<uintptr_t>(&stack), 1);
    KUiObjAtRegion bad{UI_OBJ_ITEM, 512, 0, 0, 1, 1};
    m_Shell.OperationRequest(CORE_OP_SPLIT_STACK, reinterpret_cast<uintptr_t>(&bad), 1);
    EXPECT_TRUE(Named("SendClientCmdSeparate").empty());

    // The currency shop (shop mode -1) lists four text items.
    ItemSet.Init();
    Player[CLIENT_PLAYER_INDEX].m_nBuySellWord = -1;
    for (int i = 0; i < 4; ++i)
        g_cTextItem.GetData(0, "0,7,0,0,1");
    ASSERT_EQ(g_cTextItem.GetCount(), 4);
    const int nFourth = g_cTextItem.GetItem(3);
    KUiObjAtRegion text{UI_OBJ_ITEM, nFourth, 0, 0, 1, 1};
    // The pool index after the fourth item is not in the list, so an order for it must send
    // nothing.
    KUiObjAtRegion absent{UI_OBJ_ITEM, nFourth + 1, 0, 0, 1, 1};
    m_Shell.OperationRequest(CORE_OP_BUY_TEXT_ITEM, reinterpret_cast<uintptr_t>(&text), 2);
    m_Shell.OperationRequest(CORE_OP_BUY_TEXT_ITEM, reinterpret_cast<uintptr_t>(&absent), 2);
    m_Shell.OperationRequest(CORE_OP_BUY_TEXT_ITEM, reinterpret_cast<uintptr_t>(&text), 40000);
    m_Shell.OperationRequest(CORE_OP_BUY_TEXT_ITEM, reinterpret_cast<uintptr_t>(&text), 0);
    m_Shell.OperationRequest(CORE_OP_BUY_TEXT_ITEM, reinterpret_cast<uintptr_t>(&text), 32767);
    EXPECT_EQ(m_Net.notifies,
              (std::vector<std::pair<int, int>>{{21, 131075}, {21, static_cast<int>(32767u * 65536u + 3)}}));
    m_Net.notifies.clear();
    // Any shop mode other than -1 is an ordinary shop; here 2 stops the very order that went
    // through before.
    Player[CLIENT_PLAYER_INDEX].m_nBuySellWord = 2;
    m_Shell.OperationRequest(CORE_OP_BUY_TEXT_ITEM, reinterpret_cast<uintptr_t>(&text), 2);
    EXPECT_TRUE(m_Net.notifies.empty());
    m_Shell.OperationRequest(CORE_OP_CLEAR_TEXT_ITEMS, 0, 0);
    EXPECT_EQ(g_cTextItem.GetCount(), 0) << "the list is cleared";
}

TEST_F(Operations, SoundsSortAndUnknownOperations) {
    testsupport::TempDir dir;
    testsupport::UseDataRoot(dir.path());
    ASSERT_TRUE(testsupport::WriteFile(dir.file("sound/x.wav"), std::string("RIFF")));
    eng::SilentAudioEngine audio;
    g_pSound = &audio;
    g_ResetSoundState();
    SetCoreOption(CORE_OPTION_EFFECT_VOLUME, 50);
    m_Shell.OperationRequest(CORE_OP_PLAY_SOUND, 0, 3); // interface sound 3 is not in the (missing) sound list
    m_Shell.OperationRequest(CORE_OP_PLAY_SOUND, reinterpret_cast<uintptr_t>(""), 0);
    EXPECT_TRUE(audio.calls().empty());
    m_Shell.OperationRequest(CORE_OP_PLAY_SOUND, reinterpret_cast<uintptr_t>("sound/x.wav"), 0);
    // The globals are put back before the next ASSERT. If that fails, it leaves the test at once,
    // and the sound pointer would be left aimed at a local object.
    g_pSound = nullptr;
    g_ResetSoundState();
    SetCoreOption(CORE_OPTION_EFFECT_VOLUME, 0);
    testsupport::ClearDataRoot();
    ASSERT_EQ(audio.calls().size(), 1u);
    EXPECT_NE(audio.calls()[0].find("x.wav"), std::string::npos) << audio.calls()[0];

    List().Init(CLIENT_PLAYER_INDEX);
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_SORT_INVENTORY, 0, 1), 0); // only the bag and the box are sorted
    EXPECT_TRUE(m_Net.notifies.empty());
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_SORT_INVENTORY, 0, 3), 1); // the sort starts with its probe
    ASSERT_EQ(m_Net.notifies.size(), 1u);
    // The sort opens with notification 98 and moves to state 1. The refused place before it sends
    // nothing.
    EXPECT_EQ(m_Net.notifies[0].first, 98);
    EXPECT_EQ(List().GetInventorySortState(), 1);
}

// A number past an entry point's table does what its default does: nothing, with the
// entry point's default result, whatever the parameters.
TEST_F(Operations, UnknownIdsDoWhatTheDefaultDoes) {
    KUiPlayerItem who{};
    std::strcpy(who.Name, "Anh");
    who.uId = 0x1234;
    who.nIndex = 20;
    // The record is a valid one, so an operation reached by mistake would leave a packet, a
    // command or a message behind.
    const uintptr_t p1 = reinterpret_cast<uintptr_t>(&who);
    struct {
        const char *entry;
        // The lambdas capture nothing and so convert to plain function pointers, which lets one
        // loop serve all four entry points.
        int (*call)(KCoreShell &, unsigned, uintptr_t);
        unsigned id;
        int want;
    } cases[] = {
        {"operation", [](KCoreShell &s, unsigned id, uintptr_t p) { return s.OperationRequest(id, p, 1); },
         CORE_OP_SET_STALL_NAME + 1, 1},
        {"operation", [](KCoreShell &s, unsigned id, uintptr_t p) { return s.OperationRequest(id, p, 1); }, 1000, 1},
        {"data", [](KCoreShell &s, unsigned id, uintptr_t p) { return static_cast<int>(s.GetGameData(id, p, 1)); },
         CORE_DATA_TITLE_399_ACTIVE + 1, 0},
        {"team", [](KCoreShell &s, unsigned id, uintptr_t p) { return s.TeamOperation(id, p, 1); },
         CORE_TEAM_PK_FOLLOW + 1, 0},
        {"guild", [](KCoreShell &s, unsigned id, uintptr_t p) { return s.TongOperation(id, p, 1); },
         CORE_TONG_SEND_TEXT + 1, 0},
    };
    for (auto &c : cases) {
        // Emptied for each case, so that anything found afterwards comes from this one call.
        m_Rec.calls.clear();
        m_Net.packets.clear();
        m_Net.notifies.clear();
        m_Msgs.texts.clear();
        EXPECT_EQ(c.call(m_Shell, c.id, p1), c.want) << c.entry << " " << c.id;
        EXPECT_TRUE(m_Rec.calls.empty()) << c.entry << " " << c.id;
        EXPECT_TRUE(m_Net.packets.empty()) << c.entry << " " << c.id;
        EXPECT_TRUE(m_Net.notifies.empty()) << c.entry << " " << c.id;
        EXPECT_TRUE(m_Msgs.texts.empty()) << c.entry << " " << c.id;
    }
}

} // namespace
