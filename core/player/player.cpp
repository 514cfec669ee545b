/*
 * Holds the client's side of a player: it resets the record, does the regular upkeep, turns moves,
 * clicks and item use into messages to the server, and answers faction and title queries. Active
 * is the recurring entry point; it runs down team applications, passes on task changes, drives the
 * automatic play and keeps the ping going. The action methods check the player's state and the
 * index ranges first and then send a request; picking up, using and dropping items change nothing
 * in the item list here. Titles and their end times are read from the saved task values.
 */
#include "core/player/player.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "base/code_page.h"

#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/faction.h"
#include "core/player/item.h"
#include "core/player/player_set.h"
#include "core/world/client_callback.h"
#include "core/world/core_time.h"
#include "core/world/net_client.h"
#include "core/world/obj.h"
#include "core/world/obj_set.h"
#include "core/world/sub_world.h"
#include "core/world/sub_world_set.h"

KPlayer *Player = nullptr;

namespace {

enum {
    PING_INTERVAL = 3000, // ms
    SELECT_RANGE = 40,
    OBJ_KIND_BOX = 2,
    OBJ_KIND_ITEM = 3,
    OBJ_KIND_MONEY = 4,
    OBJ_KIND_DOOR = 8,
    OBJ_KIND_9 = 9,
    OBJ_KIND_TIMED = 10,
    CAMP_UNSELECTABLE = 7,
    AUTO_ACTION_PATH = 210,
    MAX_USE_ITEM = 512, // item pool indexes 1..511
};

long long SystemWallSeconds() {
    return static_cast<long long>(std::time(nullptr));
}

// Never null: g_SetWallSecondsSource puts the system clock back when given a null pointer.
KWallSecondsSource s_pWallSeconds = SystemWallSeconds;

// Low byte first: 0x12345678 is stored as 78 56 34 12.
void Put32(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

bool ValidObject(int n) {
    return Object && n >= 1 && n < MAX_OBJECT;
}

// Tests two ranges of the action enum, so it depends on the order of the constants; an action
// lying between the ranges is not busy.
bool Busy(int nDoing) {
    return (nDoing >= do_skill && nDoing <= do_attack) || (nDoing >= do_hurt && nDoing <= do_runattackmany);
}

// The item a ground object carries, in bag cells: the object message's two byte-sized item
// values (third and fourth); a missing size counts as one cell.
void ObjItemSize(const KObj &obj, int &nWidth, int &nHeight) {
    nWidth = std::max(1, obj.GetItemInfo(OBJ_ITEM_NUM + 1));
    nHeight = std::max(1, obj.GetItemInfo(OBJ_ITEM_NUM + 2));
}

// Whether the NPC of that server id stands in the nine regions around nNpc.
bool NearNpc(int nNpc, uint32_t dwId) {
    return Npc && nNpc > 0 && nNpc < MAX_NPC && Npc[nNpc].SearchAroundID(dwId) > 0;
}

} // namespace

// Returns the source in use before, so that a caller can restore it afterwards.
KWallSecondsSource g_SetWallSecondsSource(KWallSecondsSource pSource) {
    KWallSecondsSource old = s_pWallSeconds;
    s_pWallSeconds = pSource ? pSource : SystemWallSeconds;
    return old;
}

long long g_GetWallSeconds() {
    return s_pWallSeconds();
}

KPlayer::KPlayer() {
    Release();
}

KPlayer::~KPlayer() {
    Release();
}

// Null for index 0, which is the state after Release, and for an index outside the NPC array;
// callers must test the result.
KNpc *KPlayer::MyNpc() const {
    return Npc && m_nIndex >= 1 && m_nIndex < MAX_NPC ? &Npc[m_nIndex] : nullptr;
}

// False without a game connection, in which case nothing is handed to the network client.
bool KPlayer::Send(const void *pData, unsigned long uSize) {
    return g_pNetClient->HasGameConnection() && g_pNetClient->SendPackToServer(pData, uSize);
}

// Serves the constructor as well, so these are also the starting values. The player index, ping
// times and auto path owner are not reset here.
void KPlayer::Release() {
    m_nLeftSkill = m_nReserved1 = m_nRightSkill = 0;
    m_nReserved2[0] = m_nReserved2[1] = m_nReserved2[2] = 0;
    m_RunStatus = 1;
    m_nSelectedNpc = m_nSelectedObject = 0;
    m_nIndex = 0;
    m_Node.m_nIndex = 0;
    m_Node.m_Ref = 0;
    m_cMenuState.Release();
    m_cTrade.Release();
    m_cTong.Release();
    m_cTask.Release();
    m_cPartner.Release();
    m_nAttributePoint = m_nSkillPoint = 0;
    m_nStrength = m_nDexterity = m_nVitality = m_nEngergy = m_nLucky = 0;
    m_nCurStrength = m_nCurDexterity = m_nCurVitality = m_nCurEngergy = 0;
    m_nExp = 0;
    m_nNextLevelExp = 48;
    m_nLockState = m_nEnchaseMode = 0;
    m_btEquipExpand = m_btExpandBox = 0;
    m_nTitle = m_nTempTitle = 0;
    m_btTaskChanged = 0;
}

void KPlayer::SetPlayerIndex(int nIndex) {
    m_nPlayerIndex = nIndex < 0 ? 0 : nIndex;
    // The task object keeps its own copy of the index, and both have to change together.
    m_cTask.m_nPlayerIndex = m_nPlayerIndex;
}

void KPlayer::Active() {
    m_ItemList.PollInventorySort();

    if (!m_cTeam.m_nFlag) {
        // Outside a team, one's own application runs out by count or as soon as the captain's NPC
        // is no longer found. A timer of 2 falls to 1, then 0, and the third call clears the
        // application.
        if (m_cTeam.m_nApplyCaptainID > 0) {
            if (m_cTeam.m_dwApplyTimer != 0) {
                --m_cTeam.m_dwApplyTimer;
                if (NpcSet.SearchID(m_cTeam.m_nApplyCaptainID) <= 0) {
                    m_cTeam.m_nApplyCaptainID = 0;
                    m_cTeam.m_dwApplyTimer = 0;
                }
            } else {
                m_cTeam.m_nApplyCaptainID = 0;
            }
        }
    } else if (m_cTeam.m_nFigure == 0) {
        // For figure 0 of a team, each applicant has a countdown too, but is dropped on leaving
        // the nine regions around this player. The interface is told only when an entry goes, not
        // at every tick.
        for (auto &e : m_cTeam.m_sApplyList) {
            if (!e.m_dwNpcID)
                continue;
            if (e.m_dwTimer != 0) {
                --e.m_dwTimer;
                if (!NearNpc(m_nIndex, e.m_dwNpcID)) {
                    e.m_dwNpcID = 0;
                    e.m_dwTimer = 0;
                    m_cTeam.UpdateInterface();
                }
            } else {
                e.m_dwNpcID = 0;
                m_cTeam.UpdateInterface();
            }
        }
    }

    // The flag stays set until a loop count divisible by 10, so several changes in between cause
    // one reload notice.
    if (m_btTaskChanged && g_SubWorldSet.m_nLoopRate % 10 == 0) {
        CoreDataChanged(CORE_NOTIFY_TASK_RELOAD, 0, 0);
        m_btTaskChanged = 0;
    }

    if (m_cAI.AreAutoInventoryReady())
        m_cAI.Active();
    else
        m_cAI.ActiveInventoryBlocked();

    const uint32_t uNow = IR_GetCurrentTime();
    // A last ping time of 0 means pinging has not started. The unsigned difference survives a wrap
    // of the clock: from 0xFFFFFF00 to 0x00000C00 is 3328 ms, which is over the interval.
    if (uNow != 0 && m_uLastPingTime != 0 && uNow - m_uLastPingTime > PING_INTERVAL)
        PingServer();
}

void KPlayer::StartPingServer() {
    const uint32_t uNow = IR_GetCurrentTime();
    // A clock reading of 0 is stored as 1, because 0 would leave pinging off.
    m_uLastPingTime = uNow ? uNow : 1;
}

void KPlayer::PingServer() {
    // Set before sending and whatever the result, so a failed ping is tried again only after
    // another full interval.
    m_uLastPingTime = IR_GetCurrentTime();
    uint8_t msg[5] = {C2S_PING_SERVER};
    Put32(msg + 1, m_uLastPingTime);
    Send(msg, sizeof(msg));
}

void KPlayer::ServerPingReply(unsigned int uEchoTime) {
    // The time put into the ping comes back as the argument, so sent at 1000 and answered at 1080
    // gives 80 ms.
    m_uPingTime = IR_GetCurrentTime() - uEchoTime;
    g_SubWorldSet.m_uPingTime = m_uPingTime;
}

bool KPlayer::CheckTrading() {
    KNpc *n = MyNpc();
    return (n && n->m_StallName[0]) || m_cMenuState.m_nState == 3;
}

void KPlayer::Walk(int nDir, int nSpeed) {
    KNpc *n = MyNpc();
    if (!n || nDir < 0 || nDir > 63 || nSpeed <= 0)
        return;
    // An NPC that is in a busy action, cannot move or is being moved at random takes no step, and
    // no message goes out.
    if (Busy(n->m_Doing) || !n->CheckCanMove() || n->m_RandMoveFrames > 0)
        return;
    if (n->m_RegionIndex < 0 || n->m_SubWorldIndex < 0)
        return;
    int nX = 0;
    int nY = 0;
    n->GetMpsPos(&nX, &nY);
    // Moves the target two speed steps ahead of the current position in the given direction.
    KSubWorld::GetMps(&nX, &nY, 2 * nSpeed, nDir);
    // Walks when running is switched off, or in PK states 2 and 3 when the stamina left is below
    // the cost of running.
    const bool bWalk =
        m_RunStatus == 0 ||
        ((n->m_PKState == 2 || n->m_PKState == 3) && n->m_CurrentStamina < KPlayerStamina::KillRunSub());
    // The server hears of the step only if the local NPC accepted the command.
    if (!n->SendCommand(bWalk ? do_walk : do_run, nX, nY, 0))
        return;
    if (bWalk)
        g_pNetClient->SendClientCmdWalk(nX, nY);
    else
        g_pNetClient->SendClientCmdRun(nX, nY);
    // A step taken here cancels a waiting path action, which would otherwise still be pending on
    // the NPC.
    if (n->m_DeferredSkill == AUTO_ACTION_PATH)
        n->m_DeferredSkill = n->m_DeferredX = n->m_DeferredY = 0;
}

int KPlayer::StartAutoPath(int nX, int nY, int nValue) {
    g_pAutoPlay->RobotSetMode(1, 1, 0);
    g_pAutoPlay->RobotAutoRunTo(nX / 2, nY, 1, true, false, 1);
    // StopAutoPath reads 0 as no owner, so a path started with value 0 is not recognised as one
    // started here.
    m_nAutoPathOwner = nValue;
    return 1;
}

void KPlayer::StopAutoPath(const char *pReason) {
    // Without an owner, a robot in mode 1 is left alone, and so is a busy one on a map change.
    // With an owner, the path is stopped in either case.
    if (!m_nAutoPathOwner) {
        if (g_pAutoPlay->RobotGetMode() == 1)
            return;
        if (pReason && std::strcmp(pReason, "ChangeMap") == 0 && g_pAutoPlay->RobotIsBusy())
            return;
    }
    g_pAutoPlay->RobotSetMode(1, 1, 0);
    m_nAutoPathOwner = 0;
    if (KNpc *n = MyNpc()) {
        int nX = 0;
        int nY = 0;
        n->GetMpsPos(&nX, &nY);
        // Sending the NPC to the spot where it stands replaces the movement it was making.
        n->ClientGotoPos(nX, nY, 0);
    }
    g_pNetClient->SendClientCmdNotify(CLIENT_NOTIFY_AUTO_PATH_STOP, 0);
}

int KPlayer::FindSelectNpc(int nX, int nY, int nRelation) {
    m_nSelectedNpc = NpcSet.SearchNpcAt(nX, nY, nRelation, SELECT_RANGE);
    if (!Npc)
        return 0;
    const int n = m_nSelectedNpc > 0 && m_nSelectedNpc < MAX_NPC ? m_nSelectedNpc : 0;
    if (n && (Npc[n].m_StateCounter1 > 0 || Npc[n].m_CurrentCamp == CAMP_UNSELECTABLE))
        m_nSelectedNpc = 0;
    // The camp is that of the NPC found, even when the selection was just refused; with none found
    // it is that of slot 0.
    return Npc[n].m_CurrentCamp;
}

int KPlayer::FindSelectObject(int nX, int nY) {
    m_nSelectedObject = ObjSet.SearchObjAt(nX, nY, SELECT_RANGE);
    return m_nSelectedObject;
}

// Handled kinds end by clearing the lock and the selection, even if no message was sent. Any other
// kind clears the selection but leaves the NPC's locked object as it is.
void KPlayer::CheckObject(int nObject) {
    KNpc *n = MyNpc();
    if (!ValidObject(nObject) || !n)
        return;
    switch (Object[nObject].m_nKind) {
    case OBJ_KIND_BOX:
    case OBJ_KIND_DOOR:
    case OBJ_KIND_9:
    case OBJ_KIND_TIMED:
        ObjMouseClick(nObject);
        break;
    case OBJ_KIND_ITEM:
    case OBJ_KIND_MONEY:
        PickUpObj(nObject);
        break;
    default:
        m_nSelectedObject = 0;
        return;
    }
    n->m_LockedObject = 0;
    m_nSelectedObject = 0;
}

void KPlayer::PickUpObj(int nObject) {
    if (CheckTrading() || !ValidObject(nObject))
        return;
    const KObj &obj = Object[nObject];
    // One byte of message type, four of object id, then the bag place and cell. For money the last
    // three bytes stay 0.
    uint8_t msg[8] = {C2S_PICK_UP_OBJ};
    Put32(msg + 1, obj.m_dwID);
    if (obj.m_nKind == OBJ_KIND_ITEM) {
        int nWidth = 0;
        int nHeight = 0;
        ObjItemSize(obj, nWidth, nHeight);
        ItemPos pos = {};
        // Room is looked for before asking the server; without it the player gets a notice and no
        // request is sent.
        if (!m_ItemList.SearchPosition(nWidth, nHeight, &pos)) {
            g_PlayerSystemMessageUtf8("Khoảng trống trong túi không đủ");
            return;
        }
        msg[5] = static_cast<uint8_t>(pos.nPlace);
        msg[6] = static_cast<uint8_t>(pos.nX);
        msg[7] = static_cast<uint8_t>(pos.nY);
    } else if (obj.m_nKind != OBJ_KIND_MONEY) {
        return;
    }
    Send(msg, sizeof(msg));
}

void KPlayer::ObjMouseClick(int nObject) {
    if (CheckTrading() || !ValidObject(nObject) || !SubWorld)
        return;
    const KObj &obj = Object[nObject];
    if (obj.m_nKind != OBJ_KIND_BOX && obj.m_nKind != OBJ_KIND_TIMED)
        return;
    if (!SubWorld[0].m_Region || obj.m_nRegionIdx < 0 || obj.m_nRegionIdx >= MAX_REGION)
        return;
    // Sends the region's own id, not the local array index, which is why the index is
    // range-checked first.
    g_pNetClient->SendObjMouseClick(static_cast<int>(obj.m_dwID),
                                    static_cast<unsigned int>(SubWorld[0].m_Region[obj.m_nRegionIdx].m_RegionID));
}

int KPlayer::UseItem(int nIndex, const UseItemPos &pos) {
    // Only the client's own player may use items; any other player object gets 0.
    if (!Player || this != &Player[CLIENT_PLAYER_INDEX] || !Item || !g_pNetClient->HasGameConnection())
        return 0;
    if (nIndex < 1 || nIndex >= MAX_USE_ITEM)
        return 0;
    // While trading or keeping a stall, an item may move only if one of the two places is the
    // trade place.
    if (CheckTrading() && pos.nPlace != ITEM_PLACE_TRADE && pos.nWord4 != ITEM_PLACE_TRADE)
        return 0;
    // The index must be in this player's list, not merely in use somewhere in the pool.
    if (!m_ItemList.FindSame(nIndex))
        return 0;
    uint8_t msg[9] = {C2S_USE_ITEM};
    Put32(msg + 1, Item[nIndex].GetID());
    msg[5] = static_cast<uint8_t>(pos.nPlace);
    msg[6] = static_cast<uint8_t>(pos.nWord4);
    msg[7] = static_cast<uint8_t>(pos.nX);
    msg[8] = static_cast<uint8_t>(pos.nY);
    return g_pNetClient->SendPackToServer(msg, sizeof(msg)) ? 1 : 0;
}

int KPlayer::ThrowAwayItem(int nIndex) {
    if (CheckTrading() || nIndex < 1 || nIndex >= MAX_USE_ITEM)
        return 0;
    if (Item) {
        uint8_t msg[5] = {C2S_THROW_AWAY_ITEM};
        Put32(msg + 1, Item[nIndex].GetID());
        Send(msg, sizeof(msg));
    }
    // Tells that the checks passed, not that the message was sent.
    return 1;
}

// ---- faction

void KPlayerFaction::GetCurFactionName(char *pBuffer, int nSize) const {
    if (!pBuffer || nSize <= 0)
        return;
    pBuffer[0] = 0;
    const char *pName = "";
    std::string newcomer;
    if (const KFactionInfo *f = g_Faction.Get(m_nCurFaction)) {
        pName = f->m_szName;
    } else if (m_nAddTimes != 0) {
        // The string is declared outside this branch because pName points into it until the copy
        // below.
        newcomer = utf2tcvn("Mới nhập giang hồ ", 0);
        pName = newcomer.c_str();
    }
    // Leaves room for the terminator: a size of 8 keeps at most 7 bytes and cuts a longer name.
    size_t n = strnlen(pName, static_cast<size_t>(nSize) - 1);
    std::memcpy(pBuffer, pName, n);
    pBuffer[n] = 0;
}

void KPlayer::GetFaction(char *pBuffer, int nSize) {
    m_cFaction.GetCurFactionName(pBuffer, nSize);
}

int KPlayer::GetFactionNo() {
    return m_cFaction.GetCurFactionNo();
}

// ---- titles

int KPlayer::GetActiveTitle() const {
    return m_cTask.GetSaveVal(TASK_ACTIVE_TITLE);
}

namespace {

// Title 0 means none, so a count of 5 allows 1 to 4.
bool ValidTitle(int n) {
    return n >= 1 && n < PlayerSet.GetTitleCount();
}

const KPlayerTitle &UnknownTitle() {
    // Built once on first use and kept, so the reference returned stays valid. The zeroed struct
    // supplies the terminator that strncpy may leave out.
    static KPlayerTitle s_Unknown = [] {
        KPlayerTitle t = {};
        const std::string name = utf2tcvn("Không xác định", 0);
        std::strncpy(t.m_szName, name.c_str(), sizeof(t.m_szName) - 1);
        return t;
    }();
    return s_Unknown;
}

} // namespace

const KPlayerTitle &KPlayer::GetTitleName(int nTitle) const {
    return ValidTitle(nTitle) ? *PlayerSet.GetTitle(nTitle) : UnknownTitle();
}

int KPlayer::GetTitleIndex(int nSlot) const {
    return nSlot >= 0 && nSlot < TASK_TITLE_SLOTS ? m_cTask.GetSaveVal(TASK_TITLE_ID_FIRST + nSlot) : 0;
}

// Slot i of the id range belongs to slot i of the time range. The first slot holding the title
// decides; 0 means it was not found.
int KPlayer::GetTitleTime(int nTitle) const {
    if (!ValidTitle(nTitle))
        return 0;
    for (int i = 0; i < TASK_TITLE_SLOTS; ++i) {
        const int nId = m_cTask.GetSaveVal(TASK_TITLE_ID_FIRST + i);
        if (ValidTitle(nId) && nId == nTitle)
            return m_cTask.GetSaveVal(TASK_TITLE_TIME_FIRST + i);
    }
    return 0;
}

bool KPlayer::IsTitleTimeValid(int nTime) const {
    // -1 never runs out. Any other value is the second at which the title ends: 1000 is valid at
    // 999 but no longer at 1000.
    return nTime == -1 || nTime > g_GetWallSeconds();
}

bool KPlayer::IsTitleExist(int nTitle) const {
    if (!ValidTitle(nTitle))
        return false;
    for (int i = 0; i < TASK_TITLE_SLOTS; ++i) {
        const int nId = m_cTask.GetSaveVal(TASK_TITLE_ID_FIRST + i);
        // A title held in two slots is judged by the first, even if the later one has more time
        // left.
        if (ValidTitle(nId) && nId == nTitle)
            return IsTitleTimeValid(m_cTask.GetSaveVal(TASK_TITLE_TIME_FIRST + i));
    }
    return false;
}

void KPlayer::SetTitle(int nTitle) {
    // Unlike ValidTitle this accepts 0, which takes the title off; a number out of range changes
    // nothing.
    if (nTitle >= 0 && nTitle < PlayerSet.GetTitleCount())
        m_nTitle = nTitle;
}

void KPlayer::SetTempTitle(int nTitle) {
    if (nTitle < 0 || nTitle >= PlayerSet.GetTitleCount())
        return;
    m_nTempTitle = nTitle;
    // A temporary title also becomes the current one, but clearing it with 0 leaves the current
    // title standing.
    if (nTitle != 0)
        m_nTitle = nTitle;
}
