#pragma once

// The inventory sort's test doubles: the server that answers the sort, the stand-in for the
// item-sync handler, and an automatic play that records its trace. Header-only: they need the
// core, which testsupport does not link. Replies are queued and delivered by Deliver(), never
// inside a send: a reply handled inside the send would arrive before "waiting" is set.

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/player/inventory_sort.h"
#include "core/player/item.h"
#include "core/player/item_list.h"
#include "core/player/item_set.h"
#include "core/player/player.h"
#include "core/world/auto_play.h"
#include "core/world/net_client.h"
#include "support/item_msg_writer.h"

namespace testsupport {

// "Apply one S2C_SYNC_ITEM" until the item messages land: a pool item made through the
// tables, the fields the sort reads set from the message, placed in the client player's list.
inline bool ApplySyncItemStandIn(const uint8_t *p, size_t n) {
    SyncItemFields f;
    if (!ReadSyncItem(p, n, &f) || f.uId == 0 || !Player || !Item)
        return false;
    KItemList &list = Player[CLIENT_PLAYER_INDEX].m_ItemList;
    const int i =
        ItemSet.Add(f.nClass, f.nGenre, f.nSeries, f.nLevel, static_cast<int>(f.uGenerateValue),
                    static_cast<int>(f.uDetail), static_cast<int>(f.uParticular), nullptr, f.uVersion, f.nSeed);
    if (!i)
        return false;
    KItem &it = Item[i];
    it.SetID(f.uId);
    it.m_nStackNum = f.nStack;
    it.m_nTimeStamp = f.nTimeStamp;
    it.m_shExpireMode = f.nExpireMode;
    it.m_nExpireTime = f.nExpireTime;
    it.m_btShopLock = f.nShopLock > 0;
    it.m_btTradeLock = f.nTradeLock > 0;
    it.m_btDropLock = f.nDropLock > 0;
    it.m_nExtraValue = f.nExtraValue;
    it.m_shChangeAppearance = static_cast<int16_t>(f.nAppearance & 0xFFFF);
    if (!list.Add(i, f.nPlace, f.nX, f.nY)) {
        ItemSet.Remove(i);
        return false;
    }
    return true;
}

// The automatic play with a settable inventory-ready answer; trace events are kept.
class SortAutoPlay final : public KAutoPlayMarks {
public:
    SortAutoPlay() { g_SetAutoPlay(this); }
    ~SortAutoPlay() { g_SetAutoPlay(nullptr); }
    SortAutoPlay(const SortAutoPlay &) = delete;
    SortAutoPlay &operator=(const SortAutoPlay &) = delete;

    struct Event {
        int nEvent, a, b, c;
    };
    void AutoTownTraceEvent(int nEvent, int a, int b, int c) override { events.push_back({nEvent, a, b, c}); }
    int AreAutoInventoryReady() override { return bReady; }
    void MarkAutoInventoryIncomplete() override { ++nMarkedIncomplete; }
    std::vector<Event> Named(int nEvent) const {
        std::vector<Event> out;
        for (const Event &e : events)
            if (e.nEvent == nEvent)
                out.push_back(e);
        return out;
    }

    std::vector<Event> events;
    int bReady = 1;
    int nMarkedIncomplete = 0;
};

// One item as the server holds it; always 1 x 1, as generated items are.
struct ServerItem {
    uint32_t uId = 0;
    int nGenre = 1;
    int nDetail = 0; // a potion's row of "potion.txt"
    int nParticular = 0;
    int nClass = 0;
    int nLevel = 1;
    int x = 0;
    int y = 0;
    int nCount = 1;
    int nMax = 1;     // as the tables give it
    std::string name; // as the tables give it
};

// The sort's server, registered as the network client. It keeps the room, answers the probe,
// snapshots and moves, and brings the client's list in line before each move result the way
// the item messages would.
class FakeSortServer final : public iNetClient {
public:
    enum : uint32_t { EXCHANGE_A = 0x11111111u, EXCHANGE_B = 0x22222222u, FIRST_TOKEN = 100 };

    FakeSortServer() { g_SetNetClient(this); }
    ~FakeSortServer() { g_SetNetClient(nullptr); }
    FakeSortServer(const FakeSortServer &) = delete;
    FakeSortServer &operator=(const FakeSortServer &) = delete;

    // The room; the client's list is not touched.
    std::vector<ServerItem> room;
    int nPlace = 3;
    int nRows = 6;

    // Steering.
    bool bSilent = false; // no replies at all
    int nDrop = 0;        // replies dropped before the next delivered one
    int nMoveResult = 1;  // result of every move reply; 3 keeps the room
    int nMoveReason = 0;
    std::deque<int> outcomes;                               // outcomes of the next sends; 1 once empty
    std::function<void(SortReplyFields &)> mutate;          // applied to every queued reply
    std::function<void(std::vector<ServerItem> &)> shuffle; // run before each snapshot
    // Changes snapshot item payload i before the checksum is taken.
    std::function<void(size_t, Bytes &)> mutatePayload;
    // "Apply one S2C_SYNC_ITEM": the stand-in unless a test puts the real handler here.
    std::function<bool(const uint8_t *, size_t)> applySyncItem = ApplySyncItemStandIn;

    // What the client sent.
    std::vector<int> probes;       // probe numbers
    std::vector<Bytes> commands;   // every 40-byte command
    std::vector<int> sendOutcomes; // outcome of each command send
    std::vector<Bytes> delivered;  // every reply handed to the list

    // Back to a fresh server (the snapshot numbers go on).
    void Reset() {
        room.clear();
        nPlace = 3;
        nRows = 6;
        bSilent = false;
        nDrop = 0;
        nMoveResult = 1;
        nMoveReason = 0;
        outcomes.clear();
        mutate = nullptr;
        shuffle = nullptr;
        mutatePayload = nullptr;
        probes.clear();
        commands.clear();
        sendOutcomes.clear();
        delivered.clear();
        m_Queue.clear();
    }

    // Hands the replies queued so far to the client's list; those its handling queues wait for
    // the next call. The number delivered.
    int Deliver() {
        int n = 0;
        for (size_t k = m_Queue.size(); k > 0 && !m_Queue.empty(); --k) {
            Pending p = std::move(m_Queue.front());
            m_Queue.pop_front();
            if (nDrop > 0) {
                --nDrop;
                continue;
            }
            if (p.before)
                p.before();
            delivered.push_back(p.bytes);
            List().OnModernInventorySortReply(p.bytes.data(), p.bytes.size());
            ++n;
        }
        return n;
    }
    size_t Queued() const { return m_Queue.size(); }
    void DropQueued() { m_Queue.clear(); }

    // The 109 message of a room item.
    Bytes SyncOf(const ServerItem &s) const {
        SyncItemFields f;
        f.uId = s.uId;
        f.nClass = static_cast<uint8_t>(s.nClass);
        f.nGenre = static_cast<uint8_t>(s.nGenre);
        f.uDetail = static_cast<uint32_t>(s.nDetail);
        f.uParticular = static_cast<uint32_t>(s.nParticular);
        f.nLevel = static_cast<uint8_t>(s.nLevel);
        f.nPlace = static_cast<uint8_t>(nPlace);
        f.nX = static_cast<uint8_t>(s.x);
        f.nY = static_cast<uint8_t>(s.y);
        f.nStack = s.nCount;
        return SyncItemMessage(f);
    }
    // Puts the client's list in line with the room at once, as a fresh login would.
    void SyncListNow() {
        for (const ServerItem &s : room) {
            Bytes b = SyncOf(s);
            applySyncItem(b.data(), b.size());
        }
    }

    // iNetClient.
    void InitProtocol() override {}
    const int *ProtocolSizeTable() override { return m_Sizes; }
    bool SendPackToServer(const void *p, unsigned long n) override { return SendPackToServerWithOutcome(p, n) == 1; }
    int SendPackToServerWithOutcome(const void *pData, unsigned long uSize) override {
        const uint8_t *p = static_cast<const uint8_t *>(pData);
        commands.emplace_back(p, p + uSize);
        int nOutcome = 1;
        if (!outcomes.empty()) {
            nOutcome = outcomes.front();
            outcomes.pop_front();
        }
        sendOutcomes.push_back(nOutcome);
        if (nOutcome == 1 && !bSilent)
            Answer(commands.back());
        return nOutcome;
    }
    bool ApplySyncItem(const unsigned char *pMsg, unsigned long uSize) override {
        return applySyncItem(pMsg, uSize);
    }
    int SendClientCmdNotify(int nCode, int nValue) override {
        if (nCode != 98)
            return 1;
        probes.push_back(nValue);
        if (!bSilent) {
            SortReplyFields r;
            r.nOperation = 0;
            r.nResult = 1;
            r.nPlace = static_cast<uint8_t>(nPlace);
            r.uExchangeA = EXCHANGE_A;
            r.uExchangeB = EXCHANGE_B;
            r.uEcho = static_cast<uint32_t>(nValue);
            r.uNextToken = FIRST_TOKEN;
            Queue(r);
        }
        return 1;
    }
    int SendClientCmdStoreMoney(int, int) override { return 1; }
    int SendClientCmdSell(int) override { return 1; }
    int SendClientCmdRepair(unsigned int) override { return 1; }

private:
    struct Pending {
        Bytes bytes;
        std::function<void()> before; // list changes the item messages would have made
    };

    static KItemList &List() { return Player[CLIENT_PLAYER_INDEX].m_ItemList; }

    void Queue(SortReplyFields r, std::function<void()> before = nullptr) {
        if (mutate)
            mutate(r);
        m_Queue.push_back({SortReplyMessage(r), std::move(before)});
    }

    ServerItem *At(int x, int y) {
        for (ServerItem &s : room)
            if (s.x == x && s.y == y)
                return &s;
        return nullptr;
    }
    ServerItem *ById(uint32_t id) {
        for (ServerItem &s : room)
            if (s.uId == id)
                return &s;
        return nullptr;
    }
    SortStateFields StateOf(const ServerItem *s, uint32_t uId, int x, int y) const {
        SortStateFields st;
        st.uId = uId;
        st.nPlace = static_cast<uint8_t>(nPlace);
        st.nX = static_cast<uint8_t>(x);
        st.nY = static_cast<uint8_t>(y);
        if (s) {
            st.uCount = static_cast<uint32_t>(s->nMax >= 2 ? s->nCount : 1);
            st.nPresent = 1;
        }
        return st;
    }

    void Answer(const Bytes &cmd) {
        SortCommandFields c;
        if (!ReadSortCommand(cmd.data(), cmd.size(), &c))
            return;
        SortReplyFields base;
        base.nOperation = c.nOperation == 2 ? 2 : 1;
        FillSortReplyGate(&base, cmd.data(), cmd.size());
        base.nColumns = 5;
        base.nRows = static_cast<uint8_t>(nRows);
        if (c.nOperation == 2)
            AnswerSnapshot(base);
        else if (c.nOperation == 1)
            AnswerMove(base, c);
    }

    void AnswerSnapshot(const SortReplyFields &base) {
        if (shuffle)
            shuffle(room);
        std::vector<Bytes> payloads;
        uint32_t uHash = SORT_HASH_BASIS;
        for (const ServerItem &s : room) {
            payloads.push_back(SyncOf(s));
            if (mutatePayload)
                mutatePayload(payloads.size() - 1, payloads.back());
            uHash = g_SortHash(uHash, payloads.back().data(), payloads.back().size());
        }
        SortReplyFields r = base;
        r.uSnapshotId = ++m_nSnapshot;
        r.uTotal = static_cast<uint32_t>(payloads.size());
        r.uChecksum = uHash;
        r.nOperation = 2;
        Queue(r);
        for (size_t i = 0; i < payloads.size(); ++i) {
            SortReplyFields item = r;
            item.nOperation = 3;
            item.uIndex = static_cast<uint32_t>(i);
            item.nPayloadLength = 154;
            item.payload = payloads[i];
            Queue(item);
        }
        SortReplyFields end = r;
        end.nOperation = 4;
        end.uIndex = r.uTotal;
        Queue(end);
    }

    void AnswerMove(SortReplyFields r, const SortCommandFields &c) {
        r.nResult = static_cast<uint8_t>(nMoveResult);
        r.nReason = static_cast<uint8_t>(nMoveReason);
        ServerItem *m = ById(c.uMovedId);
        if (nMoveResult != 1 || !m) {
            if (nMoveResult == 1)
                r.nResult = 3;
            Queue(r);
            return;
        }
        const int fx = m->x, fy = m->y, tx = c.nToX, ty = c.nToY;
        ServerItem *t = At(tx, ty);
        std::function<void()> before;
        if (!t) {
            m->x = tx;
            m->y = ty;
            const uint32_t id = m->uId;
            before = [this, id]() { Resync(id); };
            r.moved = StateOf(m, m->uId, tx, ty);
        } else if (t->name == m->name && t->nGenre == m->nGenre && t->nDetail == m->nDetail && t->nMax >= 2 &&
                   t->nCount < t->nMax) {
            const int nTake = std::min(m->nCount, t->nMax - t->nCount);
            t->nCount += nTake;
            m->nCount -= nTake;
            const uint32_t mid = m->uId, tid = t->uId;
            const int nLeft = m->nCount, nNow = t->nCount;
            r.target = StateOf(t, tid, tx, ty);
            if (nLeft == 0) {
                room.erase(room.begin() + (m - room.data()));
                r.moved = StateOf(nullptr, mid, fx, fy);
            } else {
                r.moved = StateOf(m, mid, fx, fy);
            }
            before = [mid, tid, nLeft, nNow]() {
                SetCount(tid, nNow);
                if (nLeft == 0)
                    List().Remove(List().SearchID(mid));
                else
                    SetCount(mid, nLeft);
            };
        } else {
            t->x = fx;
            t->y = fy;
            m->x = tx;
            m->y = ty;
            r.moved = StateOf(m, m->uId, tx, ty);
            r.target = StateOf(t, t->uId, fx, fy);
            const uint32_t mid = m->uId, tid = t->uId;
            before = [this, mid, tid]() {
                List().Remove(List().SearchID(mid));
                List().Remove(List().SearchID(tid));
                Resync(mid, false);
                Resync(tid, false);
            };
        }
        Queue(r, before);
    }

    static void SetCount(uint32_t id, int n) {
        const int i = List().SearchID(id);
        if (i)
            Item[i].m_nStackNum = n;
    }
    // The item as the server now holds it, sent again.
    void Resync(uint32_t id, bool bRemove = true) {
        if (bRemove)
            List().Remove(List().SearchID(id));
        if (const ServerItem *s = ById(id)) {
            Bytes b = SyncOf(*s);
            ApplySyncItemStandIn(b.data(), b.size());
        }
    }

    std::deque<Pending> m_Queue;
    uint32_t m_nSnapshot = 0;
    int m_Sizes[PROTOCOL_SIZE_COUNT] = {};
};

} // namespace testsupport
