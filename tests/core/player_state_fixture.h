/*
 * Gives the player-state tests their common ground: a client player bound to an NPC, a fake
 * network connection and a recorder for what the core announces. A test changes the state through
 * the player, then reads the notes, the sent packets and the recorded calls. Time, team 0 and the
 * item-description mode are globals, so they are reset both before and after each test.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/npc/npc_set.h"
#include "core/player/player.h"
#include "core/player/player_team.h"
#include "core/world/auto_play.h"
#include "core/world/client_callback.h"
#include "core/world/core_time.h"
#include "core/world/ui_records.h"
#include "support/core_fakes.h"
#include "support/core_pools.h"
#include "support/net_messages.h"
#include "support/player_msg_writer.h"

namespace playerstate {

using Bytes = std::vector<unsigned char>;

// One notification with copies of the records behind its parameters.
struct Note {
    unsigned int id = 0;
    intptr_t p2 = 0;
    bool hasRecord = false;
    std::string text; // system messages: the text in UTF-8
    std::string rawText;
    Bytes flags;          // the four control bytes
    KUiPlayerItem item{}; // system-message parameter, or the trade-open record
    KUiPlayerTeam team{};
    KUiObjAtRegion obj{};
};

// Sits in the global callback slot for its lifetime and empties it at the end, so just one may be
// active at a time.
class NoteRecorder final : public IClientCallback {
public:
    NoteRecorder() { l_pDataChangedNotifyFunc = this; }
    ~NoteRecorder() { l_pDataChangedNotifyFunc = nullptr; }
    // The parameters are addresses whose meaning depends on the id. The record is copied during
    // the call, so tests can look at it later without relying on its lifetime.
    void CoreDataChanged(unsigned int uId, uintptr_t p1, intptr_t p2) override {
        Note n;
        n.id = uId;
        n.p2 = p2;
        n.hasRecord = p1 != 0;
        if (uId == CORE_NOTIFY_SYSTEM_MESSAGE && p1) {
            auto *m = reinterpret_cast<const KSystemMessage *>(p1);
            // The text must end inside its 260 bytes.
            EXPECT_NE(std::memchr(m->szMessage, 0, sizeof(m->szMessage)), nullptr);
            n.rawText = m->szMessage;
            n.text = tcvn2utf8(m->szMessage, 1);
            n.flags = {m->eType, m->byConfirmType, m->byPriority, m->byParamSize};
            // p2 is taken as an item address if the message announces a parameter size; otherwise
            // it may be a plain number and must not be followed.
            if (m->byParamSize && p2)
                n.item = *reinterpret_cast<const KUiPlayerItem *>(p2);
        } else if (uId == CORE_NOTIFY_TEAM_CHANGED && p1) {
            n.team = *reinterpret_cast<const KUiPlayerTeam *>(p1);
        } else if (uId == CORE_NOTIFY_TRADE_OPEN && p1) {
            n.item = *reinterpret_cast<const KUiPlayerItem *>(p1);
        } else if (uId == CORE_NOTIFY_TRADE_PEER_CHANGED && p1) {
            n.obj = *reinterpret_cast<const KUiObjAtRegion *>(p1);
        }
        notes.push_back(n);
    }
    std::vector<Note> Of(unsigned int id) const {
        std::vector<Note> out;
        for (auto &n : notes)
            if (n.id == id)
                out.push_back(n);
        return out;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (auto &n : notes)
            if (n.id == CORE_NOTIFY_SYSTEM_MESSAGE)
                out.push_back(n.text);
        return out;
    }
    std::vector<unsigned int> Ids() const {
        std::vector<unsigned int> out;
        for (auto &n : notes)
            out.push_back(n.id);
        return out;
    }
    std::vector<Note> notes;
};

// The own player with its NPC at slot kMe (server id kMeId), other NPCs added by the tests.
class PlayerStateTest : public ::testing::Test {
protected:
    enum { kMe = 10 };
    static constexpr uint32_t kMeId = 0x0777;

    // m_Rec is declared before m_Net and so already exists when its address is passed on. Swapping
    // the two members would break that.
    PlayerStateTest() : m_Net(&m_Rec) {
        g_SetAutoPlay(&m_Brain);
        // The set is emptied before slot kMe is taken, or the own NPC would drop out of it again.
        NpcSet.Init();
        NpcSet.TakeIndex(kMe);
        Me().SetPlayerIndex(CLIENT_PLAYER_INDEX);
        Me().m_nIndex = kMe;
        MyNpc().m_dwID = kMeId;
        MyNpc().m_Kind = 1;
        std::strcpy(MyNpc().m_Name, "Me");
        g_Team[0].Release();
        l_Time = 0;
        // -1 means that no mode has been set yet, so the first full sync of a test can store its
        // own.
        NpcSet.m_nItemDescMode = -1;
    }
    ~PlayerStateTest() override {
        g_SetAutoPlay(nullptr);
        g_Team[0].Release();
        l_Time = 0;
        NpcSet.m_nItemDescMode = -1;
    }

    static KPlayer &Me() { return Player[CLIENT_PLAYER_INDEX]; }
    static KNpc &MyNpc() { return Npc[kMe]; }
    // Also in the NPC set's used list, so its server-id search finds it.
    static KNpc &AddNpc(int n, uint32_t id, const char *name, int level = 1) {
        NpcSet.TakeIndex(n);
        Npc[n].m_dwID = id;
        std::strncpy(Npc[n].m_Name, name, sizeof(Npc[n].m_Name) - 1);
        Npc[n].m_Level = level;
        return Npc[n];
    }
    // The sent messages as hex texts.
    std::vector<std::string> Sent() const {
        std::vector<std::string> out;
        for (auto &p : m_Net.packets)
            out.push_back(Hex(p));
        return out;
    }
    static std::string Hex(const Bytes &b) {
        std::string s;
        char t[4];
        for (size_t i = 0; i < b.size(); ++i) {
            // The separator comes before each byte but the first: 71 and 02 give "71 02". A space,
            // two digits and the terminator just fill the four bytes of t.
            std::snprintf(t, sizeof(t), i ? " %02X" : "%02X", b[i]);
            s += t;
        }
        return s;
    }
    // Drops what was recorded, not the player's state: points, tasks and money carry over into the
    // next step of a test.
    void Clear() {
        m_Net.packets.clear();
        m_Notes.notes.clear();
        m_Rec.calls.clear();
        MyNpc().ClearFlyChar();
    }

    coretest::Pools m_Pools;
    testsupport::StandInRecorder m_Rec;
    testsupport::FakeNetClient m_Net;
    KAutoPlayMarks m_Brain;
    NoteRecorder m_Notes;
};

} // namespace playerstate
