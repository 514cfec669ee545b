// The core road: the real core and the real network client, without any scene, played against
// the development server on the sample world. Each stage checks the core's own records against
// the server's event record, and that no server message, item or chat line was lost.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/code_page.h"
#include "base/pak_list.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/item.h"
#include "core/player/item_list.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"
#include "core/world/core_init.h"
#include "core/world/core_shell.h"
#include "core/world/core_time.h"
#include "core/world/obj.h"
#include "core/world/obj_set.h"
#include "core/world/region.h"
#include "core/world/scene_place.h"
#include "core/world/sound.h"
#include "core/world/sub_world.h"
#include "core/world/sub_world_set.h"
#include "net/account_messages.h"
#include "net/auto_reconnect.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "net/net_client_link.h"
#include "net/protocol_process.h"
#include "net/protocol_size.h"
#include "platform/engine/audio_silent.h"
#include "platform/engine/director.h"
#include "platform/host/settings.h"
#include "road_devserver.h"
#include "support/auto_play_recorder.h"
#include "support/chat_msg_writer.h"
#include "support/core_fakes.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/item_msg_writer.h"
#include "support/log_capture.h"
#include "support/login_client.h"
#include "support/message_box_recorder.h"
#include "support/road_stages.h"

using roadtest::Devserver;
using roadtest::Event;
using testsupport::StageOutcome;

namespace {

using Clock = std::chrono::steady_clock;

// Bound of a normal stage. BeginStage turns it into one deadline, and most waits of the stage draw
// on what is left of it, so a slow first wait shortens the later ones.
constexpr int kStageMs = 15000;
constexpr int kReconnectStageMs = 20000;
constexpr int kLoopMs = 10;
constexpr int kLogicFramesPerSecond = 18;
constexpr int kNearUnits = 64;
// Used as an allowance in NpcWatch: with 4 dropped logic frames the villager may stand 64 + 4 * 5
// = 84 units from the server's position and still count as near.
constexpr int kVillagerStep = 5; // the sample world's walk, map units a frame
// Fields of the 77 (an NPC's refresh), packed, at their byte offsets.
constexpr int kMinX = 5, kMinY = 9, kMinDoing = 26, kMinParam1 = 27, kMinParam2 = 31;
// A region is 512 units wide and 1024 high, so this point is the middle of region (5, 6): 5 * 512
// + 256 = 2816 and 6 * 1024 + 512 = 6656. CheckEntry tests both the point and the region, so the
// two must change together.
constexpr int kEntryX = 2816, kEntryY = 6656;
constexpr const char *kEntrySound = "sound/sound_c001.wav";

// An unset variable and one set to nothing both come back as an empty string, so callers need no
// null check and test empty() alone.
std::string Env(const char *name) {
    const char *v = std::getenv(name);
    return v ? v : "";
}

// The core holds names and texts in TCVN3 while the literals here are UTF-8. A name with accents
// compared without this conversion would never match.
std::string Tcvn(const char *utf8) {
    return g_Utf8ToTcvn(utf8);
}

// The high half of each byte comes first, so 0x3F gives "3F" or "3f". EnterGame needs both
// spellings, because a log could print a ticket in either case and the search in Finish is
// case-sensitive.
std::string Hex(const uint8_t *p, size_t n, bool bUpper) {
    static const char *lower = "0123456789abcdef";
    static const char *upper = "0123456789ABCDEF";
    const char *digits = bUpper ? upper : lower;
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Built byte by byte in little-endian order, so p needs no alignment inside a packed message. The
// bytes are widened to unsigned before the shift, which keeps a high byte of 0x80 or more from
// being shifted into the sign of an int. Example: 00 0B 00 00 gives 0x0B00 = 2816.
int32_t I32(const unsigned char *p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
uint32_t U32(const unsigned char *p) {
    return static_cast<uint32_t>(I32(p));
}

// The distance rounded down to a whole unit, found by counting d up while the next square still
// fits: (3, 4) gives 5, and (64, 1) gives 64 because 65 * 65 = 4225 is above 4097. The arithmetic
// is all in integers, and the loop runs once per unit of distance, which suits the short distances
// inside the window.
long long Distance(long long ax, long long ay, long long bx, long long by) {
    const long long dx = ax - bx, dy = ay - by;
    long long d = 0;
    while ((d + 1) * (d + 1) <= dx * dx + dy * dy)
        ++d;
    return d;
}

std::string Point(int x, int y) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// The collected failures of one stage; the stage fails with all of them.
class Checks {
public:
    // Records a failure and goes on; the result lets a caller return early where later steps would
    // make no sense. The text is an ordinary argument, so it is built even when the check passes,
    // and whatever it reads must be valid in that case too.
    bool That(bool bOk, const std::string &what) {
        if (!bOk)
            m_failed.push_back(what);
        return bOk;
    }
    bool Ok() const { return m_failed.empty(); }
    // Joins the failures in the order they were recorded, as "first; second", so one run shows
    // everything the stage found wrong.
    StageOutcome Outcome() const {
        if (m_failed.empty())
            return StageOutcome::Pass();
        std::string reason;
        for (const std::string &f : m_failed)
            reason += (reason.empty() ? "" : "; ") + f;
        return StageOutcome::Fail(reason);
    }

private:
    std::vector<std::string> m_failed;
};

// Every dispatched message counted (the base), and copies of the few whose fields the road
// compares with the server's record. The 121 totals are the ping sync points.
class RoadDispatch final : public KDispatchRecorder {
public:
    // The copy starts with the id byte itself, so field offsets count from there: the NPC id lies
    // at byte 3 of a 76 and at byte 1 of a 77, a death or an 84.
    struct Msg {
        uint8_t id;
        std::vector<unsigned char> bytes;
    };
    // The base class counts first, so the total stored for a 121 already includes that 121.
    // CheckNothingLost relies on this when it adds one to the server's count. Calling the base
    // later would make each sync point look one message short.
    void OnDispatch(uint8_t nId, const unsigned char *pMsg) override {
        KDispatchRecorder::OnDispatch(nId, pMsg);
        if (nId == S2C_PING)
            pingTotals.push_back(m_nTotal);
        // The watched NPC's refresh, before its handler: how far the client's NPC is from the
        // server's position, and where each is heading (a walking server NPC's aim, else where it
        // stands).
        if (nId == S2C_SYNC_NPC_MIN && watchId && U32(pMsg + 1) == watchId) {
            // The id is looked up anew at each refresh, since the client may hold the NPC under
            // another index or not at all. Index 0 means not found, and then no drift is recorded.
            const int n = NpcSet.SearchID(watchId);
            if (n > 0) {
                const KNpc &npc = Npc[n];
                Drift d;
                npc.GetMpsPos(&d.x, &d.y);
                d.serverX = I32(pMsg + kMinX);
                d.serverY = I32(pMsg + kMinY);
                // The two parameters are read as a destination only while the server's NPC walks
                // or runs. In any other state they are ignored and its own position serves as the
                // aim, so a standing NPC is compared by where it stands.
                const bool bServerMoves = pMsg[kMinDoing] == do_walk || pMsg[kMinDoing] == do_run;
                d.serverAimX = bServerMoves ? I32(pMsg + kMinParam1) : d.serverX;
                d.serverAimY = bServerMoves ? I32(pMsg + kMinParam2) : d.serverY;
                d.bMoving = npc.m_Doing == do_walk || npc.m_Doing == do_run;
                d.aimX = d.bMoving ? npc.m_DestX : d.x;
                d.aimY = d.bMoving ? npc.m_DestY : d.y;
                // A running total for the whole road, not the frames dropped since the previous
                // refresh.
                d.dropped = droppedFrames;
                drifts.push_back(d);
            }
        }
        // Only these ids are copied; the rest leave through default after being counted. A stage
        // that asks Of() for an id not listed here gets an empty list, so a new comparison needs
        // its id added first.
        switch (nId) {
        case S2C_SYNC_NPC:
        case S2C_SYNC_NPC_MIN:
        case S2C_SYNC_OBJECT_ADD:
        case S2C_SYNC_OBJECT_REMOVE:
        case S2C_NET_COMMAND_REMOVE_NPC:
        case S2C_NET_COMMAND_WALK:
        case S2C_NET_COMMAND_RUN:
        case S2C_NET_COMMAND_DEATH:
        case S2C_NET_COMMAND_SET_POS:
        case S2C_SYNC_ITEM:
        case S2C_OPEN_SALE_BOX:
            break;
        default:
            return;
        }
        // A negative size marks a message of variable length. Bytes 1 and 2 then hold the length,
        // low byte first, without the id byte, hence the added one: 1E 00 means 30 and gives a
        // copy of 31 bytes.
        int n = g_GetProtocolSize(nId);
        if (n < 0)
            n = (pMsg[1] | pMsg[2] << 8) + 1;
        all.push_back({nId, std::vector<unsigned char>(pMsg, pMsg + n)});
    }
    // Counters, ping totals and copies go together, because the k-th ping total is paired with the
    // k-th answer of the same connection. It has to run when a new game connection begins
    // counting. The watch, its drifts and the dropped frames are left alone.
    void Reset() {
        Clear();
        pingTotals.clear();
        all.clear();
    }
    // The pointers lead into the vector of copies, so they hold only until the next message is
    // appended or Reset runs. Callers therefore fetch the list again after stepping the loop
    // instead of keeping it. The order is the order of dispatch.
    std::vector<const Msg *> Of(uint8_t id) const {
        std::vector<const Msg *> out;
        for (const Msg &m : all)
            if (m.id == id)
                out.push_back(&m);
        return out;
    }
    std::vector<uint32_t> pingTotals;
    std::vector<Msg> all;
    // Zero switches the watch off. NpcWatch sets it for the time of its loop and clears it again,
    // so later stages add no drifts.
    uint32_t watchId = 0;
    // Where the client's NPC stood and aimed, where the server's did, and how many logic frames
    // the loop had dropped by then.
    struct Drift {
        int x = 0, y = 0, aimX = 0, aimY = 0;
        int serverX = 0, serverY = 0, serverAimX = 0, serverAimY = 0;
        bool bMoving = false;
        long long dropped = 0;
    };
    std::vector<Drift> drifts;
    long long droppedFrames = 0;
};

// The start scene's registration: each notification id kept, then handed to the real callback.
class NotifyForwarder final : public IClientCallback {
public:
    // The id is noted before the real callback runs, and the call is passed on unchanged, so the
    // client reacts as it would without the recorder in between.
    void CoreDataChanged(unsigned int uId, uintptr_t p1, intptr_t p2) override {
        ids.push_back(uId);
        g_ClientCallback.CoreDataChanged(uId, p1, p2);
    }
    // The list is never cleared, so a count covers the whole road so far. Shop uses this: a shop
    // opened in an earlier stage would also break its "exactly once".
    int Count(unsigned int uId) const { return static_cast<int>(std::count(ids.begin(), ids.end(), uId)); }
    std::vector<unsigned int> ids;
};

// What differs between the core roads: the devserver's extra options.
struct RoadOptions {
    std::vector<std::string> devserverArgs;
};

// One run of the road, with the scene, recorders, connection helpers and server it needs. The
// stages share this state and build on one another: Login reads the roles Select picks from, Skill
// leaves the wolf's id for Pickup, and Pickup leaves the item's id for Reconnect. The core itself
// lives in globals, so two roads must not exist at the same time.
class CoreRoad {
public:
    // The dispatch recorder is hooked in before any connection exists, so no message can arrive
    // uncounted. The hook is a pointer to a member, which is why TearDown has to take it out again
    // before the members go.
    explicit CoreRoad(const RoadOptions &options) : m_options(options) {
        m_scene.bRealClock = true;
        g_ProtocolProcess.SetDispatchRecorder(&m_dispatch);
    }
    ~CoreRoad() { TearDown(); }

    // A stage list that cannot be loaded gives a failed report at once, with nothing started.
    // Otherwise Finish runs after the stages whether they passed or not, and it can still turn a
    // passing report into a failed one.
    testsupport::RoadReport Play(const std::vector<std::string> &stages) {
        testsupport::StageList list;
        std::string error;
        testsupport::RoadReport report;
        if (!testsupport::LoadStages(ROAD_STAGES_FILE, list, error)) {
            report.bFailed = true;
            report.failure = error;
            return report;
        }
        testsupport::RoadRunner runner(list, testsupport::RoadKind::Core);
        const std::map<std::string, std::function<StageOutcome()>> all = {
            {"start", [this] { return Start(); }},         {"login", [this] { return Login(); }},
            {"select", [this] { return Select(); }},       {"world", [this] { return World(); }},
            {"npc", [this] { return NpcWatch(); }},        {"walk", [this] { return Walk(); }},
            {"skill", [this] { return Skill(); }},         {"pickup", [this] { return Pickup(); }},
            {"chat", [this] { return Chat(); }},           {"shop", [this] { return Shop(); }},
            {"reconnect", [this] { return Reconnect(); }}, {"logout", [this] { return Logout(); }},
            {"create", [this] { return Create(); }},
        };
        // at() throws for a name that is not in the table, so a misspelt stage stops the test
        // instead of being left out unnoticed.
        for (const std::string &s : stages)
            runner.Add(s, all.at(s));
        report = runner.Run();
        Finish(report);
        return report;
    }

private:
    // ---- the loop, as the main scene's update would run it

    void Step() {
        IR_UpdateTime(); // the drawn frame's clock refresh
        // Logic frames run only when the pump allows it. While it does not, the timer still moves
        // on, and the next permitted call catches up within the limit of LogicFrames.
        if (g_PumpNetwork(m_reconnect, m_pShell))
            LogicFrames();
        g_ReconnectWatchdog(m_reconnect);
        // Noted after both the pump and the watchdog, as either may move the state. It is sampled
        // once per loop, so a state entered and left within a single loop would not appear in the
        // list.
        NoteReconnectState();
        // While the reconnect waits, each loop is one second on the scene's clock.
        if (m_reconnect.m_nReconnectState == CAutoReconnect::RECONNECT_WAIT) {
            // The offset is set so that the next reading is one second later even if real time has
            // not moved. With real time at 1000 and no offset, now is 1000 and the offset becomes
            // 1; the next loop reads 1001 and sets 2. A countdown of 15 seconds thus passes in
            // about 15 loops, not in 15 real seconds.
            const int64_t now = static_cast<int64_t>(m_scene.WallClockSeconds());
            m_scene.nClockOffset = now + 1 - static_cast<int64_t>(std::time(nullptr));
        }
        // The record read often, so each answer stays small; a failed read fails the next check.
        if (m_pShell) {
            std::string error;
            m_server.Refresh(error);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kLoopMs));
    }

    void LogicFrames() {
        // The frame number is worked out from the total elapsed time, not added up per loop, so
        // rounding never accumulates: 250 ms give 4 frames and 1000 ms give 18. The product is
        // taken in long long to keep a long run from overflowing.
        const long long target = static_cast<long long>(g_cTimer.GetElapse()) * kLogicFramesPerSecond / 1000;
        // As the main scene does: a stalled loop catches up three frames and drops the rest,
        // so under load a walking NPC lags the server's by the frames dropped.
        if (target - m_nFrames > 3) {
            // With 10 frames done and a target of 20, 7 are counted as dropped, the frame number
            // jumps to 17 and the loop below runs 3. The number therefore includes dropped frames
            // and is not the count of Breathe calls.
            m_dispatch.droppedFrames += target - 3 - m_nFrames;
            m_nFrames = target - 3;
        }
        while (m_nFrames < target) {
            ++m_nFrames;
            m_pShell->Breathe();
        }
    }

    // The reconnect's states as they change.
    void NoteReconnectState() {
        // Repeated values are folded into one, so the list reads as a sequence of changes, which
        // Reconnect compares with the full expected sequence.
        const int now = m_reconnect.m_nReconnectState;
        if (m_states.empty() || m_states.back() != now)
            m_states.push_back(now);
    }

    // Loops until cond holds or the bound passes; false with the reason then.
    bool LoopUntil(const std::function<bool()> &cond, int timeoutMs, const std::string &what, Checks &checks,
                   const std::function<void()> &each = {}) {
        // The order per loop is the action, one step, then the condition. The condition is not
        // looked at before the first step, and with a bound of zero or less the loop does not run
        // at all: the wait fails even if the condition already holds. Callers that must get a
        // chance late in a stage pass at least 1000 ms.
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            if (each)
                each();
            Step();
            if (cond())
                return true;
        }
        return checks.That(false, what + " not within " + std::to_string(timeoutMs / 1000) + " s");
    }

    // Goes negative once the deadline has passed, which makes a following LoopUntil fail
    // immediately.
    int RemainingMs() const {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(m_stageEnd - Clock::now()).count());
    }
    void BeginStage(int boundMs = kStageMs) { m_stageEnd = Clock::now() + std::chrono::milliseconds(boundMs); }

    // The error is passed by reference and read inside That, after Refresh has filled it, so the
    // recorded text is the one from this call.
    bool Refresh(Checks &checks) {
        std::string error;
        return checks.That(m_server.Refresh(error), error);
    }
    // Waits until the server's record holds at least nCount matching events from index from
    // onwards. With from left at 0 the count covers the whole road, so a repeated event needs a
    // growing nCount or a starting index taken before the action. The deadline is the stage's, so
    // BeginStage must have run.
    bool WaitEvent(const std::string &name, const std::string &text, size_t nCount, Checks &checks, size_t from = 0) {
        const Clock::time_point end = m_stageEnd;
        std::string error;
        while (Clock::now() < end) {
            if (!m_server.Refresh(error))
                return checks.That(false, error);
            if (m_server.Named(name, text, from).size() >= nCount)
                return true;
            // During the account login there is no game client to pump, and after Logout there is
            // none any more. The wait then only sleeps between readings of the record.
            if (m_pShell && g_pClient)
                Step();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(kLoopMs));
        }
        return checks.That(false, "no \"" + name + (text.empty() ? "" : " " + text) + "\" in the server's record");
    }

    // ---- own records

    static KPlayer &Me() { return Player[CLIENT_PLAYER_INDEX]; }
    // Zero stands for "no NPC", including the time before the core has its player array. The
    // callers test for a positive index.
    static int MyNpc() { return Player ? Me().m_nIndex : 0; }
    // The flag alone is not enough, because the stages go on to read the own NPC; both must hold
    // before anything is looked up by its index.
    static bool InWorld() { return m_bIsPlayerInGame.load() == 1 && MyNpc() > 0; }
    static void Position(int n, int &x, int &y) { Npc[n].GetMpsPos(&x, &y); }
    // Takes an index into the window's regions, not a region id. A window that is not loaded or a
    // slot outside the array gives -1, so an NPC that belongs to no region fails a comparison
    // instead of causing a read outside the array.
    static int RegionIdOfSlot(int slot) {
        return SubWorld[0].m_Region && slot >= 0 && slot < MAX_REGION ? SubWorld[0].m_Region[slot].m_RegionID : -1;
    }
    static int RegionIdOf(int n) { return RegionIdOfSlot(Npc[n].m_RegionIndex); }
    // NPC indexes by TCVN3 name, newest first.
    static std::vector<int> NpcsNamed(const std::string &tcvn) {
        // The used indexes form a chain that starts from 0 and ends when 0 comes back, which is
        // also why 0 is never a real NPC here.
        std::vector<int> out;
        for (int i = NpcSet.GetNextIdx(0); i; i = NpcSet.GetNextIdx(i))
            if (tcvn == Npc[i].m_Name)
                out.push_back(i);
        return out;
    }
    static int NpcCount() {
        int n = 0;
        for (int i = NpcSet.GetNextIdx(0); i; i = NpcSet.GetNextIdx(i))
            ++n;
        return n;
    }
    // Sorted, so that lists taken before and after the reconnect can be compared without regard to
    // order and searched with binary_search. The walk goes through the item list's own first and
    // next calls, so nothing else may walk that list in the middle of it.
    static std::vector<uint32_t> BagItemIds() {
        std::vector<uint32_t> ids;
        for (PlayerItem *p = Me().m_ItemList.GetFirstItem(); p && p->nIdx; p = Me().m_ItemList.GetNextItem())
            ids.push_back(Item[p->nIdx].GetID());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The entry sound as the audio engine gets it: the asset path, or the cache copy the core
    // extracts from the paks.
    int EntrySounds() const {
        // The result -1 means the path resolves to no file, which is different from 0, a sound
        // that exists but was not played. The count spans the whole road: 1 after the first entry,
        // 2 after the reconnect.
        const std::string path = ResolveCachedSoundPath(kEntrySound, "sound\\");
        if (path.empty())
            return -1;
        const std::string call = "playEffect " + path + " 0";
        return static_cast<int>(std::count(m_audio.calls().begin(), m_audio.calls().end(), call));
    }
    std::string EntrySoundText(int nWanted) const {
        const int n = EntrySounds();
        if (n < 0)
            return std::string("the entry sound \"") + kEntrySound +
                   "\" resolves to no file: the core looks it up in the paks as \"\\sound\\sound_c001.wav\"";
        return "the entry sound played " + std::to_string(n) + " times, not " + std::to_string(nWanted) + AudioRecord();
    }
    std::string AudioRecord() const {
        std::string s = " (audio record:";
        for (const std::string &c : m_audio.calls())
            s += " [" + c + "]";
        return s + ")";
    }
    bool HasMessage(const std::string &tcvn) const {
        return std::find(m_scene.messages.begin(), m_scene.messages.end(), tcvn) != m_scene.messages.end();
    }
    // A plain prefix match, so the caller's closing space or bar matters: "NotifyChannelID WORLD|"
    // does not match a longer channel name that begins with WORLD.
    std::vector<std::string> SceneCalls(const std::string &prefix) const {
        std::vector<std::string> out;
        for (const std::string &c : m_scene.calls)
            if (c.compare(0, prefix.size(), prefix) == 0)
                out.push_back(c);
        return out;
    }

    // ---- nothing lost: the ping sync points of the current game connection

    // Waits for a sync point after this moment, then compares every one so far: the dispatch
    // total when the client's handler takes the k-th 121 equals the server's count before its
    // k-th answer, plus that 121.
    void CheckNothingLost(Checks &checks) {
        if (!Refresh(checks))
            return;
        // The last successful login marks the connection now in use. Answers given on the
        // connection before a reconnect are left out that way, matching the recorder, which was
        // reset for the new connection.
        const int login = m_server.LastIndex("game-login", "ok");
        if (!checks.That(login >= 0, "no game login in the server's record"))
            return;
        // A sync point older than this call would not cover the messages the stage has just
        // caused, so the loop insists on one more answer than there are now.
        const size_t before = Echoes(login).size();
        // May run up to 5 seconds past the stage's deadline, but for no more than 8 seconds. With
        // 2 seconds left in the stage it gets 7; with 10 left it gets 8.
        const Clock::time_point end =
            std::min(m_stageEnd + std::chrono::seconds(5), Clock::now() + std::chrono::seconds(8));
        std::vector<Event> echoes;
        while (Clock::now() < end) {
            Step();
            std::string error;
            if (!m_server.Refresh(error)) {
                checks.That(false, error);
                return;
            }
            echoes = Echoes(login);
            // The record can show an answer before the client has dispatched it, so both sides
            // must have reached this point. The client may already be ahead of the last reading,
            // which is why the comparison below stops at the number of recorded answers.
            if (echoes.size() > before && m_dispatch.pingTotals.size() >= echoes.size())
                break;
        }
        if (!checks.That(echoes.size() > before, "no ping sync point"))
            return;
        if (!checks.That(m_dispatch.pingTotals.size() >= echoes.size(),
                         "the server answered " + std::to_string(echoes.size()) + " pings, the client took " +
                             std::to_string(m_dispatch.pingTotals.size())))
            return;
        // If the server had sent 40 messages before its answer, the client's total at that answer
        // must be 41. A total of 40 gives a difference of 1, a lost message; 42 gives -1, a
        // doubled one. The totals are cumulative, so one loss would show again at each later ping,
        // and the first mismatch ends the check.
        for (size_t k = 0; k < echoes.size(); ++k) {
            const long long sent = echoes[k].Number("sent");
            const long long took = static_cast<long long>(m_dispatch.pingTotals[k]);
            const long long diff = sent + 1 - took;
            if (diff > 0) {
                checks.That(false, std::to_string(diff) + (diff == 1 ? " message lost" : " messages lost") +
                                       " before ping " + std::to_string(k + 1));
                return;
            }
            if (diff < 0) {
                checks.That(false, std::to_string(-diff) + (diff == -1 ? " message doubled" : " messages doubled") +
                                       " before ping " + std::to_string(k + 1));
                return;
            }
        }
    }
    // The ping answers on the connection that logged in at index login.
    std::vector<Event> Echoes(int login) const {
        // The first answer after the login names the connection, and answers with another
        // connection value are removed. The list is empty as long as no ping has been answered
        // yet.
        std::vector<Event> echoes = m_server.Named("ping-echo", {}, static_cast<size_t>(login));
        if (echoes.empty())
            return echoes;
        const std::string conn = echoes.front().Field("conn");
        echoes.erase(
            std::remove_if(echoes.begin(), echoes.end(), [&](const Event &e) { return e.Field("conn") != conn; }),
            echoes.end());
        return echoes;
    }

    // ---- stages

    StageOutcome Start() {
        // Returns early where the next steps cannot work, without the paths or the server; the
        // later checks are collected together. The stage has no deadline of its own, so the waits
        // bound to one must not be used here.
        Checks checks;
        const std::string devserver = Env("ROAD_DEVSERVER");
        const std::string world = Env("ROAD_WORLD");
        if (!checks.That(!devserver.empty() && !world.empty(),
                         "ROAD_DEVSERVER and ROAD_WORLD name the devserver and the world (CTest sets them)"))
            return checks.Outcome();
        m_run = m_tmp.path() + "/run";
        std::string error;
        // 1. The devserver, on ephemeral ports.
        if (!checks.That(m_server.Start(devserver, world, m_run, m_tmp.path(), m_options.devserverArgs, error), error))
            return checks.Outcome();
        // 2. Its settings into the store.
        std::ifstream ini(m_server.settings);
        checks.That(static_cast<bool>(ini), "cannot read " + m_server.settings);
        std::string line;
        while (std::getline(ini, line)) {
            // Split at the first equals sign, so a value may contain further ones. Empty lines,
            // lines starting with # and lines without the sign are passed over.
            const size_t eq = line.find('=');
            if (line.empty() || line[0] == '#' || eq == std::string::npos)
                continue;
            // Also drops a carriage return at the end of a line. A string of blanks only becomes
            // empty: the first erase removes everything, and the second then starts at 0, since
            // npos + 1 wraps round to 0.
            auto trim = [](std::string s) {
                s.erase(0, s.find_first_not_of(" \t"));
                s.erase(s.find_last_not_of(" \t\r") + 1);
                return s;
            };
            host::setSetting(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
        }
        // The server picks its ports at each start, so this equality proves that the settings just
        // stored are the ones the client reads, not a default.
        checks.That(g_AccountPortSetting() == m_server.accountPort, "net.account_port is the ready line's port");
        checks.That(!g_IsAccountAddressRefused("127.0.0.1"), "loopback accepted through net.refused_account_prefixes");
        // 3. The world's paks and package list in the writable data folder.
        const std::string data = m_run + "/writable/data/";
        for (const char *pak : {"data_01.pak", "data_02.pak", "data_03.pak", "data_04.pak"})
            checks.That(testsupport::WriteFile(data + pak, testsupport::ReadFile(world + "/paks/" + pak)),
                        std::string("cannot copy ") + pak);
        checks.That(testsupport::WriteFile(data + "package.ini", testsupport::ReadFile(world + "/assets/package.ini")),
                    "cannot copy package.ini");
        // The root must point at the run's writable folder before the list is opened by its
        // relative path, and the paks must be open before the core starts, because the checks at
        // the end of this stage expect its tables to be filled.
        testsupport::UseDataRoot(m_run + "/writable");
        g_InstallPakAssetHooks();
        const int nPaks = g_pcPakList.Open("data\\package.ini");
        checks.That(nPaks == 4, "the pak list opened " + std::to_string(nPaks) + " paks, not 4");
        // 4. The scene place and the network client before the core starts.
        g_RegisterScenePlace();
        g_InstallNetClient();
        // Points at a member, so the global has to be reset before this object goes; TearDown does
        // that.
        g_pSound = &m_audio;
        // 5. The recording scene, automatic play and recorders are members.
        // 6. The core, and the start scene's callback.
        m_pShell = CoreGetShell();
        m_pShell->SetCallDataChangedNofify(&m_notify);

        // The text is built even when the list is empty, so front() has to stay behind the test
        // for emptiness.
        checks.That(m_boxes.boxes().empty(),
                    "a message box at start-up: " + (m_boxes.boxes().empty() ? "" : m_boxes.boxes().front().text));
        checks.That(g_OrdinSkillsSetting.GetHeight() == 4,
                    "Skills.txt has " + std::to_string(g_OrdinSkillsSetting.GetHeight()) + " lines, not 4");
        checks.That(g_nHandSkill == 1, "the hand skill is " + std::to_string(g_nHandSkill) + ", not 1");
        checks.That(g_NpcSetting.GetHeight() > 1, "no NPC template of NpcS.txt");
        return checks.Outcome();
    }

    // The account part of a login up to the role list. Failures that leave nothing more to read
    // end it, while a wrong result or echo is only noted and the reading goes on.
    bool LogIn(const std::string &account, bool bZeroFiller, Checks &checks) {
        const std::string digest = testsupport::LoginClient::Digest(account);
        // The digest is remembered before it is used, so Finish looks for it in the logs even if
        // this login fails halfway.
        m_secrets.insert(digest);
        testsupport::LoginClient::Choose(m_server.accountPort, account, digest);
        if (!checks.That(m_login.ConnectAccount(), "cannot connect to the account server"))
            return false;
        if (!checks.That(m_login.SendLogin(bZeroFiller), "login not sent"))
            return false;
        testsupport::LoginClient::LoginAnswer answer;
        if (!checks.That(m_login.ReadLoginAnswer(answer), "no login answer"))
            return false;
        checks.That(answer.result == 1, "login answer " + std::to_string(answer.result) + ", not 1");
        checks.That(answer.echoEqual, "the login answer's echo differs");
        if (!checks.That(m_login.ReadRoleList(), "no role list"))
            return false;
        // The record keeps earlier logins, so the n-th login of an account waits for n matching
        // events. The map starts an unknown account at 0, and the increment makes the first wait
        // expect 1.
        return WaitEvent("account-login", "account=" + account + " result=1", ++m_nLogins[account], checks);
    }

    StageOutcome Login() {
        Checks checks;
        BeginStage();
        if (!LogIn("tester", false, checks))
            return checks.Outcome();
        checks.That(m_nNumRole == 2, "role count " + std::to_string(m_nNumRole) + ", not 2");
        // The two entries are read only when the server reported at least two roles; otherwise
        // they might hold nothing from this login.
        if (m_nNumRole >= 2) {
            checks.That(Tcvn("Kiếm Khách") == m_RoleList[0].szName, "role 0 is not Kiếm Khách");
            checks.That(m_RoleList[0].bySeries == 0 && m_RoleList[0].nLevel == 5, "role 0 is not series 0, level 5");
            checks.That(Tcvn("Lan Anh") == m_RoleList[1].szName, "role 1 is not Lan Anh");
            checks.That(m_RoleList[1].bySeries == 2 && m_RoleList[1].nLevel == 3, "role 1 is not series 2, level 3");
        }
        return checks.Outcome();
    }

    // The notice read, the game login made, and from there the main scene's state.
    bool EnterGame(testsupport::LoginClient::Scene scene, Checks &checks) {
        KSelectRoleNotice notice{};
        if (!checks.That(m_login.ReadNotice(notice), "no game-server notice"))
            return false;
        // Stored right after the notice is read and before the game login uses it, in both
        // spellings of Hex.
        m_secrets.insert(Hex(notice.aTicket, sizeof(notice.aTicket), true));
        m_secrets.insert(Hex(notice.aTicket, sizeof(notice.aTicket), false));
        checks.That(notice.nResult == 1, "notice result " + std::to_string(notice.nResult));
        const uint8_t loopback[4] = {127, 0, 0, 1};
        checks.That(std::memcmp(notice.aAddress, loopback, 4) == 0, "the notice's address is not 127.0.0.1");
        checks.That(notice.nPort == m_server.gamePort, "the notice's port is not the game port");
        // Has to come before the game login: the server counts per connection, and the client's
        // total must start from zero with it. A reset after the login could discard messages that
        // have already arrived, and the difference would then look like a loss.
        m_dispatch.Reset();
        if (!checks.That(m_login.EnterGame(notice, scene), "the game login failed"))
            return false;
        // The reconnect logic starts afresh for the new connection, so the watchdog in Step does
        // not act on a state left from an earlier one.
        m_reconnect.Init();
        checks.That(g_pClient && g_pClient->IsConnected(), "the game connection is not connected");
        checks.That(g_pAcclient == nullptr, "the account connection is still there");
        return true;
    }

    StageOutcome Select() {
        Checks checks;
        BeginStage();
        const std::string role = Tcvn("Kiếm Khách");
        if (!checks.That(m_login.SendSelectRole(role.c_str()), "choice not sent"))
            return checks.Outcome();
        if (!EnterGame(testsupport::LoginClient::Scene::Selection, checks))
            return checks.Outcome();
        WaitEvent("role-select", {}, 1, checks);
        WaitEvent("game-login", "ok", 1, checks);
        return checks.Outcome();
    }

    // In the world at the entry, with what the entry brings.
    void CheckEntry(Checks &checks, int nEntries) {
        // nEntries is the number of world entries on this road so far, this one included, because
        // the events below are counted from the start of the record.
        if (!LoopUntil([] { return InWorld(); }, RemainingMs(), "in the world", checks))
            return;
        WaitEvent("sync-end-ack", {}, static_cast<size_t>(nEntries), checks);
        WaitEvent("ladder", "1", static_cast<size_t>(nEntries), checks);
        const int me = MyNpc();
        // The recorder was reset just before the game login, so the first 76 kept is the first of
        // this entry. Seven bytes are needed because the id takes bytes 3 to 6.
        const auto npcs = m_dispatch.Of(S2C_SYNC_NPC);
        checks.That(!npcs.empty() && npcs.front()->bytes.size() >= 7 &&
                        Npc[me].m_dwID == U32(npcs.front()->bytes.data() + 3),
                    "the own NPC is not the server's first 76");
        checks.That(SubWorld[0].m_nMapID == 1, "map " + std::to_string(SubWorld[0].m_nMapID) + ", not 1");
        checks.That(Tcvn("Làng Thử") == SubWorld[0].m_szMapName, "the map is not Làng Thử");
        int x = 0, y = 0;
        Position(me, x, y);
        checks.That(x == kEntryX && y == kEntryY, "own NPC at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
        checks.That(RegionIdOf(me) == g_MakeRegionId(5, 6), "own NPC not in region (5, 6)");
        checks.That(Npc[me].m_SkillList.FindSame(1) > 0, "skill 1 not in the skill list");
    }

    StageOutcome World() {
        Checks checks;
        BeginStage();
        CheckEntry(checks, 1);
        // The items of the entry, by the ids the server sent.
        std::vector<uint32_t> ids;
        for (const RoadDispatch::Msg *m : m_dispatch.Of(S2C_SYNC_ITEM)) {
            testsupport::SyncItemFields f;
            if (testsupport::ReadSyncItem(m->bytes.data(), m->bytes.size(), &f))
                ids.push_back(f.uId);
        }
        int nPotions = 0, nScrolls = 0;
        for (uint32_t id : ids) {
            // A result of 0 means the server sent the item but the bag does not hold it. The genre
            // is read only for a found entry, so an unknown item counts as neither potion nor
            // scroll.
            const int entry = Me().m_ItemList.SearchID(id);
            checks.That(entry > 0, "item " + std::to_string(id) + " not in the bag");
            nPotions += entry > 0 && Item[entry].GetGenre() == 1 ? 1 : 0;
            nScrolls += entry > 0 && Item[entry].GetGenre() == 5 ? 1 : 0;
        }
        checks.That(nPotions == 4, std::to_string(nPotions) + " potions in the bag, not 4");
        checks.That(nScrolls == 2,
                    std::to_string(nScrolls) + " scrolls in the bag, not the portal scroll and the charm");
        checks.That(EntrySounds() == 1, EntrySoundText(1));
        CheckNothingLost(checks);
        return checks.Outcome();
    }

    StageOutcome NpcWatch() {
        Checks checks;
        BeginStage();
        const std::string villager = Tcvn("Dân Làng");
        const Clock::time_point end = Clock::now() + std::chrono::seconds(8);
        bool bAlways = true;
        const auto first = NpcsNamed(villager);
        // The villager is followed by name, so the name has to be unique; with two of them the
        // watch could compare the wrong one.
        if (!checks.That(first.size() == 1, "Dân Làng is not once in the NPC set"))
            return checks.Outcome();
        m_dispatch.watchId = Npc[first.front()].m_dwID;
        // The watch is on and the old drifts are gone before the first step, so the list holds
        // only refreshes from the loop below.
        m_dispatch.drifts.clear();
        while (Clock::now() < end) {
            Step();
            const auto found = NpcsNamed(villager);
            // The window has nine regions in slots 0 to 8. An index outside them means the
            // villager was no longer placed in the window, even if the NPC set still holds it.
            if (found.size() != 1 || Npc[found.front()].m_RegionIndex < 0 || Npc[found.front()].m_RegionIndex > 8)
                bAlways = false;
        }
        m_dispatch.watchId = 0;
        checks.That(bAlways, "Dân Làng left the window during the 8 s");
        // At each refresh the client's villager stood near the server's.
        checks.That(!m_dispatch.drifts.empty(), "no refresh of Dân Làng in 8 s");
        // Near it (each frame the loop dropped lets the walking villager lag one step more), or on
        // its way to where the server's goes: a loaded machine delays the walk's message or the
        // server's frames by more than any allowance, while the messages still come in order, so
        // the client's aim at each refresh is the server's.
        for (const RoadDispatch::Drift &d : m_dispatch.drifts) {
            const long long units = Distance(d.x, d.y, d.serverX, d.serverY);
            const bool bNear = units <= kNearUnits + d.dropped * kVillagerStep;
            const bool bSameAim = Distance(d.aimX, d.aimY, d.serverAimX, d.serverAimY) <= kNearUnits;
            // Stops at the first bad refresh. The later ones would mostly repeat the same
            // deviation and bury the first under similar lines.
            if (!checks.That(bNear || bSameAim,
                             "Dân Làng " + std::to_string(units) + " units from the server's position (" +
                                 std::to_string(d.dropped) + " frames dropped), " +
                                 (d.bMoving ? "heading for " : "standing at ") + Point(d.aimX, d.aimY) +
                                 ", the server's for " + Point(d.serverAimX, d.serverAimY)))
                break;
        }
        std::set<uint32_t> seen;
        // The set refuses an id it already holds, so second is false exactly for a duplicate.
        for (int i = NpcSet.GetNextIdx(0); i; i = NpcSet.GetNextIdx(i))
            checks.That(seen.insert(Npc[i].m_dwID).second, "two NPCs with id " + std::to_string(Npc[i].m_dwID));
        WaitEvent("npc-sent", {}, 1, checks);
        return checks.Outcome();
    }

    StageOutcome Walk() {
        Checks checks;
        BeginStage();
        const int me = MyNpc();
        int x0 = 0, y0 = 0;
        Position(me, x0, y0);
        const auto far = [&] {
            int x = 0, y = 0;
            Position(MyNpc(), x, y);
            return x >= x0 + 400;
        };
        // The direction is given again before each step, so the walk goes on until the goal is
        // reached. From the entry at x = 2816 the goal is x = 3216, which lies in the column 3216
        // / 512 = 6, hence region (6, 6) below.
        if (!LoopUntil(far, RemainingMs(), "400 units east", checks, [this] { m_pShell->Goto(48, 0); }))
            return checks.Outcome();
        // Standing: a few loops without a direction.
        for (int i = 0; i < 30; ++i)
            Step();
        checks.That(RegionIdOf(MyNpc()) == g_MakeRegionId(6, 6), "own NPC not in region (6, 6)");
        checks.That(RegionIdOfSlot(SubWorld[0].m_nCenterRegion) == g_MakeRegionId(6, 6),
                    "the window's centre is not region (6, 6)");
        int x = 0, y = 0;
        Position(MyNpc(), x, y);
        // The server's position follows the walk.
        const auto serverNear = [&] {
            std::string error;
            if (!m_server.Refresh(error))
                return false;
            // The server records walking and running as separate events. The later of the two
            // holds its newest position; -1 means that neither has been recorded yet.
            const int i = std::max(m_server.LastIndex("walk"), m_server.LastIndex("run"));
            if (i < 0)
                return false;
            const Event &e = m_server.Events()[static_cast<size_t>(i)];
            return Distance(e.Number("x"), e.Number("y"), x, y) <= kNearUnits;
        };
        LoopUntil(serverNear, std::max(RemainingMs(), 1000), "the server's position within 64 units", checks);
        // An NPC may leave the window and come back during the walk, so its presence after an 84
        // is accepted if a 76 with the same id follows. The entries point into the list of all
        // messages, so comparing addresses finds the very message and "after" means later in
        // dispatch order. An 84 that follows the return gets its own turn.
        for (const RoadDispatch::Msg *m : m_dispatch.Of(S2C_NET_COMMAND_REMOVE_NPC)) {
            const uint32_t id = U32(m->bytes.data() + 1);
            bool bBack = false; // a 76 after its 84 brought it back
            bool bAfter = false;
            for (const RoadDispatch::Msg &a : m_dispatch.all) {
                if (&a == m)
                    bAfter = true;
                else if (bAfter && a.id == S2C_SYNC_NPC && U32(a.bytes.data() + 3) == id)
                    bBack = true;
            }
            checks.That(bBack || NpcSet.SearchID(id) == 0,
                        "NPC " + std::to_string(id) + " still in the set after its 84");
        }
        CheckNothingLost(checks);
        return checks.Outcome();
    }

    // The nearest NPC of that name to the own one.
    static int Nearest(const std::string &tcvn) {
        // Zero when no NPC has that name. The comparison is strict, so of two at equal distance
        // the first in the list, the newer one, is kept.
        int best = 0;
        long long bestDistance = 0;
        int x = 0, y = 0;
        Position(MyNpc(), x, y);
        for (int n : NpcsNamed(tcvn)) {
            int nx = 0, ny = 0;
            Position(n, nx, ny);
            const long long d = Distance(x, y, nx, ny);
            if (!best || d < bestDistance)
                best = n, bestDistance = d;
        }
        return best;
    }

    StageOutcome Skill() {
        Checks checks;
        BeginStage();
        const int wolf = Nearest(Tcvn("Sói Xám"));
        if (!checks.That(wolf > 0, "no Sói Xám in the window"))
            return checks.Outcome();
        // The wolf is followed by its id from here on, and the index is looked up again each time,
        // since an index may be freed and reused once the NPC is gone.
        const uint32_t wolfId = Npc[wolf].m_dwID;
        m_wolfId = wolfId;
        const int64_t exp = Me().m_nExp;
        const size_t from = m_server.Events().size();
        // A value is added only when it differs from the one before. Read backwards, the list must
        // be in rising order: 60, 40, 20 passes, while 40, 45 would not. At least two values are
        // required, so that one hit or more was seen before the death.
        std::vector<int> lives;
        bool bDeadLifeZero = false;
        const auto dead = [&] {
            const int n = NpcSet.SearchID(wolfId);
            for (const RoadDispatch::Msg *m : m_dispatch.Of(S2C_NET_COMMAND_DEATH))
                if (U32(m->bytes.data() + 1) == wolfId) {
                    // Read in the first loop that sees the death message, because the dead NPC may
                    // leave the set soon afterwards and its life could no longer be checked.
                    bDeadLifeZero = n > 0 && Npc[n].m_CurrentLife == 0;
                    return true;
                }
            if (n > 0 && (lives.empty() || lives.back() != Npc[n].m_CurrentLife))
                lives.push_back(Npc[n].m_CurrentLife);
            return false;
        };
        // Orders the skill at once when the own NPC has another target or none. Otherwise the
        // order is repeated only while the frame number is a multiple of 9, about twice a second
        // at 18 frames, so the core is not flooded with orders.
        const auto attack = [&] {
            const int n = NpcSet.SearchID(wolfId);
            // Again after each refusal: while the own NPC is not casting at it.
            if (n > 0 && Npc[MyNpc()].m_SelectedNpc != n)
                m_pShell->LockSomeoneUseSkill(n, 1);
            else if (n > 0 && (m_nFrames % 9) == 0)
                m_pShell->LockSomeoneUseSkill(n, 1);
        };
        if (!LoopUntil(dead, RemainingMs(), "the wolf's death", checks, attack))
            return checks.Outcome();
        checks.That(lives.size() >= 2 && std::is_sorted(lives.rbegin(), lives.rend()),
                    "the wolf's life did not fall at each hit");
        checks.That(bDeadLifeZero, "the wolf's life is not 0 after its death");
        const int me = MyNpc();
        checks.That(Npc[me].m_CurrentLife < Npc[me].m_CurrentLifeMax, "the wolf never bit back");
        checks.That(Me().m_nExp > exp, "no experience from the kill");
        WaitEvent("skill", "target=" + std::to_string(wolfId), 1, checks, from);
        WaitEvent("kill", "npc=" + std::to_string(wolfId), 1, checks, from);
        CheckNothingLost(checks);
        return checks.Outcome();
    }

    StageOutcome Pickup() {
        Checks checks;
        BeginStage();
        // The drop: the first ground object (id 1000 and up) after the wolf's death.
        uint32_t dropId = 0;
        const auto dropped = [&] {
            bool bDead = false;
            // The copies are kept from the game login on, so the wolf's death from the previous
            // stage is still in the list. The object's id is at byte 4 here but at byte 1 of its
            // removal. The wait also requires the object in the client's set, since the next step
            // locks it by index.
            for (const RoadDispatch::Msg &m : m_dispatch.all) {
                if (m.id == S2C_NET_COMMAND_DEATH && U32(m.bytes.data() + 1) == m_wolfId)
                    bDead = true;
                else if (bDead && m.id == S2C_SYNC_OBJECT_ADD && U32(m.bytes.data() + 4) >= 1000) {
                    dropId = U32(m.bytes.data() + 4);
                    break;
                }
            }
            return dropId != 0 && ObjSet.FindID(dropId) > 0;
        };
        if (!LoopUntil(dropped, RemainingMs(), "the drop", checks))
            return checks.Outcome();
        // The amounts are taken before the pick-up is ordered; taken later they might already
        // include its answer.
        const int nMoneyBefore = Me().m_ItemList.GetMoney(ITEM_ROOM_BAG);
        const size_t nItemsBefore = m_dispatch.Of(S2C_SYNC_ITEM).size();
        const size_t from = m_server.Events().size();
        m_pShell->LockObjectAction(ObjSet.FindID(dropId));
        const auto removed = [&] {
            for (const RoadDispatch::Msg *m : m_dispatch.Of(S2C_SYNC_OBJECT_REMOVE))
                if (U32(m->bytes.data() + 1) == dropId)
                    return ObjSet.FindID(dropId) == 0;
            return false;
        };
        if (!LoopUntil(removed, RemainingMs(), "the drop's removal", checks))
            return checks.Outcome();
        if (!WaitEvent("pickup", "obj=" + std::to_string(dropId), 1, checks, from))
            return checks.Outcome();
        for (int i = 0; i < 20; ++i)
            Step(); // a doubled answer would show now
        const auto picks = m_server.Named("pickup", "obj=" + std::to_string(dropId), from);
        size_t nRemoves = 0;
        for (const RoadDispatch::Msg *m : m_dispatch.Of(S2C_SYNC_OBJECT_REMOVE))
            nRemoves += U32(m->bytes.data() + 1) == dropId ? 1 : 0;
        checks.That(nRemoves == 1, std::to_string(nRemoves) + " removals of the drop, not one");
        checks.That(picks.size() == 1, std::to_string(picks.size()) + " pick-ups recorded, not one");
        // The item at the place and cell the pick-up sent, or the money in the bag.
        LoopUntil(
            [&] {
                // The drop may be an item or money, and either one ends the wait. The checks that
                // follow apply to an item only.
                return m_dispatch.Of(S2C_SYNC_ITEM).size() > nItemsBefore ||
                       Me().m_ItemList.GetMoney(ITEM_ROOM_BAG) > nMoneyBefore;
            },
            std::max(RemainingMs(), 1000), "the picked item or money", checks);
        const auto items = m_dispatch.Of(S2C_SYNC_ITEM);
        if (items.size() > nItemsBefore) {
            testsupport::SyncItemFields f;
            checks.That(testsupport::ReadSyncItem(items.back()->bytes.data(), items.back()->bytes.size(), &f),
                        "109 unread");
            const int entry = Me().m_ItemList.SearchID(f.uId);
            checks.That(entry > 0, "the picked item is not in the bag");
            m_pickedId = f.uId;
            if (entry > 0 && !picks.empty()) {
                // The item list offers no direct way here from the entry index to the cell, so the
                // list is walked for it. If nothing matches, p stays null and the check fails
                // without reading through it.
                const PlayerItem *p = nullptr;
                for (PlayerItem *q = Me().m_ItemList.GetFirstItem(); q && q->nIdx; q = Me().m_ItemList.GetNextItem())
                    if (q->nIdx == entry)
                        p = q;
                checks.That(p && p->nX == picks.front().Number("x") && p->nY == picks.front().Number("y"),
                            "the picked item is not at the cell the pick-up sent");
            }
        }
        checks.That(!HasMessage(Tcvn("Khoảng trống trong túi không đủ")), "the bag had no room");
        return checks.Outcome();
    }

    StageOutcome Chat() {
        Checks checks;
        BeginStage();
        // Events before this index belong to earlier stages and are not counted in the checks at
        // the end.
        const size_t from = m_server.Events().size();
        auto query = testsupport::WriteClientChatQuery("WORLD");
        m_pShell->SendNewDataToServer(query.data(), static_cast<int>(query.size()));
        std::string idCall;
        const auto answered = [&] {
            const auto calls = SceneCalls("NotifyChannelID WORLD|");
            if (!calls.empty())
                idCall = calls.front();
            return !idCall.empty();
        };
        if (!LoopUntil(answered, RemainingMs(), "the channel id of WORLD", checks))
            return checks.Outcome();
        // "NotifyChannelID WORLD|id|cost|kind"
        std::vector<std::string> parts;
        // With the prefix cut off, an answer such as "WORLD|7|0|1" splits into four parts: the
        // name, the id, the cost and the kind. Fewer or more parts end the stage before the
        // numbers are read.
        std::stringstream fields(idCall.substr(std::strlen("NotifyChannelID ")));
        for (std::string part; std::getline(fields, part, '|');)
            parts.push_back(part);
        if (!checks.That(parts.size() == 4, "channel id answer unread: " + idCall))
            return checks.Outcome();
        // Read as a long long first: an id above 2147483647 is valid for the unsigned channel but
        // would make stoi throw.
        const uint32_t channel = static_cast<uint32_t>(std::stoll(parts[1]));
        auto subscribe = testsupport::WriteClientChatSubscribe(channel, true);
        m_pShell->SendNewDataToServer(subscribe.data(), static_cast<int>(subscribe.size()));
        const std::string text = "xin chào";
        auto line = testsupport::WriteClientChatChannel(channel, static_cast<uint8_t>(std::stoi(parts[2])),
                                                        static_cast<uint8_t>(std::stoi(parts[3])), text);
        m_pShell->SendNewDataToServer(line.data(), static_cast<int>(line.size()));
        // The text comes back with one byte 0x12 in front of it, so the comparison includes that
        // byte. The bars on both sides in the search make sender and text match as whole fields.
        const std::string sent = "\x12" + text;
        const auto arrived = [&] { return SceneCalls("ChannelMessageArrival ").size() >= 2; };
        LoopUntil(arrived, RemainingMs(), "both chat lines", checks);
        for (int i = 0; i < 20; ++i)
            Step(); // a doubled line would show now
        const auto lines = SceneCalls("ChannelMessageArrival ");
        checks.That(lines.size() == 2, std::to_string(lines.size()) + " chat lines, not 2");
        // The order matters: the own line must come first and the line from Tiếng Vọng second,
        // both with the same text.
        const std::vector<std::string> who = {Tcvn("Kiếm Khách"), Tcvn("Tiếng Vọng")};
        for (size_t i = 0; i < lines.size() && i < 2; ++i)
            checks.That(lines[i].find("|" + who[i] + "|" + sent + "|") != std::string::npos,
                        "chat line " + std::to_string(i + 1) + " is not from the expected sender with the text sent");
        WaitEvent("chat", "sub=2", 1, checks, from);
        WaitEvent("chat", "sub=6", 1, checks, from);
        WaitEvent("chat", "sub=8", 1, checks, from);
        checks.That(m_server.Named("chat", "sub=8", from).size() == 1, "the server recorded the line more than once");
        return checks.Outcome();
    }

    // Joystick steps along one axis, then the other: the town's gate lies on the entry's row.
    bool WalkTo(int tx, int ty, Checks &checks) {
        // The row is reached first, then the column, each to within 16 units. y grows downwards,
        // so a target with a larger y means the direction down. The row is not looked at again
        // while walking along it.
        constexpr int kDirDown = 0, kDirLeft = 16, kDirUp = 32, kDirRight = 48, kNear = 16;
        const auto there = [&](bool bRow) {
            int x = 0, y = 0;
            Position(MyNpc(), x, y);
            return bRow ? std::abs(y - ty) <= kNear : std::abs(x - tx) <= kNear;
        };
        for (bool bRow : {true, false}) {
            // The direction is worked out anew in each loop, so stepping past the target turns the
            // walk round instead of carrying it further away.
            const auto step = [&] {
                int x = 0, y = 0;
                Position(MyNpc(), x, y);
                m_pShell->Goto(bRow ? (ty > y ? kDirDown : kDirUp) : (tx > x ? kDirRight : kDirLeft), 0);
            };
            if (!LoopUntil([&] { return there(bRow); }, RemainingMs(), bRow ? "the entry's row" : "the entry", checks,
                           step))
                return false;
        }
        for (int i = 0; i < 20; ++i)
            Step(); // standing
        return true;
    }

    StageOutcome Shop() {
        Checks checks;
        BeginStage();
        const size_t from = m_server.Events().size();
        if (!WalkTo(kEntryX + 64, kEntryY, checks))
            return checks.Outcome();
        const int keeper = Nearest(Tcvn("Ông Chủ Tiệm"));
        if (!checks.That(keeper > 0, "no Ông Chủ Tiệm in the window"))
            return checks.Outcome();
        // Kept as an id for the report below, as the index may no longer belong to the shopkeeper
        // by the time the wait has failed.
        const uint32_t keeperId = Npc[keeper].m_dwID;
        m_pShell->LockSomeoneAction(keeper);
        if (!LoopUntil([&] { return m_notify.Count(CORE_NOTIFY_NPC_SHOP_OPEN) > 0; }, RemainingMs(), "the shop",
                       checks)) {
            // Reached only when the shop did not open: positions, squared distance and the locked
            // NPC show whether the walk or the lock went wrong. The stage then goes on, so the
            // checks below add their failures to this one.
            int kx = 0, ky = 0, mx = 0, my = 0;
            const int k = NpcSet.SearchID(keeperId);
            if (k > 0)
                Position(k, kx, ky);
            Position(MyNpc(), mx, my);
            checks.That(false, "own NPC at (" + std::to_string(mx) + ", " + std::to_string(my) +
                                   "), Ông Chủ Tiệm at (" + std::to_string(kx) + ", " + std::to_string(ky) +
                                   "), distance squared " +
                                   std::to_string(k > 0 ? NpcSet.GetDistanceSquare(k, MyNpc()) : 0) + ", locked " +
                                   std::to_string(Npc[MyNpc()].m_LockedNpc));
        }
        for (int i = 0; i < 20; ++i)
            Step();
        checks.That(m_notify.Count(CORE_NOTIFY_NPC_SHOP_OPEN) == 1,
                    "the shop opened " + std::to_string(m_notify.Count(CORE_NOTIFY_NPC_SHOP_OPEN)) +
                        " times, not once");
        checks.That(Me().m_nBuySellShop == 1, "buy-sell shop " + std::to_string(Me().m_nBuySellShop) + ", not 1");
        WaitEvent("dialog", "npc=" + std::to_string(keeperId), 1, checks, from);
        checks.That(m_server.Named("dialog", {}, from).size() == 1, "more than one dialog recorded");
        return checks.Outcome();
    }

    StageOutcome Reconnect() {
        Checks checks;
        BeginStage(kReconnectStageMs);
        // Items, money, drop counter and list positions are all taken before the server is told to
        // cut the connection, so that what follows can be told from what was there.
        const std::vector<uint32_t> items = BagItemIds();
        const int money = Me().m_ItemList.GetMoney(ITEM_ROOM_BAG);
        const unsigned drops = m_reconnect.m_uConnectionDrops;
        const size_t from = m_server.Events().size();
        const size_t padFrom = m_scene.pads.size();
        m_scene.sleeps.clear();
        // Cleared while still connected, so the next step puts the playing state at the head of
        // the list and the sequence expected below begins with 0.
        m_states.clear();
        std::string answer, error;
        if (!checks.That(m_server.Control("drop", answer, error), error))
            return checks.Outcome();
        if (!LoopUntil([] { return !g_pClient || !g_pClient->IsConnected(); }, RemainingMs(), "the connection's loss",
                       checks))
            return checks.Outcome();
        // The loss, the countdown, the attempt; the recorder counts from the new game login.
        bool bCleared = false;
        // A changed drop counter and the state NONE together mean that the new game login has been
        // made. The recorder is reset once at that moment; without it, pings of the old connection
        // would be paired with answers of the new one. InWorld counts only afterwards, since it
        // may still hold from before the loss.
        const auto back = [&] {
            if (!bCleared && m_reconnect.m_uConnectionDrops != drops &&
                m_reconnect.m_nReconnectState == CAutoReconnect::RECONNECT_NONE && g_pClient) {
                m_dispatch.Reset();
                bCleared = true;
            }
            return bCleared && InWorld();
        };
        if (!LoopUntil(back, RemainingMs(), "the world again", checks))
            return checks.Outcome();
        WaitEvent("sync-end-ack", {}, 2, checks);
        // Playing, waiting, the attempt, playing again.
        checks.That(
            m_states == std::vector<int>{0, 1, 2, 0}, "reconnect states " + [&] {
                std::string s;
                for (int v : m_states)
                    s += std::to_string(v) + " ";
                return s;
            }() + "not 0 1 2 0");
        // The pad texts in order; the countdown may also show while the attempt runs.
        std::vector<std::string> expected = {Tcvn("Bạn bị mất kết nối, hệ thống sẽ tự kết nối lại...")};
        // The loss text has index 0 and the countdown from 15 to 1 fills indexes 1 to 15, so the
        // first text of the attempt has index 16, which the loop below uses to notice that the
        // attempt has begun.
        for (int n = 15; n >= 1; --n)
            expected.push_back(Tcvn(("Sau " + std::to_string(n) + " giây tự kết nối lại...").c_str()));
        for (const char *t :
             {"Đang tự kết nối lại...", "Đang xác thực tài khoản và mật khẩu", "Đang lấy thông tin nhân vật"})
            expected.push_back(Tcvn(t));
        std::vector<std::string> pads;
        bool bAttempt = false;
        for (size_t i = padFrom; i < m_scene.pads.size(); ++i) {
            const auto &p = m_scene.pads[i];
            bAttempt = bAttempt || p.text == expected[16];
            // Only countdown texts after the start of the attempt are left out. One that is absent
            // or out of order before that point still makes the comparison fail.
            if (bAttempt && p.kind == CAutoReconnect::INFOR_COUNTDOWN)
                continue;
            pads.push_back(p.text);
        }
        checks.That(pads == expected,
                    "the pad texts are not the landed ones in order (" + std::to_string(pads.size()) + " texts)");
        checks.That(!m_scene.bPadOpen, "the pad is still open");
        checks.That(m_scene.sleeps == std::vector<int>{1000}, "the sleeps are not {1000}");
        checks.That(g_pClient && m_reconnect.m_uConnectionDrops != drops, "no new game connection");
        checks.That(BagItemIds() == items, "the bag's items differ after the reconnect");
        checks.That(Me().m_ItemList.GetMoney(ITEM_ROOM_BAG) == money, "the bag's money differs after the reconnect");
        checks.That(EntrySounds() == 2, EntrySoundText(2));
        // Zero means that the drop was money, so there is no item to look for. The search needs
        // the sorted order that BagItemIds gives.
        if (m_pickedId)
            checks.That(std::binary_search(items.begin(), items.end(), m_pickedId), "the picked item is gone");
        WaitEvent("drop", {}, 1, checks, from);
        WaitEvent("account-login", "account=tester result=1", 1, checks, from);
        checks.That(m_server.Named("account-login", "result=4").empty(), "an account-in-use answer");
        WaitEvent("role-select", {}, 1, checks, from);
        WaitEvent("game-login", "ok", 1, checks, from);
        // The reconnect logged the account in without LogIn, so the count is raised here to stay
        // equal to the logins in the server's record.
        ++m_nLogins["tester"];
        CheckNothingLost(checks);
        return checks.Outcome();
    }

    // The quit steps below the scene: the account connection, the game connection, the world.
    static void QuitGame() {
        if (CGameClient *pAcc = g_pAcclient) {
            m_bIsClientConnecting = 0;
            pAcc->setBufferEmpty();
            pAcc->Cleanup(0);
            pAcc->Shutdown();
            delete pAcc;
            g_pAcclient = nullptr;
        }
        if (CGameClient *pGame = g_pClient) {
            pGame->setBufferEmpty();
            // The flags are cleared before the client is shut down, so that InWorld no longer
            // holds while the connection is being taken apart.
            m_bIsPlayerInGame = 0;
            m_bIsGameSevConnecting = 0;
            pGame->Cleanup(0);
            pGame->Shutdown();
            delete pGame;
            g_pClient = nullptr;
        }
        g_SubWorldSet.Close();
        g_pScenePlace->ClosePlace();
    }

    StageOutcome Logout() {
        Checks checks;
        BeginStage();
        const size_t from = m_server.Events().size();
        // From here there is no game client, so the wait at the end of this stage reads the
        // server's record without stepping the core.
        QuitGame();
        checks.That(!g_pClient && !g_pAcclient, "a connection is left");
        checks.That(m_bIsPlayerInGame.load() == 0, "still in the game");
        checks.That(NpcCount() == 0, std::to_string(NpcCount()) + " NPCs left in the set");
        checks.That(BagItemIds().empty(), std::to_string(BagItemIds().size()) + " items left in the bag");
        checks.That(ObjSet.m_UseIdx.GetCount() == 0, "ground objects left");
        checks.That(SubWorld[0].m_nMapID == -1, "the map is still open");
        WaitEvent("game-close", "by-client", 1, checks, from);
        return checks.Outcome();
    }

    StageOutcome Create() {
        Checks checks;
        BeginStage();
        const size_t from = m_server.Events().size();
        if (!LogIn("newbie", true, checks))
            return checks.Outcome();
        checks.That(m_nNumRole == 0, "newbie has " + std::to_string(m_nNumRole) + " roles");
        const std::string name = Tcvn("Hoa Mai");
        if (!checks.That(m_login.SendCreateRole(1, 2, name.c_str(), 20), "creation not sent"))
            return checks.Outcome();
        checks.That(m_login.ReadCreateResult() == 1, "the role was not created");
        if (!EnterGame(testsupport::LoginClient::Scene::Creation, checks))
            return checks.Outcome();
        // Counted, not fixed, because the entries so far depend on the stages played: after the
        // first entry and one reconnect it is 2 + 1 = 3. CheckEntry then waits for exactly one
        // more acknowledgement.
        const int nEntries = static_cast<int>(m_server.Named("sync-end-ack").size()) + 1;
        CheckEntry(checks, nEntries);
        const int me = MyNpc();
        checks.That(me > 0 && Npc[me].m_Series == 2, "the new role's series is not 2");
        checks.That(me > 0 && name == Npc[me].m_Name, "the new role is not Hoa Mai");
        WaitEvent("create", "name=Hoa Mai result=1", 1, checks, from);
        WaitEvent("game-login", "ok", 1, checks, from);
        CheckNothingLost(checks);
        return checks.Outcome();
    }

    // ---- the end: secrets, artefacts, quit

    void Finish(testsupport::RoadReport &report) {
        // No secret in the client's log, the devserver's log or its record.
        std::vector<std::string> logs = m_logs.lines();
        const std::string serverLog = testsupport::ReadText(m_server.LogPath());
        const std::string events = testsupport::ReadText(m_server.EventsPath());
        std::string leaks;
        for (const std::string &secret : m_secrets) {
            // An empty string is found in any text, so it would be reported as a leak everywhere.
            if (secret.empty())
                continue;
            // The failure names the place of a find, never the secret, because the report itself
            // is printed and written to a file.
            for (const std::string &l : logs)
                if (l.find(secret) != std::string::npos)
                    leaks += " client log";
            if (serverLog.find(secret) != std::string::npos)
                leaks += " devserver log";
            if (events.find(secret) != std::string::npos)
                leaks += " events";
        }
        if (!leaks.empty()) {
            report.bFailed = true;
            report.failure += (report.failure.empty() ? "" : "; ") + std::string("a secret in:") + leaks;
        }
        // The client leaves before the server is told to quit, so the server can still record the
        // close. Its log and record are read once more below to include these last lines, while
        // the client's log is the copy taken before the quit.
        QuitGame();
        m_server.Quit();
        const std::string dir = Env("ROAD_ARTIFACTS");
        if (dir.empty())
            return;
        std::string clientLog;
        for (const std::string &l : logs)
            clientLog += l + "\n";
        testsupport::WriteFile(dir + "/events.txt", testsupport::ReadText(m_server.EventsPath()));
        testsupport::WriteFile(dir + "/devserver.log", testsupport::ReadText(m_server.LogPath()));
        testsupport::WriteFile(dir + "/client.log", clientLog);
        // Written last, so the summary already includes a leak found above.
        report.WriteSummary(dir + "/summary.txt");
    }

    // Undoes what the constructor and Start put into globals, because the next test builds another
    // road in the same process. The game is quit and the core released while the sound engine and
    // paks are still in place; the pointers to members are cleared afterwards, before the members
    // themselves are destroyed.
    void TearDown() {
        if (m_bTornDown)
            return;
        m_bTornDown = true;
        QuitGame();
        m_server.Quit();
        if (m_pShell) {
            g_ReleaseCore();
            g_TerminateScenePlace();
        }
        // The map's pictures went into the engine's texture cache.
        eng::resetEngine();
        g_ProtocolProcess.SetDispatchRecorder(nullptr);
        g_pSound = nullptr;
        g_pcPakList.Close();
        testsupport::ClearDataRoot();
        host::resetSettings();
    }

    RoadOptions m_options;
    // Declared before the server, so it is destroyed after it: the folder with the run's files
    // outlives the object that works in it.
    testsupport::TempDir m_tmp;
    std::string m_run;
    Devserver m_server;
    testsupport::FakeGameWorld m_scene;
    testsupport::AutoPlayRecorder m_autoPlay;
    RoadDispatch m_dispatch;
    testsupport::LogCapture m_logs;
    testsupport::MessageBoxRecorder m_boxes;
    NotifyForwarder m_notify;
    eng::SilentAudioEngine m_audio;
    testsupport::LoginClient m_login{5000};
    CAutoReconnect m_reconnect;
    iCoreShell *m_pShell = nullptr;
    // Number of the last logic frame, with dropped frames included.
    long long m_nFrames = 0;
    Clock::time_point m_stageEnd;
    std::vector<int> m_states;
    std::map<std::string, size_t> m_nLogins;
    std::set<std::string> m_secrets;
    uint32_t m_wolfId = 0;
    // Stays 0 when the drop was money; Reconnect then skips its check of the item.
    uint32_t m_pickedId = 0;
    bool m_bTornDown = false;
};

std::string Show(const testsupport::RoadReport &r) {
    return r.Summary();
}

// The order is part of the test, since each stage starts from what the earlier ones left behind.
// The summary is printed on success too, so the stages can be seen in a passing run.
TEST(RoadCore, Plays) {
    CoreRoad road({});
    const testsupport::RoadReport report = road.Play({"start", "login", "select", "world", "npc", "walk", "skill",
                                                      "pickup", "chat", "shop", "reconnect", "logout", "create"});
    EXPECT_FALSE(report.bFailed) << report.failure << "\n" << Show(report);
    std::cout << Show(report);
}

// A server that skips one 76 after the entry and still counts it as sent: the next ping sync
// point fails the stage. The first 76 after the entry comes when the walk brings a wolf into view.
TEST(RoadCore, LostMessageFailsTheStage) {
    CoreRoad road({{"--drop-one", "76"}});
    // Ends with the walk, the latest stage in which the skipped message is expected to show.
    const testsupport::RoadReport report = road.Play({"start", "login", "select", "world", "npc", "walk"});
    ASSERT_TRUE(report.bFailed) << Show(report);
    // rfind with position 0 looks at the start of the string only, so this asks whether the
    // failure begins with the stage's name.
    const bool bWorldOrWalk = report.failure.rfind("world: ", 0) == 0 || report.failure.rfind("walk: ", 0) == 0;
    EXPECT_TRUE(bWorldOrWalk) << report.failure;
    // The singular form appears only for a difference of exactly 1. Two lost messages would read
    // "2 messages lost" and not match, so the test also proves that the count is right.
    EXPECT_NE(report.failure.find("1 message lost"), std::string::npos) << report.failure;
}

} // namespace
