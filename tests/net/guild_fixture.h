/*
 * Runs guild message handlers against the global client state and shows a test what came out:
 * notifications, sent packets, world calls and log lines. A test hands a built message to the
 * protocol handler; what the core reports reaches Notes through g_CoreShell and is kept as a Note,
 * while the fakes hold the rest. The player, NPC and guild cache globals outlive a test, so SetUp
 * rebuilds them and TearDown unhooks the callback. Clear empties the recordings between steps but
 * leaves the guild state as it is.
 */
#pragma once

// The client player "Bob" (NPC 7, server id 77) in no guild, the NPC "Ann" (NPC 5, server id
// 0x1234) in view, a recording network client and main scene, the log, and a copy of every
// notification with the records behind it. Each test starts with the guild part, the cache and
// the list paging empty.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/file_path.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/player.h"
#include "core/player/player_tong.h"
#include "core/player/tong_records.h"
#include "core/player/tong_set.h"
#include "core/world/client_callback.h"
#include "core/world/core_shell.h"
#include "core/world/tong_info.h"
#include "core/world/ui_records.h"
#include "net/guild_messages.h"
#include "net/protocol_process.h"
#include "support/core_fakes.h"
#include "support/core_pools.h"
#include "support/guild_msg_writer.h"
#include "support/log_capture.h"

namespace guildtest {

// Holds its own copy of the bytes, because the pointers passed to the callback need not stay valid
// after it returns. The type is not stored: the reader picks T by nId, and must know that rec is
// filled before calling As.
struct Note {
    unsigned int nId = 0;
    intptr_t nParam = 0;
    bool bRecord = false;
    std::vector<uint8_t> rec, rec2;
    template <typename T> const T &As() const { return *reinterpret_cast<const T *>(rec.data()); }
    // The index is not checked; Count2 with the size of the same type gives the limit.
    template <typename T> const T &As2(size_t i = 0) const {
        return reinterpret_cast<const T *>(rec2.data())[i];
    }
    size_t Count2(size_t nSize) const { return rec2.size() / nSize; }
};

class Notes final : public IClientCallback {
public:
    void CoreDataChanged(unsigned int uId, uintptr_t uParam, intptr_t nParam) override {
        Note n;
        n.nId = uId;
        n.nParam = nParam;
        const uint8_t *p = reinterpret_cast<const uint8_t *>(uParam);
        const uint8_t *q = reinterpret_cast<const uint8_t *>(nParam);
        // Set for each id, also for those whose bytes are not copied.
        n.bRecord = p != nullptr;
        auto copy = [](std::vector<uint8_t> &v, const uint8_t *b, size_t size) { v.assign(b, b + size); };
        switch (uId) {
        case CORE_NOTIFY_SYSTEM_MESSAGE: {
            copy(n.rec, p, sizeof(KSystemMessage));
            const auto *m = reinterpret_cast<const KSystemMessage *>(p);
            // Messages reads this text up to its terminator, so one must lie inside the array.
            EXPECT_NE(std::memchr(m->szMessage, 0, sizeof(m->szMessage)), nullptr);
            // With a size of 0, nParam is not followed as an address.
            if (m->byParamSize && q)
                copy(n.rec2, q, m->byParamSize);
            break;
        }
        case CORE_NOTIFY_TONG_INFO:
            // Either half may be absent, and its vector stays empty then; check bRecord before As.
            if (p)
                copy(n.rec, p, sizeof(KUiPlayerRelationWithOther));
            if (q)
                copy(n.rec2, q, sizeof(KTongInfo));
            break;
        case CORE_NOTIFY_TONG_MEMBERS: {
            copy(n.rec, p, sizeof(KUiGameObjectWithName));
            // The header's count sizes the copy and is held to 0..30: -1 copies nothing, 40 copies
            // thirty items.
            int nItems = std::min(std::max(reinterpret_cast<const KUiGameObjectWithName *>(p)->nValue, 0), 30);
            copy(n.rec2, q, static_cast<size_t>(nItems) * sizeof(KTongMemberItem));
            break;
        }
        case CORE_NOTIFY_TONG_RESULT:
            // nParam is a plain number here, kept in Note::nParam and not followed.
            copy(n.rec, p, sizeof(KUiGameObjectWithName));
            break;
        default:
            break;
        }
        notes.push_back(n);
    }
    std::vector<Note> Of(unsigned int uId) const {
        std::vector<Note> out;
        for (auto &n : notes)
            if (n.nId == uId)
                out.push_back(n);
        return out;
    }
    std::vector<unsigned int> Ids() const {
        std::vector<unsigned int> out;
        for (auto &n : notes)
            out.push_back(n.nId);
        return out;
    }
    std::vector<Note> notes;
};

// The system-message texts, back in UTF-8.
inline std::vector<std::string> Messages(const Notes &n) {
    std::vector<std::string> out;
    for (auto &m : n.Of(CORE_NOTIFY_SYSTEM_MESSAGE))
        out.push_back(tcvn2utf8(m.As<KSystemMessage>().szMessage, 1));
    return out;
}

inline std::vector<uint8_t> Hex(std::initializer_list<int> v) {
    std::vector<uint8_t> b;
    for (int x : v)
        b.push_back(static_cast<uint8_t>(x));
    return b;
}

class GuildFixture : public ::testing::Test {
protected:
    enum { MY_NPC = 7, MY_ID = 77, ANN = 5, ANN_ID = 0x1234 };

    void SetUp() override {
        Me().m_nIndex = MY_NPC;
        Npc[MY_NPC].m_dwID = MY_ID;
        std::strcpy(Npc[MY_NPC].m_Name, "Bob");
        Npc[ANN].m_dwID = ANN_ID;
        std::strcpy(Npc[ANN].m_Name, "Ann");
        NpcSet.Init();
        NpcSet.TakeIndex(ANN);
        NpcSet.TakeIndex(MY_NPC);
        Tong().Init(CLIENT_PLAYER_INDEX);
        g_TongSet = KTongSet();
        g_ResetTongMessageState();
        // Hooked up last, so anything the resets above report is not recorded.
        g_CoreShell.SetCallDataChangedNofify(&m_Notes);
    }
    void TearDown() override {
        // g_CoreShell points at a member of this fixture, so the pointer is taken back before the
        // fixture is destroyed.
        g_CoreShell.SetCallDataChangedNofify(nullptr);
        g_ResetTongMessageState();
        NpcSet.Init();
    }

    static KPlayer &Me() { return Player[CLIENT_PLAYER_INDEX]; }
    static KPlayerTong &Tong() { return Me().m_cTong; }
    std::vector<std::vector<uint8_t>> &Sent() { return m_Net.packets; }
    void Clear() {
        m_Notes.notes.clear();
        m_Net.packets.clear();
        m_World.calls.clear();
        m_Log.clear();
    }
    static void NewTong(const testsupport::GuildMsg &m) { g_ProtocolProcess.s2cNewTong(m.data()); }
    static void ExtendTong(const testsupport::GuildMsg &m) { g_ProtocolProcess.s2cExtendTong(m.data()); }
    // A valid cache for guild "G" with the player a member.
    void InGuild(const char *pName = "G") {
        SetOwnTongState(pName, 1, 1, 6, "", 0);
        // Drops what the call above reports, so a test counts from zero.
        Clear();
    }

    coretest::Pools m_Pools;
    Notes m_Notes;
    testsupport::FakeNetClient m_Net;
    testsupport::FakeGameWorld m_World;
    testsupport::LogCapture m_Log;
};

} // namespace guildtest
