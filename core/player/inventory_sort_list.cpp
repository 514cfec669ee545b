// The inventory sort of KItemList: the conversation with the server (probe, snapshot, one move
// per step) around the planner of inventory_sort.cpp.
#include <cstring>

#include "base/sprintf.h"
#include "core/player/inventory_sort.h"
#include "core/player/item.h"
#include "core/player/item_list.h"
#include "core/player/player.h"
#include "core/world/auto_play.h"
#include "core/world/client_callback.h"
#include "core/world/core_time.h"
#include "core/world/net_client.h"
#include "core/world/ui_records.h"

namespace {

const char kNotReady[] = "Hanh trang dang cho dong bo; chua the tiep tuc sap xep.";
const char kPrevious[] = "Giao dich truoc chua hoan tat.";
const char kBusy[] = "Khong the sap xep trong trang thai hien tai.";
const char kNoProbe[] = "May chu chua ho tro ban sap xep moi; can cap nhat GameServer Dev.";
const char kNoReply[] = "Chua nhan du ket qua sap xep; dung gui lenh moi, dang cho phan hoi tre.";
const char kTimeout[] = "Sap xep khong hoan tat trong 60 giay; da dung de kiem tra.";
const char kNoProgress[] = "Sap xep khong tien trien; da dung gui lenh moi.";
const char kNoToken[] = "Het ma lenh sap xep; hay dang nhap lai.";
const char kRoomNotReady[] = "Du lieu tui do chua san sang.";
const char kBadList[] = "Danh sach vat pham khong hop le; hay dang nhap lai.";
const char kBadIndex[] = "Chi so vat pham khong hop le.";
const char kMismatch[] = "Vi tri, so luong hoac dinh danh vat pham khong khop; hay dang nhap lai.";
const char kGridOff[] = "O tui do va danh sach vat pham khong dong bo; hay dang nhap lai.";
const char kLoop[] = "Bo cuc tui do lap lai, khong tien trien; can kiem tra cau hinh vat pham.";
const char kExchange[] = "Khong the doi chieu phien/ket qua sap xep; hay dang nhap lai.";
const char kResyncs[] = "Tui do van thay doi sau 3 lan dong bo; da dung thu lai.";
const char kBadSnapshot[] = "Ban dong bo tui do khong hop le; da khoa thao tac, hay dang nhap lai.";
const char kServerLog[] = "May chu khong the hoan tat sap xep; can kiem tra nhat ky.";

// Numbers without a case of their own, 7 and 9 among them, get the text that points to the server
// log.
const char *ReasonText(int nReason) {
    switch (nReason) {
    case 1:
        return "Lenh sap xep khong hop le.";
    case 2:
        return "Tai khoan dang khoa thao tac vat pham.";
    case 3:
        return "Khong sap xep khi giao dich hoac bay ban.";
    case 4:
        return "Khong sap xep trong che do ghep do.";
    case 5:
        return "May chu dang xu ly vat pham hoac dang cam do tren tay.";
    case 6:
        return "Khong sap xep khi nhan vat da chet.";
    case 8:
        return "Kich thuoc vat pham vuot pham vi tui da mo.";
    case 10:
        return "May chu tu choi doi cho; kiem tra o tui va cau hinh vat pham.";
    default:
        return kServerLog;
    }
}

// PROBE_LIMIT_MS and SORT_LIMIT_MS are compared with >, so they expire at 10000 and 60000 ms; the
// other intervals are compared with >= and act at the value itself.
enum {
    SORT_MESSAGE_ID = 248,
    SYNC_ITEM_ID = 109,
    TRACE_SORT_SEND = 13,
    TRACE_SORT_REPLY = 14,
    PROBE_LIMIT_MS = 9999,
    PROBE_RESEND_MS = 3000,
    REPLY_WAIT_MS = 15000,
    RESEND_GAP_MS = 3000,
    MAX_RESENDS = 5,
    SORT_LIMIT_MS = 59999,
    SEND_RETRY_MS = 1000,
    MAX_RESYNCS = 3,
    MAX_LAYOUT_REPEATS = 3,
    SALE_RECOVERY_MS = 15000,
    MAX_ITEM_INDEX = 511,
};

// Process-wide probe numbers: one per start, never 0.
uint32_t s_uSortRequest = 0;
// After 4294967295 the counter wraps to 0 and is stepped on to 1, because uProbeNumber 0 means
// that no probe is outstanding.
uint32_t NextSortRequest() {
    if (++s_uSortRequest == 0)
        ++s_uSortRequest;
    return s_uSortRequest;
}

// Little-endian whatever the host: bytes 1, 2, 0, 0 give 513. Each byte is widened to unsigned
// before the shift, so a high bit in p[3] does not reach a sign bit.
uint32_t U32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PutU32(unsigned char *p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

int RoomOfSortPlace(int nPlace) {
    return nPlace == ITEM_PLACE_BAG ? ITEM_ROOM_BAG : nPlace == ITEM_PLACE_BOX ? ITEM_ROOM_BOX : -1;
}

void Trace(int nEvent, uint32_t a, int b, int c) {
    g_pAutoPlay->AutoTownTraceEvent(nEvent, static_cast<int>(a), b, c);
}

// The record of one pool item at an entry's cell.
InventorySortItem MakeSortItem(const KItem &item, int nX, int nY) {
    InventorySortItem r;
    r.id = item.GetID();
    r.x = nX;
    r.y = nY;
    r.w = item.m_btWidth;
    r.h = item.m_btHeight;
    // The count of an item that does not stack is forced to 1, the same rule SortStateMatches
    // applies when it compares counts with a reply.
    r.stackable = item.m_nMaxStack >= 2 ? 1 : 0;
    r.max = r.stackable ? item.m_nMaxStack : 1;
    r.count = r.stackable ? item.m_nStackNum : 1;
    r.nClass = item.m_btClass;
    r.genre = item.GetGenre();
    r.detail = item.GetDetailType();
    r.particular = item.GetParticular();
    r.sortValue = item.m_nSortValue;
    r.level = item.m_btLevel;
    r.appearance = item.m_shChangeAppearance;
    r.timeStamp = item.m_nTimeStamp;
    r.expiryMode = item.m_shExpireMode;
    r.shopLock = item.GetGenre() == 4 ? 1 : item.m_btShopLock;
    r.tradeLock = item.m_btTradeLock;
    r.dropLock = item.m_btDropLock;
    r.extraValue = item.m_nExtraValue;
    // At most 127 bytes are copied over the zeroed array, so the name stays terminated. Names that
    // differ only after that length fall into one group.
    std::memcpy(r.name, item.m_szName,
                strnlen(item.m_szName, sizeof(item.m_szName)) < SORT_NAME_LEN - 1
                    ? strnlen(item.m_szName, sizeof(item.m_szName))
                    : SORT_NAME_LEN - 1);
    return r;
}

} // namespace

// Drops the token, stable order, layout history and command count together. m_nLockOperation lies
// outside this state and is not touched.
void KItemList::ResetInventorySort(int) {
    m_Sort = KInventorySortState();
}

// pFormat must hold exactly one %s, and a null text prints as empty.
void KItemList::SortSystemMessage(const char *pFormat, const char *pText) const {
    // The formatter has no precision: the text is cut to 160 bytes first.
    char szCut[161];
    const size_t n = strnlen(pText ? pText : "", 160);
    std::memcpy(szCut, pText ? pText : "", n);
    szCut[n] = 0;
    KSystemMessage msg = {};
    t_snprintf(msg.szMessage, sizeof(msg.szMessage), pFormat, szCut);
    CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, reinterpret_cast<uintptr_t>(&msg), 0);
}

// Returns false so that a caller can fail and return in one statement. nWaiting is left as it is:
// a command still unanswered keeps StartInventorySort refusing until its reply arrives, and
// callers that are done with the command clear the flag themselves.
bool KItemList::FailInventorySort(const char *pText) {
    m_Sort.nState = -1;
    m_Sort.nLateReplyAllowed = 0;
    m_Sort.nSendFailed = 0;
    const char *p = pText ? pText : "";
    const size_t n = strnlen(p, sizeof(m_Sort.szLastFailure) - 1);
    std::memcpy(m_Sort.szLastFailure, p, n);
    m_Sort.szLastFailure[n] = 0;
    SortSystemMessage("Sap xep dung: %s", m_Sort.szLastFailure);
    return false;
}

// A missing owner counts as busy, and that test comes first because the later ones read through p.
bool KItemList::InventoryBusy() const {
    KPlayer *p = Owner();
    return !p || m_nHand != 0 || p->m_nLockState != 0 || p->CheckTrading() || p->m_nEnchaseMode != 0 ||
           p->m_bSwitchGameServer != 0;
}

bool KItemList::StartInventorySort(int nPlace, int) {
    if (!Owner() || m_nPlayerIdx != CLIENT_PLAYER_INDEX || !g_pAutoPlay->AreAutoInventoryReady())
        return FailInventorySort(kNotReady);
    // Lets an old sort pass its time limits or take its next step first, so the test below sees
    // its present state.
    PollModernInventorySort();
    // The refusal copies its text directly instead of calling FailInventorySort, which would set
    // nState to -1 and stop the sort that is still running.
    if (m_nLockOperation || m_Sort.nState == 1 || m_Sort.nWaiting || m_Sort.nMoveWaiting) {
        std::memcpy(m_Sort.szLastFailure, kPrevious, sizeof(kPrevious));
        SortSystemMessage("Sap xep: %s", m_Sort.szLastFailure);
        return false;
    }
    ResetInventorySort();
    KPlayer *p = Owner();
    if (!Item || (nPlace != ITEM_PLACE_BAG && nPlace != ITEM_PLACE_BOX) || InventoryBusy())
        return FailInventorySort(kBusy);
    const uint32_t now = IR_GetCurrentTime();
    m_Sort.nPlace = nPlace;
    // The first room read requires this to equal the width of the room's grid, and snapshot
    // replies must carry the same number.
    m_Sort.nColumns = 5;
    // Not capped at the grid: more open rows than the grid holds stop the first room read.
    m_Sort.nRows =
        nPlace == ITEM_PLACE_BAG ? ITEM_OPEN_ROWS + p->m_btEquipExpand : ITEM_OPEN_ROWS * (p->m_btExpandBox + 1);
    m_Sort.uStartTime = now;
    m_Sort.nState = 1;
    m_Sort.nActive = 1;
    // The sort opens with a probe; no command can go out until its reply brings the exchange pair
    // and the first token.
    m_Sort.uProbeNumber = NextSortRequest();
    m_Sort.uLastSendTime = now;
    m_Sort.nWaiting = 1;
    g_pNetClient->SendClientCmdNotify(CLIENT_NOTIFY_SORT_REQUEST, static_cast<int>(m_Sort.uProbeNumber));
    return true;
}

int KItemList::PollInventorySort() {
    return m_Sort.nActive ? PollModernInventorySort() : m_Sort.nState;
}

// Takes at most one action per call and returns 1 while running, 2 when finished and -1 when
// failed. The order matters: the probe, then an outstanding command, then the time limit, then an
// unsent frame, and a new step only when none of these applies.
int KItemList::PollModernInventorySort() {
    if (m_Sort.nState != 1)
        return m_Sort.nState;
    const uint32_t now = IR_GetCurrentTime();
    if (m_Sort.uProbeNumber != 0) {
        // Unsigned subtraction survives a wrap of the clock: a start at 4294967290 and a now of 5
        // give 11. nWaiting is cleared here, so an unanswered probe does not block the next start.
        if (now - m_Sort.uStartTime > PROBE_LIMIT_MS) {
            m_Sort.nWaiting = 0;
            FailInventorySort(kNoProbe);
        } else if (now - m_Sort.uLastSendTime >= PROBE_RESEND_MS) {
            g_pNetClient->SendClientCmdNotify(CLIENT_NOTIFY_SORT_REQUEST, static_cast<int>(m_Sort.uProbeNumber));
            m_Sort.uLastSendTime = now;
        }
        return m_Sort.nState;
    }
    if (m_Sort.nWaiting) {
        // With timely polls and no reply, the command is repeated 15, 18, 21, 24 and 27 seconds
        // after it was queued, and the sort fails at 30.
        if (now - m_Sort.uCommandTime >= REPLY_WAIT_MS && now - m_Sort.uLastSendTime >= RESEND_GAP_MS) {
            if (m_Sort.nResendCount < MAX_RESENDS) {
                ++m_Sort.nResendCount;
                SendModernSortCommand(1);
            } else {
                FailInventorySort(kNoReply);
                // Must follow FailInventorySort, which clears the flag. With nWaiting still set, a
                // reply that comes after all is matched and can set the sort running again.
                m_Sort.nLateReplyAllowed = 1;
            }
        }
        return m_Sort.nState;
    }
    if (now - m_Sort.uStartTime > SORT_LIMIT_MS)
        FailInventorySort(kTimeout);
    else if (m_Sort.nSendFailed) {
        // The frame was never queued, so the stored command goes out again unchanged, with the
        // same token and without adding to nCommandCount.
        if (now - m_Sort.uSendFailTime >= SEND_RETRY_MS)
            SendModernSortCommand(0);
    } else
        ContinueInventorySort();
    return m_Sort.nState;
}

// Works on a copy, so the stored command keeps byte 3 at 0 and remains the reference that replies
// are matched against. A resend leaves uCommandTime alone, so the 15 seconds count from the first
// send.
void KItemList::SendModernSortCommand(int nResend) {
    unsigned char buf[SORT_COMMAND_SIZE];
    std::memcpy(buf, m_Sort.Command, sizeof(buf));
    buf[3] = nResend ? 1 : 0;
    const int nOutcome = g_pNetClient->SendPackToServerWithOutcome(buf, sizeof(buf));
    const uint32_t now = IR_GetCurrentTime();
    m_Sort.uLastSendTime = now;
    if (!nResend) {
        // Only a queued frame waits: outcome 2 means the connection was stopped.
        if (nOutcome == 1) {
            m_Sort.nWaiting = 1;
            m_Sort.nSendFailed = 0;
            m_Sort.uCommandTime = now;
        } else {
            m_Sort.nSendFailed = 1;
            m_Sort.uSendFailTime = now;
        }
    }
    Trace(TRACE_SORT_SEND, U32(buf + 16), buf[2], nResend ? 3 : nOutcome);
}

bool KItemList::SendInventorySortRequest(const std::vector<InventorySortItem> &items, int nIndex, int nToX, int nToY) {
    if (!m_Sort.nActive || m_Sort.nWaiting || m_Sort.nState != 1 || nIndex < 0 ||
        nIndex >= static_cast<int>(items.size()))
        return false;
    // Moves alone are counted here, not snapshot requests. The cap ends a sort that keeps changing
    // the layout without settling, which the hash check would not notice.
    if (m_Sort.nCommandCount >= SORT_MAX_COMMANDS || m_Sort.uToken == 0)
        return FailInventorySort(kNoProgress);
    const InventorySortItem &a = items[static_cast<size_t>(nIndex)];
    // The record covering the destination cell, if there is one, is named in the command with its
    // count; id 0 stands for an empty cell. The reply has to repeat both ids.
    const int nTarget = g_FindSortItemAt(items, nToX, nToY);
    unsigned char *c = m_Sort.Command;
    std::memset(c, 0, SORT_COMMAND_SIZE);
    c[0] = SORT_MESSAGE_ID;
    c[1] = 1;
    c[2] = 1;
    PutU32(c + 4, static_cast<uint32_t>(m_Sort.nPlace));
    PutU32(c + 8, m_Sort.uExchangeA);
    PutU32(c + 12, m_Sort.uExchangeB);
    PutU32(c + 16, m_Sort.uToken);
    PutU32(c + 20, a.id);
    PutU32(c + 24, nTarget >= 0 ? items[static_cast<size_t>(nTarget)].id : 0);
    PutU32(c + 28, static_cast<uint32_t>(a.count));
    PutU32(c + 32, nTarget >= 0 ? static_cast<uint32_t>(items[static_cast<size_t>(nTarget)].count) : 0);
    // The four cell numbers are single bytes and end the frame: 36 + 4 = 40, the
    // SORT_COMMAND_SIZE.
    c[36] = static_cast<unsigned char>(a.x);
    c[37] = static_cast<unsigned char>(a.y);
    c[38] = static_cast<unsigned char>(nToX);
    c[39] = static_cast<unsigned char>(nToY);
    m_Sort.nResendCount = 0;
    ++m_Sort.nCommandCount;
    // The result is true even when the send fails, because the poll then retries the stored
    // command.
    SendModernSortCommand(0);
    return true;
}

bool KItemList::RequestModernSortSnapshot() {
    // Tokens rise by one per answered command, so after 4294967295 the next is 0, which counts as
    // none left.
    if (m_Sort.uToken == 0)
        return FailInventorySort(kNoToken);
    unsigned char *c = m_Sort.Command;
    // Bytes 20 to 39 stay zero as no item is involved, so an op 1 reply to this request must carry
    // two zero ids.
    std::memset(c, 0, SORT_COMMAND_SIZE);
    c[0] = SORT_MESSAGE_ID;
    c[1] = 1;
    c[2] = 2;
    PutU32(c + 4, static_cast<uint32_t>(m_Sort.nPlace));
    PutU32(c + 8, m_Sort.uExchangeA);
    PutU32(c + 12, m_Sort.uExchangeB);
    PutU32(c + 16, m_Sort.uToken);
    m_Sort.nResendCount = 0;
    // Parts gathered for an earlier request are dropped, so two snapshots cannot mix.
    m_Sort.nSnapshotInProgress = 0;
    m_Sort.SnapshotItems.clear();
    SendModernSortCommand(0);
    return true;
}

// Reads the room from the item list and then holds it against the grid; any disagreement fails the
// sort instead of planning on doubtful data. On failure pItems may be partly filled.
bool KItemList::ReadInventorySortSnapshot(std::vector<InventorySortItem> *pItems) {
    pItems->clear();
    const int nRoom = RoomOfSortPlace(m_Sort.nPlace);
    const int nCols = m_Sort.nColumns, nRows = m_Sort.nRows;
    const KInventory *pRoom = nRoom >= 0 ? &m_Room[nRoom] : nullptr;
    if (!Item || !Owner() || m_nPlayerIdx != CLIENT_PLAYER_INDEX || !pRoom || pRoom->GetWidth() <= 0 ||
        pRoom->GetHeight() <= 0 || nCols <= 0 || nRows <= 0 || nCols != pRoom->GetWidth() ||
        pRoom->GetHeight() < nRows || nCols * nRows > SORT_MAX_CELLS)
        return FailInventorySort(kRoomNotReady);
    // Holds the pool index lying on each cell, with 0 for an empty one, which is unambiguous
    // because indexes below 1 are rejected. The limit of 180 cells tested above keeps every index
    // inside the array.
    int map[SORT_MAX_CELLS] = {};
    int nWalked = 0;
    for (int i = m_UseIdx.GetFirst(); i; i = m_UseIdx.GetNext(i)) {
        // The step count also ends the walk if the links of m_UseIdx should run in a circle.
        if (i < 1 || i >= MAX_PLAYER_ITEM || ++nWalked > SORT_MAX_ITEMS)
            return FailInventorySort(kBadList);
        const PlayerItem &e = m_Items[i];
        if (e.nPlace != m_Sort.nPlace)
            continue;
        if (e.nIdx < 1 || e.nIdx > MAX_ITEM_INDEX)
            return FailInventorySort(kBadIndex);
        const InventorySortItem r = MakeSortItem(Item[e.nIdx], e.nX, e.nY);
        // The bounds come first: the overlap loop below indexes map only while bOk holds, so a
        // record outside the room never reaches it.
        bool bOk = r.id != 0 && r.count > 0 && r.count <= r.max && r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 &&
                   r.w <= nCols - r.x && r.h <= nRows - r.y;
        for (size_t k = 0; bOk && k < pItems->size(); ++k)
            bOk = (*pItems)[k].id != r.id;
        for (int y = r.y; bOk && y < r.y + r.h; ++y)
            for (int x = r.x; bOk && x < r.x + r.w; ++x)
                bOk = map[y * nCols + x] == 0;
        if (!bOk)
            return FailInventorySort(kMismatch);
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                map[y * nCols + x] = e.nIdx;
        pItems->push_back(r);
    }
    // Covers the full height of the grid, not just the open rows. With 4 open rows in a grid of 6,
    // rows 4 and 5 must be empty.
    for (int y = 0; y < pRoom->GetHeight(); ++y)
        for (int x = 0; x < nCols; ++x)
            if (pRoom->GetItem(x, y) != (y < nRows ? map[y * nCols + x] : 0))
                return FailInventorySort(kGridOff);
    return true;
}

void KItemList::ContinueInventorySort() {
    if (!Owner() || m_nPlayerIdx != CLIENT_PLAYER_INDEX || !g_pAutoPlay->AreAutoInventoryReady()) {
        FailInventorySort(kNotReady);
        return;
    }
    if (m_Sort.nState != 1 || m_Sort.nWaiting)
        return;
    // A passing obstacle postpones the step instead of failing the sort; the next poll tries
    // again.
    if (m_nLockOperation || m_Sort.nMoveWaiting || InventoryBusy()) {
        // The 60 s limit counts from the last such wait.
        m_Sort.uStartTime = IR_GetCurrentTime();
        return;
    }
    std::vector<InventorySortItem> room;
    if (!ReadInventorySortSnapshot(&room))
        return;
    std::vector<InventorySortItem> v = g_OrderSortItems(room, m_Sort.StableOrder);
    // Rewritten on each step, so an id merged away drops out while the rest keep their order.
    // Without this, moved items could change the order, and with it the targets, between steps.
    m_Sort.StableOrder.clear();
    for (const InventorySortItem &r : v)
        m_Sort.StableOrder.push_back(r.id);
    const uint32_t uHash = g_HashSortLayout(v);
    int nSeen = 0;
    for (uint32_t h : m_Sort.LayoutHistory)
        nSeen += h == uHash;
    // The count is taken before this layout is added, so three visits pass and the fourth stops
    // the sort.
    if (nSeen >= MAX_LAYOUT_REPEATS) {
        FailInventorySort(kLoop);
        return;
    }
    m_Sort.LayoutHistory.push_back(uHash);
    const KSortStep step = g_ChooseSortStep(v, m_Sort.nColumns, m_Sort.nRows);
    if (step.nKind == KSortStep::FAIL) {
        FailInventorySort(step.pFailText);
    } else if (step.nKind == KSortStep::FINISHED) {
        m_Sort.nState = 2;
        // The bag's window is told here when the sort is done; a box gets its notice only from
        // ApplyModernSortSnapshot.
        if (m_Sort.nPlace == ITEM_PLACE_BAG)
            CoreDataChanged(CORE_NOTIFY_ITEM_REMOVED, ITEM_UI_CONTAINER_BAG, 0);
    } else {
        SendInventorySortRequest(v, step.nIndex, step.nToX, step.nToY);
    }
}

// Checks that the local list already shows what the server reports for one item. The 12 bytes hold
// id, count, place, x, y and a presence flag. Id 0 must come with flag 0, and flag 0 with a real
// id means the item must be gone here as well, as after a full merge.
bool KItemList::SortStateMatches(const unsigned char *pState) const {
    const uint32_t id = U32(pState);
    const int nPresent = pState[11];
    if (id == 0)
        return nPresent == 0;
    const int n = SearchID(id);
    if (nPresent == 0)
        return n == 0;
    const int nEntry = n ? FindSame(n) : 0;
    if (!nEntry)
        return false;
    const PlayerItem &e = m_Items[nEntry];
    const KItem &item = Item[n];
    const int nCount = item.m_nMaxStack >= 2 ? item.m_nStackNum : 1;
    return e.nPlace == pState[8] && e.nX == pState[9] && e.nY == pState[10] &&
           static_cast<uint32_t>(nCount) == U32(pState + 4);
}

void KItemList::FinishInventorySortStep(bool bStillRunning) {
    // A late reply may come after the 60 seconds have run out, so the clock restarts; otherwise
    // the next poll would fail the resumed sort at once.
    if (m_Sort.nLateReplyAllowed)
        m_Sort.uStartTime = IR_GetCurrentTime();
    m_Sort.nWaiting = 0;
    m_Sort.nLateReplyAllowed = 0;
    // A send that failed earlier belongs to an answered command: never resend it.
    m_Sort.nSendFailed = 0;
    m_nLockOperation = 0;
    // If the sort had already ended for another reason, the reply only releases the wait and
    // nState keeps its old value.
    if (bStillRunning)
        m_Sort.nState = 1;
}

// Allows three resyncs in a row and fails on the fourth; only a move whose result matches the
// local list resets the count. A finished snapshot does not, or mismatches could repeat without
// end.
void KItemList::ResyncInventorySort(bool bStillRunning) {
    if (!bStillRunning)
        return;
    if (++m_Sort.nResyncCount > MAX_RESYNCS) {
        FailInventorySort(kResyncs);
        return;
    }
    if (m_Sort.nLateReplyAllowed)
        m_Sort.uStartTime = IR_GetCurrentTime();
    m_Sort.nState = 1;
    m_Sort.nLateReplyAllowed = 0;
    RequestModernSortSnapshot();
}

// Byte 2 tells the stage: 0 answers the probe, 1 reports on a command, and 2, 3 and 4 are the
// start, one item and the end of a snapshot. A reply that does not fit the outstanding request is
// dropped without a change of state, leaving the timers to act.
void KItemList::OnModernInventorySortReply(const unsigned char *p, size_t nSize) {
    if (!p || nSize != SORT_REPLY_SIZE || !m_Sort.nActive)
        return;
    const int nOp = p[2], nResult = p[3], nReason = p[4];
    if (p[1] != 1 || nOp > 4 || nResult > 8 || !Owner() || m_nPlayerIdx != CLIENT_PLAYER_INDEX)
        return;
    const uint32_t uExA = U32(p + 8), uExB = U32(p + 12), uEcho = U32(p + 16), uNext = U32(p + 20);
    if (nOp == 0) {
        // A second answer to the same probe is ignored, because the first one sets uProbeNumber to
        // 0.
        if (m_Sort.uProbeNumber == 0 || m_Sort.nState != 1 || uEcho != m_Sort.uProbeNumber ||
            (uExA == 0 && uExB == 0) || uNext == 0)
            return;
        m_Sort.uProbeNumber = 0;
        m_Sort.uExchangeA = uExA;
        m_Sort.uExchangeB = uExB;
        m_Sort.uToken = uNext;
        m_Sort.nWaiting = 0;
        m_nLockOperation = 0;
        // The first command is always a snapshot, so planning starts from the server's contents
        // rather than from the local list.
        RequestModernSortSnapshot();
        return;
    }
    const unsigned char *c = m_Sort.Command;
    const uint32_t uToken = U32(c + 16);
    const int nCommandOp = c[2];
    // The echoed token, exchange pair and place must equal those in the stored command, which
    // shuts out repeated replies to earlier commands.
    if (!m_Sort.nWaiting || uToken == 0 || uEcho != uToken || uExA != U32(c + 8) || uExB != U32(c + 12) ||
        p[5] != U32(c + 4))
        return;
    // Bytes 51 and 63 are the presence flags of the two states at 40 and 52, each at offset 11.
    // Result 1 is taken only for a move, since a snapshot succeeds through ops 2 to 4.
    if (nOp == 1 && (U32(p + 40) != U32(c + 20) || U32(p + 52) != U32(c + 24) || p[51] > 1 || p[63] > 1 ||
                     (nResult == 1 && nCommandOp != 1)))
        return;
    Trace(TRACE_SORT_REPLY, uToken, nOp, nResult * 100 + nReason);
    // Read before anything below runs, because both FailInventorySort and FinishInventorySortStep
    // clear nLateReplyAllowed.
    const bool bStillRunning = m_Sort.nState == 1 || m_Sort.nLateReplyAllowed;

    if (nOp == 1) {
        // Result 0 leaves the command outstanding, so the poll goes on timing it.
        if (nResult == 0)
            return;
        // Sends the same command again under the same token. These repeats share nResendCount with
        // the timed ones, and a successful send restarts the 15 second wait.
        if (nResult == 4) {
            if (bStillRunning && m_Sort.nResendCount <= MAX_RESENDS - 1) {
                ++m_Sort.nResendCount;
                SendModernSortCommand(0);
            }
            return;
        }
        // nWaiting stays set, so StartInventorySort goes on refusing, in line with the text that
        // asks for a new login.
        if (nResult >= 5) {
            FailInventorySort(kExchange);
            return;
        }
        if (uNext != uToken + 1)
            return;
        // The token and the wait are settled before the outcome is judged, so that a resync can
        // send its request and a refused sort can be started again.
        m_Sort.uToken = uNext;
        m_Sort.nWaiting = 0;
        m_nLockOperation = 0;
        if (nResult == 2) {
            FailInventorySort(ReasonText(nReason));
            return;
        }
        if (nResult == 3 || !SortStateMatches(p + 40) || !SortStateMatches(p + 52)) {
            ResyncInventorySort(bStillRunning);
            return;
        }
        m_Sort.nResyncCount = 0;
        FinishInventorySortStep(bStillRunning);
        return;
    }

    const uint32_t uSnapshot = U32(p + 24), uIndex = U32(p + 28), uTotal = U32(p + 32), uChecksum = U32(p + 36);
    if (nCommandOp != 2 || nResult != 1 || uSnapshot == 0 || uTotal > SORT_MAX_ITEMS || p[6] != m_Sort.nColumns ||
        p[7] != m_Sort.nRows || uNext != uToken + 1)
        return;
    // A repeated start simply begins the snapshot anew, as may happen after a resend. The header
    // is kept because each later part must agree with its snapshot number, total and checksum.
    if (nOp == 2) {
        std::memcpy(m_Sort.SnapshotHeader, p, SORT_REPLY_SIZE);
        m_Sort.SnapshotItems.clear();
        m_Sort.nSnapshotInProgress = 1;
        m_Sort.uSnapshotHash = SORT_HASH_BASIS;
        return;
    }
    const unsigned char *h = m_Sort.SnapshotHeader;
    if (!m_Sort.nSnapshotInProgress || uSnapshot != U32(h + 24) || uTotal != U32(h + 32) || uChecksum != U32(h + 36))
        return;
    const uint32_t uStored = static_cast<uint32_t>(m_Sort.SnapshotItems.size());
    if (nOp == 3) {
        // Items must arrive in order without gaps: with two stored, only index 2 is accepted.
        // Anything else abandons the snapshot, while the request stays outstanding. The payload
        // ends at 68 + 154 = 222, inside the 324 byte reply.
        const unsigned nLength = static_cast<unsigned>(p[64]) | static_cast<unsigned>(p[65]) << 8;
        if (nLength != SORT_ITEM_PAYLOAD || uIndex != uStored || uIndex >= uTotal) {
            m_Sort.nSnapshotInProgress = 0;
            return;
        }
        m_Sort.SnapshotItems.emplace_back(p + 68, p + 68 + SORT_ITEM_PAYLOAD);
        m_Sort.uSnapshotHash = g_SortHash(m_Sort.uSnapshotHash, p + 68, SORT_ITEM_PAYLOAD);
        return;
    }
    // The end: a bad one abandons the snapshot, and the request stays outstanding for the
    // resend rule.
    m_Sort.nSnapshotInProgress = 0;
    if (uIndex != uTotal || uStored != uTotal || uChecksum != m_Sort.uSnapshotHash)
        return;
    // A failure may come after the old items were removed, so the inventory is marked incomplete
    // rather than left to pass for a usable one.
    if (!ApplyModernSortSnapshot()) {
        m_Sort.nWaiting = 0;
        m_nLockOperation = 0;
        g_pAutoPlay->MarkAutoInventoryIncomplete();
        FailInventorySort(kBadSnapshot);
        return;
    }
    m_Sort.SnapshotItems.clear();
    m_Sort.uToken = uNext;
    FinishInventorySortStep(bStillRunning);
}

// Replaces the room's contents with the snapshot in three stages: check each payload, remove the
// old items and apply the new ones, then read the room back and compare. A failure in the first
// stage leaves the items as they were.
bool KItemList::ApplyModernSortSnapshot() {
    const int nRoom = RoomOfSortPlace(m_Sort.nPlace);
    if (nRoom < 0 || !Item)
        return false;
    const std::vector<std::vector<uint8_t>> &items = m_Sort.SnapshotItems;
    for (size_t i = 0; i < items.size(); ++i) {
        const uint8_t *q = items[i].data();
        const uint32_t id = U32(q + 5);
        if (items[i].size() != SORT_ITEM_PAYLOAD || q[0] != SYNC_ITEM_ID || U32(q + 1) != 1 || id == 0 ||
            q[21] != m_Sort.nPlace || q[22] >= m_Sort.nColumns || q[23] >= m_Sort.nRows ||
            static_cast<int32_t>(U32(q + 102)) < 1)
            return false;
        for (size_t k = 0; k < i; ++k)
            if (U32(items[k].data() + 5) == id)
                return false;
        // An id that is already held must lie in the room being sorted; one found in another place
        // rejects the snapshot before anything is removed.
        const int n = SearchID(id);
        const int nEntry = n ? FindSame(n) : 0;
        if (n && (!nEntry || m_Items[nEntry].nPlace != m_Sort.nPlace))
            return false;
    }
    std::vector<int> old;
    int nWalked = 0;
    for (int i = m_UseIdx.GetFirst(); i; i = m_UseIdx.GetNext(i)) {
        if (i < 1 || i >= MAX_PLAYER_ITEM || ++nWalked > SORT_MAX_ITEMS)
            return false;
        // Indexes are collected first and removed afterwards, so m_UseIdx does not change while it
        // is being walked.
        if (m_Items[i].nPlace == m_Sort.nPlace)
            old.push_back(m_Items[i].nIdx);
    }
    for (int n : old)
        Remove(n);
    m_Room[nRoom].ClearItem();
    for (const std::vector<uint8_t> &q : items) {
        // Each payload goes through the net client's handling of an item sync message, and the
        // ready flag is checked after each one so that a problem stops the rebuild early.
        g_pNetClient->ApplySyncItem(q.data(), SORT_ITEM_PAYLOAD);
        if (!g_pAutoPlay->AreAutoInventoryReady())
            return false;
    }
    std::vector<InventorySortItem> room;
    // Equal sizes, ids already known to be unique and the search below for each id together show
    // that the room holds exactly the snapshot's items.
    if (!ReadInventorySortSnapshot(&room) || room.size() != items.size())
        return false;
    for (const std::vector<uint8_t> &q : items) {
        const uint32_t id = U32(q.data() + 5);
        const int32_t nStack = static_cast<int32_t>(U32(q.data() + 102));
        bool bFound = false;
        for (const InventorySortItem &r : room)
            if (r.id == id) {
                // The stack number in the payload counts only for items that stack; the others
                // must read back as 1.
                bFound = r.x == q[22] && r.y == q[23] && r.count == (r.stackable ? nStack : 1);
                break;
            }
        if (!bFound)
            return false;
    }
    CoreDataChanged(CORE_NOTIFY_ITEM_REMOVED,
                    m_Sort.nPlace == ITEM_PLACE_BAG ? ITEM_UI_CONTAINER_BAG : ITEM_UI_CONTAINER_BOX, 0);
    return true;
}

void KItemList::OnInventorySortAck() {
    // Ends the wait for a single move. During a sort with nActive set the lock is left alone,
    // because the sort's own replies release it.
    if (m_Sort.nMoveWaiting) {
        m_Sort.nMoveWaiting = 0;
        m_nLockOperation = 0;
    } else if (!m_Sort.nActive) {
        m_nLockOperation = 0;
    }
}

bool KItemList::StartAutoSaleRecoverySort() {
    KPlayer *p = Owner();
    if (!p)
        return false;
    const KPlayerAI &ai = p->m_cAI;
    // The recovery sort waits until 15 seconds have passed since m_uSaleRecoveryTime.
    if (!ai.m_nSaleRecoveryPending || ai.m_nSaleRecoveryMode != 1 ||
        IR_GetCurrentTime() - ai.m_uSaleRecoveryTime < SALE_RECOVERY_MS)
        return false;
    if (!g_pAutoPlay->AreAutoInventoryReady() || InventoryBusy() || m_Sort.nMoveWaiting || m_Sort.nWaiting ||
        m_Sort.nState == 1)
        return false;
    const int nLock = m_nLockOperation;
    // StartInventorySort refuses while the lock is set, so it is lifted for the call and put back
    // if the start fails; on success it stays lifted.
    m_nLockOperation = 0;
    if (StartInventorySort(ITEM_PLACE_BAG, 0))
        return true;
    m_nLockOperation = nLock;
    return false;
}
