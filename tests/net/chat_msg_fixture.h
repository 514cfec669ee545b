#pragma once

#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "base/code_page.h"
#include "core/npc/npc_set.h"
#include "core/player/team.h"
#include "core/world/auto_play.h"
#include "core/world/client_callback.h"
#include "core/player/tong_records.h"
#include "core/world/rank_records.h"
#include "net/protocol_process.h"
#include "support/chat_msg_writer.h"
#include "support/core_fakes.h"
#include "support/core_pools.h"

namespace chattest {

using testsupport::FakeGameWorld;
using testsupport::FakeNetClient;
using testsupport::StandInRecorder;

// Every notification as text: ladders "id p1", others "id p2", system messages as "SYS text|t/c/p/s" with the text
// back in UTF-8, guild results as "TONG name|kind|p2"; ladder records are kept.
class NotifyRecorder final : public IClientCallback {
public:
    explicit NotifyRecorder(std::vector<std::string> *pAll = nullptr) : m_pAll(pAll) {
        l_pDataChangedNotifyFunc = this;
    }
    ~NotifyRecorder() { l_pDataChangedNotifyFunc = nullptr; }
    void CoreDataChanged(unsigned int uId, uintptr_t p1, intptr_t p2) override {
        if (uId == CORE_NOTIFY_SYSTEM_MESSAGE) {
            const KSystemMessage *m = reinterpret_cast<const KSystemMessage *>(p1);
            if (!memchr(m->szMessage, 0, sizeof(m->szMessage)))
                bUnterminated = true;
            std::string s = "SYS " + tcvn2utf8(m->szMessage, 1) + "|" + std::to_string(m->eType) + "/" +
                            std::to_string(m->byConfirmType) + "/" + std::to_string(m->byPriority) + "/" +
                            std::to_string(m->byParamSize);
            if (m->byParamSize == sizeof(KUiPlayerItem)) {
                const KUiPlayerItem *it = reinterpret_cast<const KUiPlayerItem *>(p2);
                s += " {" + std::string(it->Name) + "," + std::to_string(it->uId) + "," + std::to_string(it->nIndex) +
                     "," + std::to_string(it->nData) + "," + std::to_string(it->nGroupValue) + "}";
            }
            Note(s);
            return;
        }
        if (uId == CORE_NOTIFY_TONG_RESULT) {
            const KUiGameObjectWithName *r = reinterpret_cast<const KUiGameObjectWithName *>(p1);
            Note("TONG " + std::string(r->szName) + "|" + r->szString + "|" + std::to_string(r->nData) + "|" +
                 std::to_string(r->nParam) + "|" + std::to_string(r->nValue) + "|" + std::to_string(p2));
            return;
        }
        if (uId == CORE_NOTIFY_LADDER_INDEX) {
            const KRankIndex *p = reinterpret_cast<const KRankIndex *>(p2);
            index.assign(p, p + p1);
        }
        if (uId == CORE_NOTIFY_LADDER_RESULT) {
            const KRankMessage *p = reinterpret_cast<const KRankMessage *>(p2);
            ranks.assign(p, p + 10);
        }
        firsts.emplace_back(uId, p1);
        // Ladders as "id p1", the others as "id p2".
        const bool bLadder = uId == CORE_NOTIFY_LADDER_INDEX || uId == CORE_NOTIFY_LADDER_RESULT;
        Note(std::to_string(uId) + " " +
             std::to_string(bLadder ? static_cast<long long>(p1) : static_cast<long long>(p2)));
    }
    void Note(const std::string &s) {
        notes.push_back(s);
        if (m_pAll)
            m_pAll->push_back(s);
    }
    std::vector<std::string> notes;
    std::vector<std::pair<unsigned int, uintptr_t>> firsts; // every note's id and first parameter
    bool bUnterminated = false;                             // a system message without its NUL
    std::vector<KRankIndex> index;
    std::vector<KRankMessage> ranks;

private:
    std::vector<std::string> *m_pAll;
};

// The automatic play's calls this family makes, into the shared log.
class AutoPlayLog final : public KAutoPlayMarks {
public:
    explicit AutoPlayLog(std::vector<std::string> &log) : m_log(log) { g_SetAutoPlay(this); }
    ~AutoPlayLog() { g_SetAutoPlay(nullptr); }
    void NoteShopPurchaseMessage(int n) override { m_log.push_back("Note " + std::to_string(n)); }
    void AutoTownTraceEvent(int a, int b, int c, int d) override {
        m_log.push_back("Trace " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                        std::to_string(d));
    }

private:
    std::vector<std::string> &m_log;
};

// Hand-made pools, the own NPC "Toi" (index 5, server id 700) bound to the player, a main scene
// recorder, a net client that keeps what is sent and the automatic play's log.
class ChatWorld {
public:
    enum { OWN = 5, OWN_ID = 700 };
    ChatWorld() : world(&stand), net(&stand), autoplay(stand.calls), notes(&stand.calls) {
        NpcSet.Init();
        Player[CLIENT_PLAYER_INDEX].m_nIndex = OWN;
        SetNpc(OWN, OWN_ID, "Toi");
        stand.calls.clear();
        world.calls.clear();
    }
    ~ChatWorld() { NpcSet.Init(); }
    void SetNpc(int i, uint32_t id, const std::string &name) {
        NpcSet.TakeIndex(i);
        Npc[i].m_dwID = id;
        std::memset(Npc[i].m_Name, 0, sizeof(Npc[i].m_Name));
        std::memcpy(Npc[i].m_Name, name.data(), name.size() < 32 ? name.size() : 32);
    }
    // Copies the message into a buffer of its own size, so a read past it is caught.
    void Send(const std::vector<uint8_t> &m) {
        std::vector<uint8_t> copy(m);
        g_ProtocolProcess.ProcessNetMsg(copy.data());
    }

    coretest::Pools pools;
    StandInRecorder stand;
    FakeGameWorld world;
    FakeNetClient net;
    AutoPlayLog autoplay;
    NotifyRecorder notes;
};

inline std::string T(const char *pUtf8) {
    return utf2tcvn(pUtf8, 1);
}

} // namespace chattest
