/*
 * Keeps the client's ground objects in step with the server, applies missile status and the world
 * clock, and completes entry into the game. A state or direction message for an unknown object
 * makes the client ask for it, with g_ObjectRequests holding back repeats until a retry window has
 * passed. The add message that answers creates the object and clears its entry. The window is
 * measured on the world clock, which S2C_SyncWorldFrame sets.
 */
#include <cstring>

#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/player.h"
#include "core/world/auto_play.h"
#include "core/world/client_callback.h"
#include "core/world/obj.h"
#include "core/world/obj_set.h"
#include "core/world/sound.h"
#include "core/world/sub_world.h"
#include "core/world/sub_world_set.h"
#include "net/client_commands.h"
#include "net/client_globals.h"
#include "net/client_messages.h"
#include "net/game_client.h"
#include "net/obj_missile_messages.h"
#include "net/protocol_process.h"

KObjectRequests g_ObjectRequests;

// Answers whether a request for this id may be sent now, and records the frame if so. A known id
// is refused up to and including RETRY_FRAMES after its last request. The scan runs on past the
// first free slot, because the id may still stand in a later one.
bool KObjectRequests::Take(uint32_t dwId, unsigned int dwFrame) {
    Entry *pFree = nullptr;
    for (Entry &e : m_Entries) {
        if (e.dwId == dwId) {
            const int nAge = g_SyncAge(dwFrame, e.dwFrame);
            if (nAge < 0) {
                e.dwFrame = dwFrame; // the frame went back: a full wait again
                return false;
            }
            if (nAge <= RETRY_FRAMES)
                return false;
            e.dwFrame = dwFrame;
            return true;
        }
        if (!e.dwId && !pFree)
            pFree = &e;
    }
    // With a full table the request is still allowed but not recorded, so the next one for this id
    // is not held back either.
    if (pFree) {
        pFree->dwId = dwId;
        pFree->dwFrame = dwFrame;
    }
    return true;
}

void KObjectRequests::Remove(uint32_t dwId) {
    for (Entry &e : m_Entries)
        if (e.dwId == dwId)
            e = Entry{0, 0};
}

void KObjectRequests::Clear() {
    for (Entry &e : m_Entries)
        e = Entry{0, 0};
}

// An id of 0 marks a free slot, so it never counts as pending.
bool KObjectRequests::Pending(uint32_t dwId) const {
    for (const Entry &e : m_Entries)
        if (e.dwId == dwId && dwId)
            return true;
    return false;
}

namespace {

#pragma pack(push, 1)
// Fixed part of the message; the object's name follows it without a terminator that the reader
// relies on.
struct KObjAddMsg {
    uint8_t ProtocolType;
    uint16_t wLength;
    uint8_t btState;
    uint32_t dwID;
    int32_t nDataID;
    int32_t nX;
    int32_t nY;
    int32_t nItemNum1;
    int32_t nItemID;
    uint8_t btDir;
    uint8_t btItemNum2;
    uint16_t wFrame;
    uint8_t btItemNum3;
    uint8_t btColorID;
    int32_t nItemNum4;
    int32_t nItemNum5;
    int32_t nOwnerID;
    uint8_t btFlags;
};
static_assert(sizeof(KObjAddMsg) == 47, "S2C_SYNC_OBJECT_ADD fixed part");

struct KObjByteIdMsg {
    uint8_t ProtocolType;
    uint8_t btValue;
    uint32_t dwID;
};
static_assert(sizeof(KObjByteIdMsg) == 6, "S2C_SYNC_OBJECT_STATE, S2C_SYNC_OBJECT_DIR");

struct KObjRemoveMsg {
    uint8_t ProtocolType;
    uint32_t dwID;
    uint8_t btFlag;
};
static_assert(sizeof(KObjRemoveMsg) == 6, "S2C_SYNC_OBJECT_REMOVE");

struct KMissleStatusMsg {
    uint8_t ProtocolType;
    uint32_t dwNpcID;
    uint8_t btUnused;
    uint32_t dwKind;
    int32_t nRadius;
};
static_assert(sizeof(KMissleStatusMsg) == 14, "S2C_SYNC_MISSLE_STATUS");

struct KWorldFrameMsg {
    uint8_t ProtocolType;
    int32_t nFrame;
};
static_assert(sizeof(KWorldFrameMsg) == 5, "S2C_SYNC_WORLD_FRAME");
#pragma pack(pop)

// Longest name kept, not counting the terminating zero written after it.
enum { OBJ_NAME_KEPT = 79 };

template <typename T> T Load(const unsigned char *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

unsigned int WorldFrame() {
    return SubWorld ? SubWorld->m_dwCurrentTime : 0;
}

// Asks the server for an object the client lacks, once per retry window.
void RequestObject(uint32_t dwID) {
    if (!g_pClient)
        return;
    if (!g_ObjectRequests.Take(dwID, WorldFrame()))
        return;
    C2S_REQUEST_OBJECT_SYNC cmd{C2S_REQUEST_OBJECT, dwID};
    g_pClient->SendPackToServer(&cmd, sizeof cmd);
}

// Returns the local slot, or 0 when the object is unknown, the array is missing or the slot is out
// of range. Slot 0 therefore stands for "none".
int KnownObject(uint32_t dwID) {
    const int i = ObjSet.FindID(dwID);
    return Object && i > 0 && i < MAX_OBJECT ? i : 0;
}

} // namespace

void KProtocolProcess::SyncObjectAdd(const unsigned char *pMsg) {
    const uint16_t wLength = Load<uint16_t>(pMsg + 1); // the total less the id byte
    // The length field must cover the fixed part, so its smallest accepted value is 46, for 47
    // bytes in all. This is checked before the whole struct is read.
    if (static_cast<size_t>(wLength) + 1 < sizeof(KObjAddMsg) || !Object)
        return;
    const KObjAddMsg m = Load<KObjAddMsg>(pMsg);
    // An object that already exists is left as it is; a repeated add does not refresh it.
    if (KnownObject(m.dwID) || !g_ValidMapPoint(m.nX, m.nY))
        return;
    KObjItemInfo info;
    info.m_nItemID = m.nItemID;
    info.m_nItemNum1 = m.nItemNum1;
    info.m_nItemNum2 = m.btItemNum2;
    info.m_nItemNum3 = m.btItemNum3;
    info.m_nColorID = m.btColorID;
    info.m_nItemNum4 = m.nItemNum4;
    info.m_nItemNum5 = m.nItemNum5;
    info.m_nMovieFlag = (m.btFlags >> 1) & 1;
    info.m_nSoundFlag = m.btFlags & 1;
    info.m_nOwnerID = m.nOwnerID;
    // The name is what remains after the fixed part: a length field of 56 means 57 bytes in all
    // and a name of 10.
    size_t nName = static_cast<size_t>(wLength) + 1 - sizeof m;
    if (nName > OBJ_NAME_KEPT)
        nName = OBJ_NAME_KEPT;
    std::memcpy(info.m_szName, pMsg + sizeof m, nName);
    info.m_szName[nName] = 0;
    // The request entry goes only after a successful add. After a failure it stays and keeps
    // limiting new requests.
    if (ObjSet.ClientAdd(m.dwID, m.nDataID, m.btState, m.btDir, m.wFrame, m.nX, m.nY, info) > 0)
        g_ObjectRequests.Remove(m.dwID);
}

void KProtocolProcess::SyncObjectState(const unsigned char *pMsg) {
    const KObjByteIdMsg m = Load<KObjByteIdMsg>(pMsg);
    const int i = KnownObject(m.dwID);
    if (!i) {
        RequestObject(m.dwID);
        return;
    }
    KObj &obj = Object[i];
    // An object without a region slot is attached here once its region is found among the loaded
    // ones, before the new state is applied.
    if (obj.m_nRegionIdx == -1 && SubWorld && SubWorld->m_Region) {
        const int nSlot = SubWorld->FindRegion(obj.m_nBelongRegion);
        if (nSlot >= 0 && nSlot < MAX_REGION) {
            obj.m_nRegionIdx = nSlot;
            SubWorld->m_Region[nSlot].AddObj(i);
        }
    }
    obj.SetState(m.btValue, 0);
}

void KProtocolProcess::SyncObjectDir(const unsigned char *pMsg) {
    const KObjByteIdMsg m = Load<KObjByteIdMsg>(pMsg);
    const int i = KnownObject(m.dwID);
    if (!i) {
        RequestObject(m.dwID);
        return;
    }
    Object[i].SetDir(m.btValue);
}

void KProtocolProcess::SyncObjectRemove(const unsigned char *pMsg) {
    const KObjRemoveMsg m = Load<KObjRemoveMsg>(pMsg);
    // Removing an unknown object needs no work, so unlike state and direction it sends no request.
    if (const int i = KnownObject(m.dwID))
        Object[i].Remove(m.btFlag != 0, false);
}

void KProtocolProcess::SyncMissleStatus(const unsigned char *pMsg) {
    if (!Npc)
        return;
    const KMissleStatusMsg m = Load<KMissleStatusMsg>(pMsg);
    if (const int n = g_FindNpc(m.dwNpcID))
        Npc[n].ModifyMissleStatus(static_cast<int>(m.dwKind), m.nRadius);
}

void KProtocolProcess::S2C_SyncWorldFrame(const unsigned char *pMsg) {
    // The clock may jump back here; Take handles that by starting a new wait from the lower frame.
    if (SubWorld)
        SubWorld->m_dwCurrentTime = static_cast<unsigned int>(Load<KWorldFrameMsg>(pMsg).nFrame);
}

void KProtocolProcess::SyncEnd(const unsigned char *) {
    g_pAutoPlay->CompleteAutoInventorySnapshot();
    // The acknowledgement is a bare message id of one byte, sent each time this message arrives.
    if (g_pClient) {
        const uint8_t ack = C2S_SYNC_END_ACK;
        g_pClient->SendPackToServer(&ack, 1);
    }
    // The flag lets the entry sound play only the first time; the rest of the method runs again on
    // every such message.
    if (!m_bIsPlayerInGame) {
        m_bIsPlayerInGame = 1;
        g_PlayEffect("sound/sound_c001.wav", false, false);
    }
    if (Player)
        Player[CLIENT_PLAYER_INDEX].SetDefaultImmedSkill();
    if (SubWorld) {
        const int n = g_PlayerNpcIndex();
        g_SubWorldSet.m_cMusic.Start(SubWorld->m_nMapID, SubWorld->m_dwCurrentTime, n && Npc ? Npc[n].m_FightMode : 0);
    }
    if (Player) {
        Player[CLIENT_PLAYER_INDEX].m_cPK.Init();
        Player[CLIENT_PLAYER_INDEX].m_btTaskChanged = 1; // KPlayer::Active raises the task reload
    }
    // Raised after the player's PK state and task flag are reset, so listeners do not see the old
    // ones.
    CoreDataChanged(CORE_NOTIFY_GAME_START, 0, 0);
    SendClientCmdQueryLadder(1);
}
