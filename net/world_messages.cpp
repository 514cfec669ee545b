/*
 * Applies the server's world, NPC and player messages to the client's shared Npc, SubWorld and
 * Player data. A handler copies the raw bytes into a packed struct, turns the server id into a
 * local index through g_FindNpc, and writes the record. SyncNpc is the handler that adds an NPC;
 * the player syncs need one that is already there, and SyncNpcMin asks the server for an unknown
 * id. An NPC's region list, region index and cell mark have to change together, old cell released
 * first and new one marked last. SyncWorld sets the frame counter from which the NPC syncs stamp
 * m_LastSyncFrame.
 */
#include "net/world_messages.h"

#include <cstddef>
#include <cstring>

#include "base/str_base.h"
#include "core/npc/magic_name.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/item.h"
#include "core/player/player.h"
#include "core/world/auto_play.h"
#include "core/world/core_option.h"
#include "core/world/game_world.h"
#include "core/world/scene_place_if.h"
#include "core/world/sub_world.h"
#include "net/client_commands.h"
#include "net/obj_missile_messages.h"
#include "net/protocol_process.h"

// ---- helpers shared by the message families

bool g_IsOtherNpc(int nNpc) {
    // Index 0 fails the test, so a miss from g_FindNpc can be passed straight in.
    return nNpc > 0 && nNpc < MAX_NPC && nNpc != g_PlayerNpcIndex();
}

int g_FindNpc(uint32_t dwId) {
    if (!Npc || dwId == 0)
        return 0;
    struct Entry {
        uint32_t dwId;
        int nIndex;
    };
    enum { CACHE = 4096 };
    static Entry s_Cache[CACHE];
    // The top 12 bits of the 32-bit product give a slot in 0..4095, so the shift of 20 and CACHE
    // have to change together. Ids that share a slot simply overwrite one another.
    Entry &e = s_Cache[(dwId * 2654435761u) >> 20];
    // An entry counts only while the record still bears the same id, so giving the index to
    // another id needs no cache upkeep.
    if (e.dwId == dwId && e.nIndex > 0 && e.nIndex < MAX_NPC && Npc[e.nIndex].m_dwID == dwId)
        return e.nIndex;
    // A miss is not stored, so an NPC added later is found by the next call.
    const int n = NpcSet.SearchID(dwId);
    if (n <= 0 || n >= MAX_NPC)
        return 0;
    e = Entry{dwId, n};
    return n;
}

void g_StampNpc(int nNpc) {
    if (Npc && SubWorld && nNpc > 0 && nNpc < MAX_NPC)
        Npc[nNpc].m_LastSyncFrame = SubWorld->m_dwCurrentTime;
}

void NoteAutoReturnPosition(int nNpc, int nX, int nY) {
    if (!Player || !Npc || !SubWorld || nNpc < 1 || nNpc >= MAX_NPC || nNpc != g_PlayerNpcIndex())
        return;
    const KNpc &npc = Npc[nNpc];
    if (npc.m_RegionIndex < 0 || npc.m_RegionIndex >= MAX_REGION)
        return;
    // The test uses the NPC's present position, so a handler has to place the NPC before it calls
    // this.
    int x = 0, y = 0;
    npc.GetMpsPos(&x, &y);
    if (x == nX && y == nY)
        g_pAutoPlay->NoteAutoReturnPositionSync(SubWorld->m_nMapID, nX, nY);
}

void g_DecodeTitleWord(uint32_t w, int t[4]) {
    t[0] = t[1] = t[2] = t[3] = 0;
    // Bit 30 marks the packed form. Without it the whole word is the first number and the other
    // three stay 0.
    if (!(w & (1u << 30))) {
        t[0] = static_cast<int>(w);
        return;
    }
    // Packed layout: s is bits 0..8, m is bits 9..11 with bit 17 as its top bit, o is bits 12..15,
    // and bit 16 stands for the fourth number.
    const int s = static_cast<int>(w & 0x1FF);
    const int m = static_cast<int>(((w >> 17) & 1) << 3 | ((w >> 9) & 7));
    const int o = static_cast<int>((w >> 12) & 0xF);
    t[0] = s;
    // m 1..4 becomes 263..266 and 5..8 becomes 481..484; larger values give 0. In the next line o
    // 1..11 becomes 388..398, 12 becomes 466 and 13..15 becomes 485..487.
    t[1] = m >= 1 && m <= 4 ? m + 262 : m >= 5 && m <= 8 ? m + 476 : 0;
    t[2] = o >= 1 && o <= 11 ? o + 387 : o == 12 ? 466 : o >= 13 ? o + 472 : 0;
    t[3] = (w >> 16) & 1 ? 478 : 0;
    // s may itself lie in the second number's ranges. It then moves there unless m has filled the
    // place: s 265 with m 0 ends as t[0] 0 and t[1] 265, but with m 1 t[1] stays 263 and the 265
    // is dropped.
    if ((s >= 263 && s <= 266) || (s >= 481 && s <= 484)) {
        t[0] = 0;
        if (!t[1])
            t[1] = s;
    }
    // The same move for the third number's ranges; a fourth number set from bit 16 is kept.
    if ((s >= 388 && s <= 398) || s == 466) {
        t[0] = 0;
        if (!t[2])
            t[2] = s;
        return;
    }
    if (s >= 485 && s <= 487) {
        t[0] = 0;
        if (!t[2])
            t[2] = s;
    } else if (t[0] == 478) {
        // 478 is the fourth number's value, so it moves there even when bit 16 is clear.
        t[3] = 478;
        t[0] = 0;
    } else if (t[0]) {
        // A first number that stays in its place suppresses the fourth: s 100 with bit 16 set ends
        // as t[0] 100 and t[3] 0.
        t[3] = 0;
    }
}

namespace {

// The attribute ids that count as attack or cast speed, two for each, looked up by name once and
// then compared as numbers.
struct KSpeedAttribs {
    int nAttack[2];
    int nCast[2];
    KSpeedAttribs() {
        nAttack[0] = g_String2MagicID("attackspeed_v");
        nAttack[1] = g_String2MagicID("attackspeed_yan_v");
        nCast[0] = g_String2MagicID("castspeed_v");
        nCast[1] = g_String2MagicID("castspeed_yan_v");
    }
    bool Matches(int nType, int bAttack) const {
        const int *p = bAttack ? nAttack : nCast;
        // Ids of 0 and below match nothing, so a name that resolved to such an id cannot make
        // unrelated attributes count.
        return nType > 0 && (nType == p[0] || nType == p[1]);
    }
};

const KSpeedAttribs &SpeedAttribs() {
    // Built on first use rather than at program start, so the name lookup runs no earlier than the
    // first speed calculation.
    static const KSpeedAttribs s;
    return s;
}

// An empty attribute: -1, also as the 16-bit value an item message may carry.
bool EmptyAttrib(int32_t nType) {
    return nType == -1 || static_cast<int16_t>(nType & 0xFFFF) == -1;
}

// Sums the speed attributes of the own player's worn items. An attribute's position in the item
// decides whether it counts: 0, 2 and 4 do by themselves, while 1, 3, 5 and those from 6 on need
// an activation from the item list.
int ItemSpeedBonus(int bAttack) {
    if (!Player || !Item)
        return 0;
    KItemList &list = Player[CLIENT_PLAYER_INDEX].m_ItemList;
    const KSpeedAttribs &ids = SpeedAttribs();
    int b = 0;
    for (int slot = 0; slot < EQUIP_SLOT_COUNT; ++slot) {
        const int nIdx = list.GetEquip(slot);
        if (nIdx <= 0 || nIdx >= MAX_ITEM)
            continue;
        const KItem &item = Item[nIdx];
        // An item with durability 0 gives no bonus.
        if (item.GetDurability() == 0)
            continue;
        // Two budgets for this item, spent in attribute order. A filled attribute uses up one
        // activation whether or not it concerns speed; an empty one uses none. With nActive 1 and
        // attributes 1 and 3 both filled, 1 counts and 3 does not.
        int nActive = list.GetActiveAttribNum(nIdx);
        int nGold = list.GetGoldActiveAttribNum(nIdx);
        for (int a = 0; a < 8 && a < ITEM_MAGIC_COUNT; ++a) {
            const KMagicAttrib &attr = item.m_aryMagicAttrib[a];
            if (EmptyAttrib(attr.nAttribType))
                continue;
            bool bCount = false;
            if (a == 0 || a == 2 || a == 4) {
                bCount = true;
            } else if (a == 1 || a == 3 || a == 5) {
                if (nActive > 0) {
                    --nActive;
                    bCount = true;
                }
            } else if (nGold > 0) {
                --nGold;
                bCount = true;
            }
            if (bCount && ids.Matches(attr.nAttribType, bAttack))
                b += attr.nValue[0];
        }
    }
    return b;
}

} // namespace

int CalcNpcActionSpeed(int nNpc, int bAttack, int nFrames) {
    // Base speed indexed by frame count: the fewer the frames, the higher the speed. Counts
    // outside 1..17 give 0.
    static const int kBase[18] = {0, 501, 501, 450, 362, 302, 158, 126, 101, 94, 81, 64, 51, 39, 29, 21, 13, 6};
    const int nBase = nFrames >= 1 && nFrames <= 17 ? kBase[nFrames] : 0;
    // Without a usable NPC there is no bonus to find, so the bare table value is the answer.
    if (!Npc || nNpc <= 0 || nNpc >= MAX_NPC)
        return nBase;
    const KNpc &npc = Npc[nNpc];
    int b = 0;
    // Worn items are known for the own player alone; other NPCs get just their states and base
    // bonus.
    if (nNpc == g_PlayerNpcIndex())
        b += ItemSpeedBonus(bAttack);
    const KSpeedAttribs &ids = SpeedAttribs();
    // State entries are stored negated (applying one undoes the state): adding it subtracts.
    for (KNode *p = npc.m_StateList.GetHead(); p; p = p->GetNext()) {
        const KStateNode *s = static_cast<const KStateNode *>(p);
        for (const KMagicAttrib &attr : s->m_State)
            if (ids.Matches(attr.nAttribType, bAttack))
                b += attr.nValue[0];
    }
    b += bAttack ? npc.m_BaseAttackSpeed : npc.m_BaseCastSpeed;
    // The bonus is not added to the table value: the larger of the two wins. For 10 frames the
    // base is 81, so a bonus of 30 gives 81 and one of 120 gives 120. A bonus of 0 or below leaves
    // the base as it is.
    if (b > 0)
        return b > (nBase < 0 ? 0 : nBase) ? b : (nBase < 0 ? 0 : nBase);
    return nBase;
}

namespace {

// Copies the bytes because message fields may sit at addresses not aligned for T, where a direct
// pointer read would be undefined.
template <typename T> T Read(const unsigned char *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The state byte's six bits; the tint mark is the NPC's own, worked out every frame.
void SetNormalFlags(KNpc &n, uint8_t f) {
    n.m_SlowState = f & 1;
    n.m_StateFlag1 = (f >> 1) & 1;
    n.m_StunState = (f >> 2) & 1;
    n.m_StateFlag3 = (f >> 3) & 1;
    n.m_HiddenState = (f >> 4) & 1;
    n.m_MoveShadow = (f >> 5) & 1;
}

// Keeps life within 0..maximum and the maximum at 1 or more, so a ratio of the two never divides
// by zero. A message with life 120 of 100 is stored as 100 of 100.
void SetLife(KNpc &n, int nLife, int nMax) {
    if (nMax <= 0) {
        n.m_CurrentLifeMax = 1;
        n.m_CurrentLife = 0;
        return;
    }
    n.m_CurrentLifeMax = nMax;
    n.m_CurrentLife = nLife < 0 ? 0 : nLife > nMax ? nMax : nLife;
}

// Stores the frame counts and derives both action speeds from them at once. The derived speeds are
// a snapshot of the items and states at this moment and are not recomputed here when those change.
// It relies on m_Index being the NPC's own index.
void SetSpeeds(KNpc &n, int nWalk, int nRun, int nAttackFrames, int nCastFrames) {
    n.m_CurrentWalkSpeed = static_cast<float>(nWalk);
    n.m_CurrentRunSpeed = static_cast<float>(nRun);
    n.m_AttackFrames = nAttackFrames;
    n.m_CastFrames = nCastFrames;
    n.m_CurrentAttackSpeed = CalcNpcActionSpeed(n.m_Index, 1, nAttackFrames);
    n.m_CurrentCastSpeed = CalcNpcActionSpeed(n.m_Index, 0, nCastFrames);
}

// Null covers a missing world, a missing region array and a slot out of range, so callers can use
// the result as their range check.
KRegion *RegionAt(int nSlot) {
    return SubWorld && SubWorld->m_Region && nSlot >= 0 && nSlot < MAX_REGION ? &SubWorld->m_Region[nSlot] : nullptr;
}

// Takes an NPC out of its region list and cell, then frees it.
void RemoveNpcFromWorld(int n) {
    KNpc &npc = Npc[n];
    // The region index is still needed here; it is reset below, before the index goes back to the
    // set. An NPC that stands in no region skips this and is just freed.
    if (KRegion *r = RegionAt(npc.m_RegionIndex)) {
        npc.ReleaseCell();
        r->RemoveNpc(n, false);
    }
    npc.m_RegionIndex = -1;
    NpcSet.Remove(n);
}

#pragma pack(push, 1)
// These structs mirror the messages byte for byte. Packing removes the padding that memcpy from
// the raw message would otherwise misplace, and the size asserts stop the build when a field is
// changed by mistake.
struct KSyncWorld {
    uint8_t ProtocolType;
    int32_t nX;
    int32_t nY;
    uint8_t btUnused;
    int32_t nFrame;
    int32_t nMapID;
    char szName[80];
};
static_assert(sizeof(KSyncWorld) == 98, "S2C_SYNC_WORLD");

// The fixed part of S2C_SYNC_NPC; the name follows to the message end.
struct KSyncNpc {
    // The 69 fixed bytes count the id byte, so wLength is at least 68 in a complete message.
    uint8_t ProtocolType;
    uint16_t wLength;
    uint32_t dwID;
    uint16_t wLevel;
    int16_t nTemplate;
    uint8_t btCamp;
    uint8_t btCurrentCamp;
    int32_t nBattleGroup;
    uint8_t btSeries;
    int32_t nCurrentLife;
    int32_t nCurrentLifeMax;
    uint8_t btWalkSpeed;
    uint8_t btRunSpeed;
    int32_t nAttackFrames;
    int32_t nCastFrames;
    uint8_t btMenuState;
    uint8_t btDoing;
    int32_t nParam1;
    uint32_t dwParam2;
    uint32_t dwParam3;
    uint8_t btNormalState;
    uint8_t btKind;
    uint8_t btRank;
    int32_t nMapX;
    int32_t nMapY;
    int32_t nDir;
    int32_t nScale;
};
static_assert(sizeof(KSyncNpc) == 69, "S2C_SYNC_NPC fixed part");

// The fields apart from wStateGraphics take 51 bytes, so the size of 87 holds only with
// NPC_STATE_GRAPHICS at 18.
struct KSyncNpcMin {
    uint8_t ProtocolType;
    uint32_t dwID;
    int32_t nMapX;
    int32_t nMapY;
    uint8_t btCurrentCamp;
    int32_t nBattleGroup;
    int32_t nCurrentLife;
    int32_t nCurrentLifeMax;
    uint8_t btDoing;
    int32_t nParam1;
    int32_t nParam2;
    int32_t nParam3;
    uint8_t btNormalState;
    uint8_t btWalkSpeed;
    uint8_t btRunSpeed;
    int32_t nAttackFrames;
    int32_t nCastFrames;
    uint16_t wStateGraphics[NPC_STATE_GRAPHICS];
    uint8_t btNpcByte;
};
static_assert(sizeof(KSyncNpcMin) == 87, "S2C_SYNC_NPC_MIN");

// Position message for the own NPC. It brings the offsets within the cell itself, and these are
// stored instead of the ones worked out from the map point.
struct KSyncNpcMinPlayer {
    uint8_t ProtocolType;
    uint32_t dwID;
    int32_t nMapX;
    int32_t nMapY;
    uint16_t wOffX;
    uint16_t wOffY;
};
static_assert(sizeof(KSyncNpcMinPlayer) == 17, "S2C_SYNC_NPC_MIN_PLAYER");

struct KNpcIdMsg {
    uint8_t ProtocolType;
    uint32_t dwID;
};
static_assert(sizeof(KNpcIdMsg) == 5, "S2C_NET_COMMAND_REMOVE_NPC");

struct KPlayerReviveMsg {
    uint8_t ProtocolType;
    uint32_t dwID;
    uint8_t btRevive;
};
static_assert(sizeof(KPlayerReviveMsg) == 6, "S2C_PLAYER_REVIVE");

// The appearance values both player syncs carry, up to the title word.
struct KPlayerLook {
    uint8_t ProtocolType;
    uint32_t dwID;
    int32_t nValue1;
    int32_t nValue2;
    uint8_t btHelm;
    uint8_t btArmor;
    uint8_t btEquipExtra;
    int32_t nHorse;
    int32_t nBody;
    int32_t nArmorThird;
};
static_assert(sizeof(KPlayerLook) == 28, "player sync head");

// The second block both player syncs share. It is separate from KPlayerLook because the fields
// between the two differ: the full sync has btKept there, the short one has the name.
struct KPlayerTail {
    uint8_t btFlags;
    uint8_t btValue3;
    uint8_t btValue4;
    int32_t nValue5;
    int32_t nValue6;
    uint8_t btPkMode;
    uint8_t btValue7;
    uint8_t btValue8;
};
static_assert(sizeof(KPlayerTail) == 14, "player sync flags to value 8");

struct KSyncPlayer {
    KPlayerLook look;
    uint8_t btKept;
    uint32_t dwTitle;
    int32_t nTongID;
    char szTongName[16];
    char szTongTitle[16];
    uint8_t btTongFigure;
    KPlayerTail tail;
    int32_t nValue9;
    int16_t nColor[5];
    uint8_t btHelmVariant;
    uint8_t btArmorVariant;
};
static_assert(sizeof(KSyncPlayer) == 100, "S2C_SYNC_PLAYER");
// The size alone would not notice two fields of equal width changing places, so the start of the
// shared tail and of the colours is pinned as well.
static_assert(offsetof(KSyncPlayer, tail) == 70 && offsetof(KSyncPlayer, nColor) == 88, "S2C_SYNC_PLAYER offsets");

struct KSyncPlayerMin {
    KPlayerLook look;
    uint32_t dwTitle;
    int32_t nTongID;
    char szTongName[16];
    char szTongTitle[16];
    uint8_t btTongFigure;
    char szName[32];
    KPlayerTail tail;
    int16_t nColor[5];
    uint8_t btHelmVariant;
    uint8_t btArmorVariant;
};
static_assert(sizeof(KSyncPlayerMin) == 127, "S2C_SYNC_PLAYER_MIN");
static_assert(offsetof(KSyncPlayerMin, tail) == 101 && offsetof(KSyncPlayerMin, nColor) == 115,
              "S2C_SYNC_PLAYER_MIN offsets");
#pragma pack(pop)

// Up to nMax characters of a field of nField bytes, ending at its first NUL; dst holds nMax + 1.
void CopyField(char *pDst, size_t nMax, const char *pSrc, size_t nField) {
    size_t n = 0;
    while (n < nMax && n < nField && pSrc[n])
        ++n;
    std::memcpy(pDst, pSrc, n);
    pDst[n] = 0;
}

// Steps common to both player syncs, in their order; nFull is 1 for S2C_SYNC_PLAYER.
void ApplyPlayerSync(int n, const KPlayerLook &look, uint32_t dwTitle, int nTongID, const char *pTongName,
                     const char *pTongTitle, uint8_t btFigure, const KPlayerTail &tail, const int16_t *pColor,
                     uint8_t btHelmVariant, uint8_t btArmorVariant, int nFull, uint8_t btKept, int nValue9) {
    // n has to be a valid index; both callers have checked it through KnownNpc. The look is
    // written twice, to the record's own fields and to m_DataRes below, and the two should be kept
    // alike.
    KNpc &npc = Npc[n];
    const bool bOwn = n == g_PlayerNpcIndex();
    npc.m_SyncPlayerValue[1] = look.nValue1;
    npc.m_SyncPlayerValue[2] = look.nValue2;
    npc.m_HelmType = look.btHelm;
    npc.m_ArmorType = look.btArmor;
    npc.m_EquipExtra = look.btEquipExtra;
    npc.m_HelmExtra = btHelmVariant;
    npc.m_ArmorExtra = btArmorVariant;
    npc.m_HorseType = look.nHorse;
    npc.m_RideHorse = look.nHorse >= 0;
    npc.m_Kind = 1;
    // btFlags holds two things: the high nibble is stored less 1, so 0 becomes -1, and the low
    // four bits are separate flags read at the end. For 0x25 the nibble value is 1, m_FightMode is
    // 1 and of the three flags just the middle one is set.
    npc.m_SyncHighNibble = (tail.btFlags >> 4) - 1;
    npc.NormalizePlayerRes(nFull);
    // With the option on, other players are all shown with one of two fixed values, chosen by
    // template -2 or not. The own NPC keeps the body the server sent.
    if (!bOwn && GetCoreOption(CORE_OPTION_SAME_PLAYERS))
        npc.m_ShownDisguise = npc.m_TemplateIndex == -2 ? 87 : 94;
    else
        npc.m_ShownDisguise = look.nBody;
    npc.m_ArmorThird = look.nArmorThird;
    // The short sync does not carry this byte, so the value from the last full sync stays.
    if (nFull)
        npc.m_SyncKeptByte = btKept;
    g_DecodeTitleWord(dwTitle, npc.m_DisplayValues);
    npc.m_SyncPlayerValue[3] = tail.btValue3;
    npc.m_SyncPlayerValue[4] = tail.btValue4;
    npc.m_SyncPlayerValue[5] = tail.nValue5;
    npc.m_SyncPlayerValue[6] = tail.nValue6;
    npc.m_SyncPlayerValue[7] = tail.btValue7;
    npc.m_SyncPlayerValue[8] = tail.btValue8;
    npc.m_PKState = tail.btPkMode;
    // The own player's PK mode is also held in the Player record; both copies have to follow the
    // server.
    if (bOwn && Player)
        Player[CLIENT_PLAYER_INDEX].m_cPK.SetNormalPkState(tail.btPkMode, 0);
    // Value 9 comes with the full sync. It is held at 0 for the own NPC; for others a value of 0
    // or below leaves the earlier one standing.
    if (nFull) {
        if (bOwn)
            npc.m_SyncPlayerValue[9] = 0;
        else if (nValue9 > 0)
            npc.m_SyncPlayerValue[9] = nValue9;
    }
    // pColor has five entries in the order helm, armor, mantle, weapon, horse.
    npc.m_HelmColor = pColor[0];
    npc.m_ArmorColor = pColor[1];
    npc.m_MantleColor = pColor[2];
    npc.m_WeaponColor = pColor[3];
    npc.m_HorseColor = pColor[4];
    npc.m_DataRes.SetArmor(look.btArmor, look.nArmorThird, btArmorVariant);
    npc.m_DataRes.SetHelm(look.btHelm, btHelmVariant);
    npc.m_DataRes.SetHorse(look.nHorse);
    npc.m_DataRes.SetRideHorse(npc.m_RideHorse);
    // Id 0 means no tong: the texts are emptied and the figure becomes -1, which no byte from a
    // message can produce.
    if (nTongID == 0) {
        npc.m_TongId = 0;
        npc.m_TongFigure = -1;
        npc.m_TongName[0] = 0;
        npc.m_TongText2[0] = 0;
    } else {
        npc.m_TongId = nTongID;
        npc.m_TongFigure = btFigure;
        // The 16-byte fields may be full and have no NUL, so up to 17 bytes are written; the
        // destinations need room for the terminator.
        CopyField(npc.m_TongName, 16, pTongName, 16);
        CopyField(npc.m_TongText2, 16, pTongTitle, 16);
    }
    npc.m_FightMode = tail.btFlags & 1;
    npc.m_SyncPlayerFlag[0] = (tail.btFlags >> 1) & 1;
    npc.m_SyncPlayerFlag[1] = (tail.btFlags >> 2) & 1;
    npc.m_SyncPlayerFlag[2] = (tail.btFlags >> 3) & 1;
    npc.m_SyncFlag3 = npc.m_SyncPlayerFlag[2];
}

// Gives 0 also while the Npc array does not exist, so a handler that returns on 0 needs no
// separate check for it.
int KnownNpc(uint32_t dwID) {
    return g_FindNpc(dwID);
}

} // namespace

// ---- handlers

void KProtocolProcess::SyncWorld(const unsigned char *pMsg) {
    if (!SubWorld)
        return;
    KSyncWorld m;
    std::memcpy(&m, pMsg, sizeof m);
    // The own NPC outlives the change of world, so its targets and locks, which name NPCs and
    // objects of the old one, are dropped and it is made to stand before the new map loads.
    const int n = g_PlayerNpcIndex();
    if (Npc && n > 0) {
        KNpc &npc = Npc[n];
        npc.ClearFlyChar();
        npc.ResetServerResourceLimits();
        npc.m_FollowNpc = 0;
        npc.m_LockedNpc = 0;
        npc.m_LockedObject = 0;
        g_pAutoPlay->SetTargetNpc(0);
        g_pAutoPlay->SetCurObject(0);
        npc.ProcNetCommand(do_stand);
    }
    if (g_pGameWorld) {
        g_pGameWorld->NotifyToCloseIfVisible();
        g_pGameWorld->NotifyToSyncWorld();
    }
    CopyField(SubWorld->m_szMapName, sizeof(SubWorld->m_szMapName) - 1, m.szName, sizeof m.szName);
    // Requests left from the old world would hold back requests for the same ids in the new one.
    g_ObjectRequests.Clear();
    // The sub world takes (map, world, region, x, y): the entry point names the centre region, and
    // the client's world is the map it enters. Points outside the map range load nothing.
    if (m.nX >= 0 && m.nY >= 0 && m.nX < (1 << 25) && m.nY < (1 << 25)) {
        // A region's size in map points. The region id packs the row in the high 16 bits and the
        // column in the low 16: with regions of 512 by 1024, point (1600, 2100) gives column 3,
        // row 2 and id 0x00020003. A size of 0 gives column or row 0 instead of a division by
        // zero.
        const int nW = SubWorld->m_nRegionWidth * SubWorld->m_nCellWidth;
        const int nH = SubWorld->m_nRegionHeight * SubWorld->m_nCellHeight;
        const unsigned int rx = nW > 0 ? static_cast<unsigned int>(m.nX / nW) : 0;
        const unsigned int ry = nH > 0 ? static_cast<unsigned int>(m.nY / nH) : 0;
        const int nRegionId = static_cast<int>((ry << 16) | (rx & 0xFFFF));
        SubWorld->LoadMapC(m.nMapID, m.nMapID, nRegionId, m.nX, m.nY, true);
    }
    NpcSet.CheckBalance();
    // The server's frame is taken over even when the point was out of range and no map was loaded.
    SubWorld->m_dwCurrentTime = static_cast<unsigned int>(m.nFrame);
}

void KProtocolProcess::SyncNpc(const unsigned char *pMsg) {
    if (!SubWorld || !Npc)
        return;
    const uint16_t wLength = Read<uint16_t>(pMsg + 1); // the total less the id byte
    // Besides dropping short messages, this keeps the name length computed further down from
    // wrapping below zero.
    if (static_cast<size_t>(wLength) + 1 < sizeof(KSyncNpc))
        return;
    KSyncNpc m;
    std::memcpy(&m, pMsg, sizeof m);
    if (!g_ValidMapPoint(m.nMapX, m.nMapY))
        return;
    int nSlot = -1, cx = 0, cy = 0, fx = 0, fy = 0;
    SubWorld->Mps2Map(m.nMapX, m.nMapY, &nSlot, &cx, &cy, &fx, &fy);
    // A point outside the loaded regions drops the whole message, for known NPCs too.
    if (nSlot < 0 || nSlot >= MAX_REGION)
        return;
    int n = KnownNpc(m.dwID);
    if (!n) {
        // The four bytes at offset 7 are wLevel and nTemplate read as one number: level in the low
        // half, template in the high half. Add receives both in its first argument.
        n = NpcSet.Add(static_cast<int>(Read<uint32_t>(pMsg + 7)), 0, m.nMapX, m.nMapY, 0);
        if (n <= 0 || n >= MAX_NPC)
            return;
        KNpc &npc = Npc[n];
        npc.m_dwID = m.dwID;
        // The request has been answered. Removing it lets SyncNpcMin ask again should this NPC be
        // lost later.
        NpcSet.RemoveNpcRequest(m.dwID);
        npc.m_Kind = m.btKind;
        if (m.btKind == 1)
            npc.NormalizePlayerRes(0);
    } else {
        KNpc &npc = Npc[n];
        const int nOldTemplate = npc.m_TemplateIndex;
        const int nOldSlot = npc.m_RegionIndex;
        KRegion *pOld = RegionAt(nOldSlot);
        // The old cell is released while the record still holds the old position; after the
        // assignments below it would be the wrong cell.
        if (pOld)
            npc.ReleaseCell();
        npc.m_MapX = cx;
        npc.m_MapY = cy;
        npc.m_OffX = fx;
        npc.m_OffY = fy;
        npc.m_TemplateIndex = m.nTemplate;
        npc.m_Level = m.wLevel;
        KRegion &to = SubWorld->m_Region[nSlot];
        // An NPC without a region is simply added to the new one. Otherwise it is moved between
        // regions by id, and the slot is then looked up again by id.
        if (!pOld) {
            to.AddNpc(n);
            npc.m_RegionIndex = nSlot;
            npc.m_RegionId = to.m_RegionID;
        } else if (nOldSlot != nSlot) {
            SubWorld->NpcChangeRegion(pOld->m_RegionID, to.m_RegionID, n, false);
            npc.m_RegionIndex = SubWorld->FindRegion(to.m_RegionID);
        }
        npc.MarkCell();
        npc.m_Kind = m.btKind;
        // Passes 1 only when a template that was already set, not 0, has really changed.
        if (m.btKind == 1)
            npc.NormalizePlayerRes(nOldTemplate != 0 && nOldTemplate != m.nTemplate ? 1 : 0);
    }
    KNpc &npc = Npc[n];
    npc.m_Camp = m.btCamp;
    npc.m_CurrentCamp = m.btCurrentCamp;
    npc.m_BattleGroup = m.nBattleGroup;
    npc.m_Series = m.btSeries;
    npc.m_RankId = m.btRank;
    SetSpeeds(npc, m.btWalkSpeed, m.btRunSpeed, m.nAttackFrames, m.nCastFrames);
    const int p2 = static_cast<int>(m.dwParam2), p3 = static_cast<int>(m.dwParam3);
    // Doing 0 is taken as standing. Death and revive go through ProcNetCommand, the rest through
    // SendCommand.
    if (m.btDoing == 0)
        npc.SendCommand(do_stand);
    else if (m.btDoing == do_death || m.btDoing == do_revive)
        npc.ProcNetCommand(m.btDoing, m.nParam1, p2, p3);
    else
        npc.SendCommand(m.btDoing, m.nParam1, p2, p3);
    // A dying or reviving NPC loses its state flags, whatever the message says about them.
    if (m.btDoing == do_death || m.btDoing == do_revive)
        npc.ClearNormalState();
    else
        SetNormalFlags(npc, m.btNormalState);
    SetLife(npc, m.nCurrentLife, m.nCurrentLifeMax);
    npc.SetMenuState(m.btMenuState);
    // Directions run 0..63 and the mask wraps the rest: 70 becomes 6 and -1 becomes 63.
    npc.m_Dir = m.nDir & 63;
    // A scale of 0 or below would hide or mirror the NPC.
    npc.m_PlateScale = m.nScale <= 0 ? 1.0f : m.nScale <= 10 ? static_cast<float>(m.nScale) : m.nScale / 10.0f;
    std::memset(npc.m_Name, 0, sizeof npc.m_Name);
    // The name has no length of its own: it is what remains after the fixed part, so wLength 80
    // leaves 12 bytes. A longer name is cut to fit m_Name.
    CopyField(npc.m_Name, sizeof(npc.m_Name) - 1, reinterpret_cast<const char *>(pMsg) + sizeof m,
              static_cast<size_t>(wLength) + 1 - sizeof m);
    npc.m_LastSyncFrame = SubWorld->m_dwCurrentTime;
    if (n == g_PlayerNpcIndex() && npc.m_RegionIndex >= 0 && npc.m_RegionIndex < MAX_REGION) {
        // SyncNpcMinPlayer uses the own NPC's region id as the source of a later move, so it has
        // to agree with the slot.
        npc.m_RegionId = SubWorld->m_Region[npc.m_RegionIndex].m_RegionID;
        NoteAutoReturnPosition(n, m.nMapX, m.nMapY);
    }
}

void KProtocolProcess::SyncNpcMin(const unsigned char *pMsg) {
    if (!SubWorld || !Npc)
        return;
    KSyncNpcMin m;
    std::memcpy(&m, pMsg, sizeof m);
    const int n = KnownNpc(m.dwID);
    // Death and revive end here: a known NPC loses its skill and normal states, and an unknown one
    // is not requested.
    if (m.btDoing == do_death || m.btDoing == do_revive) {
        if (n) {
            Npc[n].ClearSkillState();
            Npc[n].ClearNormalState();
        }
        return;
    }
    if (!n) {
        // These messages keep coming for an unknown NPC, so the pending list limits it to one
        // request until SyncNpc answers.
        if (!NpcSet.IsNpcRequestExist(m.dwID)) {
            SendClientCmdRequestNpc(static_cast<int>(m.dwID));
            NpcSet.InsertNpcRequest(m.dwID);
        }
        return;
    }
    KNpc &npc = Npc[n];
    // Kept from before SetLife, for the damage number and the state flags below.
    int nOldLife = npc.m_CurrentLife;
    // Position and life are taken for other NPCs at a valid point; the own NPC keeps its values
    // here and goes on to the camp, speeds and states.
    if (g_IsOtherNpc(n) && g_ValidMapPoint(m.nMapX, m.nMapY)) {
        int nSlot = -1, cx = 0, cy = 0, fx = 0, fy = 0;
        SubWorld->Mps2Map(m.nMapX, m.nMapY, &nSlot, &cx, &cy, &fx, &fy);
        if (nSlot >= MAX_REGION)
            nSlot = -1;
        const bool bMoving = npc.m_Doing == do_walk || npc.m_Doing == do_run;
        // Known but in no region, for instance after leaving the loaded ones. It is put back once
        // its point lies in a loaded region; until then the rest of the message is skipped.
        if (npc.m_RegionIndex < 0) {
            if (nSlot < 0)
                return;
            KRegion &r = SubWorld->m_Region[nSlot];
            npc.m_MapX = cx;
            npc.m_MapY = cy;
            npc.m_OffX = fx;
            npc.m_OffY = fy;
            npc.m_RegionIndex = nSlot;
            npc.m_RegionId = r.m_RegionID;
            r.AddNpc(n);
            npc.MarkCell();
            if (m.btDoing == 0)
                npc.SendCommand(do_stand, 0, 0, 0);
            else
                npc.SendCommand(m.btDoing, m.nParam1, m.nParam2, m.nParam3);
        } else if (nSlot != npc.m_RegionIndex) {
            // An NPC that walks or runs, by the message or on the client, is not moved across a
            // region border here, so its movement is not interrupted by a jump.
            if (m.btDoing != do_walk && m.btDoing != do_run && !bMoving) {
                npc.ReleaseCell();
                if (KRegion *pOld = RegionAt(npc.m_RegionIndex))
                    pOld->RemoveNpc(n, nSlot >= 0);
                npc.m_MapX = cx;
                npc.m_MapY = cy;
                npc.m_OffX = fx;
                npc.m_OffY = fy;
                // May be -1: the NPC then leaves its region list but keeps its record and index,
                // ready for the branch above.
                npc.m_RegionIndex = nSlot;
                if (nSlot >= 0) {
                    KRegion &r = SubWorld->m_Region[nSlot];
                    r.AddNpc(n);
                    npc.m_RegionId = r.m_RegionID;
                    npc.MarkCell();
                }
            }
        } else if (npc.m_bReplace && m.btDoing != do_walk && m.btDoing != do_run && m.btDoing != do_blurmove &&
                   !bMoving) {
            // With m_bReplace set, a standing NPC is put on the server's point at once. The flag
            // stays set while the NPC moves and is cleared only after the jump.
            npc.ReleaseCell();
            npc.m_MapX = cx;
            npc.m_MapY = cy;
            npc.m_OffX = fx;
            npc.m_OffY = fy;
            npc.MarkCell();
            if (m.btDoing == do_stand)
                npc.ProcNetCommand(do_stand);
            npc.m_bReplace = 0;
        } else if (m.btDoing < 2 && npc.m_Doing < 2) {
            // Both sides are idle yet the points differ, so the NPC runs to the server's point
            // instead of jumping.
            int x = 0, y = 0;
            npc.GetMpsPos(&x, &y);
            if (x != m.nMapX || y != m.nMapY)
                npc.SendCommand(do_run, m.nMapX, m.nMapY, 0);
        }
        SetLife(npc, m.nCurrentLife, m.nCurrentLifeMax);
        // Shows the life lost for NPCs of kind 0 while the option is 0: a fall from 100 to 70
        // gives 30. A rise shows nothing. The subtraction is widened so that it cannot overflow.
        if (GetCoreOption(CORE_OPTION_ALL_DAMAGE) == 0 && npc.m_Kind == 0 && nOldLife > npc.m_CurrentLife)
            npc.AddFlyChar(0, static_cast<long long>(nOldLife) - npc.m_CurrentLife);
    }
    npc.m_CurrentCamp = m.btCurrentCamp;
    npc.m_BattleGroup = m.nBattleGroup;
    SetSpeeds(npc, m.btWalkSpeed, m.btRunSpeed, m.nAttackFrames, m.nCastFrames);
    uint16_t wStates[NPC_STATE_GRAPHICS];
    // Copied out into an aligned array, since a pointer into a packed struct may not be aligned
    // for uint16_t.
    std::memcpy(wStates, pMsg + offsetof(KSyncNpcMin, wStateGraphics), sizeof wStates);
    npc.SetNpcState(wStates);
    npc.m_SyncNpcByte = m.btNpcByte;
    // The old life counts as well, so an NPC that was dead before this message does not take up
    // its flags yet.
    if (npc.m_Doing == do_death || npc.m_Doing == do_revive || npc.m_CurrentLife <= 0 || nOldLife <= 0)
        npc.ClearNormalState();
    else
        SetNormalFlags(npc, m.btNormalState);
    npc.m_LastSyncFrame = SubWorld->m_dwCurrentTime;
}

void KProtocolProcess::SyncNpcMinPlayer(const unsigned char *pMsg) {
    if (!SubWorld || !Npc || !SubWorld->m_Region)
        return;
    KSyncNpcMinPlayer m;
    std::memcpy(&m, pMsg, sizeof m);
    const int n = g_PlayerNpcIndex();
    // The message concerns the own NPC alone; another id is ignored.
    if (n <= 0 || Npc[n].m_dwID != m.dwID)
        return;
    KNpc &npc = Npc[n];
    // A negative point names no region (its id would shift a negative value); nor does one
    // beyond the map's reach.
    if (!g_ValidMapPoint(m.nMapX, m.nMapY))
        return;
    int nSlot = -1, cx = 0, cy = 0, fx = 0, fy = 0;
    SubWorld->Mps2Map(m.nMapX, m.nMapY, &nSlot, &cx, &cy, &fx, &fy);
    if (nSlot >= MAX_REGION)
        nSlot = -1;
    // The own NPC stands in no region: it enters the one at the point, provided that is loaded.
    // The -1 says there is no region to leave.
    if (npc.m_RegionIndex < 0 || npc.m_RegionIndex >= MAX_REGION) {
        if (nSlot < 0)
            return;
        npc.m_MapX = cx;
        npc.m_MapY = cy;
        npc.m_OffX = m.wOffX;
        npc.m_OffY = m.wOffY;
        const int nRegionId = SubWorld->m_Region[nSlot].m_RegionID;
        SubWorld->NpcChangeRegion(-1, nRegionId, n, false);
        npc.m_RegionIndex = SubWorld->FindRegion(nRegionId);
        npc.m_RegionId = nRegionId;
        npc.MarkCell();
        npc.m_LastSyncFrame = SubWorld->m_dwCurrentTime;
        g_pScenePlace->RaiseRefresh();
    } else if (nSlot < 0) {
        // The point lies beyond the loaded regions, so the map is loaded around it first. While
        // the point is in a loaded region neither branch runs and the client's own position
        // stands.
        npc.ReleaseCell();
        const int nW = SubWorld->m_nRegionWidth * SubWorld->m_nCellWidth;
        const int nH = SubWorld->m_nRegionHeight * SubWorld->m_nCellHeight;
        const unsigned int rx = nW > 0 ? static_cast<unsigned int>(m.nMapX / nW) : 0;
        const unsigned int ry = nH > 0 ? static_cast<unsigned int>(m.nMapY / nH) : 0;
        const int nRegionId = static_cast<int>((ry << 16) | (rx & 0xFFFF));
        // Read before the load and kept as an id, because a slot number need not mean the same
        // region afterwards.
        const int nOldId = npc.m_RegionId;
        SubWorld->LoadMapC(SubWorld->m_nMapID, SubWorld->m_SubWorldID, nRegionId, m.nMapX, m.nMapY, false);
        if (SubWorld->FindRegion(nRegionId) < 0)
            return;
        SubWorld->NpcChangeRegion(nOldId, nRegionId, n, false);
        npc.m_RegionIndex = SubWorld->FindRegion(nRegionId);
        npc.m_RegionId = nRegionId;
        // The first conversion found no region, so the cell is worked out again now that it is
        // loaded.
        SubWorld->Mps2Map(m.nMapX, m.nMapY, &nSlot, &cx, &cy, &fx, &fy);
        npc.m_MapX = cx;
        npc.m_MapY = cy;
        npc.m_OffX = m.wOffX;
        npc.m_OffY = m.wOffY;
        npc.MarkCell();
        npc.m_LastSyncFrame = SubWorld->m_dwCurrentTime;
        g_pScenePlace->RaiseRefresh();
    }
    NoteAutoReturnPosition(n, m.nMapX, m.nMapY);
}

void KProtocolProcess::NetCommandRemoveNpc(const unsigned char *pMsg) {
    if (!Npc)
        return;
    const int n = KnownNpc(Read<uint32_t>(pMsg + 1));
    // An unknown id (index 0) and the own NPC both end here, and no NPC is removed.
    if (!g_IsOtherNpc(n)) {
        if (g_pGameWorld)
            g_pGameWorld->FreeAllSprite(0);
        return;
    }
    RemoveNpcFromWorld(n);
}

void KProtocolProcess::PlayerRevive(const unsigned char *pMsg) {
    if (!Npc)
        return;
    KPlayerReviveMsg m;
    std::memcpy(&m, pMsg, sizeof m);
    const int n = KnownNpc(m.dwID);
    if (!n)
        return;
    KNpc &npc = Npc[n];
    // The own NPC is never freed here, whatever its kind byte says.
    if (npc.m_Kind == 1 || m.btRevive || !g_IsOtherNpc(n)) {
        npc.ClearSkillState();
        npc.ClearNormalState();
        npc.ProcNetCommand(do_revive);
        return;
    }
    RemoveNpcFromWorld(n);
}

void KProtocolProcess::SyncPlayer(const unsigned char *pMsg) {
    KSyncPlayer m;
    std::memcpy(&m, pMsg, sizeof m);
    const int n = KnownNpc(m.look.dwID);
    // A player sync for an unknown id is dropped without a request, so it takes effect only after
    // SyncNpc has added the NPC.
    if (!n)
        return;
    int16_t nColor[5];
    std::memcpy(nColor, m.nColor, sizeof nColor); // the packed field may sit at an odd address
    ApplyPlayerSync(n, m.look, m.dwTitle, m.nTongID, m.szTongName, m.szTongTitle, m.btTongFigure, m.tail, nColor,
                    m.btHelmVariant, m.btArmorVariant, 1, m.btKept, m.nValue9);
}

void KProtocolProcess::SyncPlayerMin(const unsigned char *pMsg) {
    KSyncPlayerMin m;
    std::memcpy(&m, pMsg, sizeof m);
    const int n = KnownNpc(m.look.dwID);
    if (!n)
        return;
    int16_t nColor[5];
    std::memcpy(nColor, m.nColor, sizeof nColor);
    // The last two zeros stand for the kept byte and value 9, which this message lacks; with nFull
    // 0 they are not read.
    ApplyPlayerSync(n, m.look, m.dwTitle, m.nTongID, m.szTongName, m.szTongTitle, m.btTongFigure, m.tail, nColor,
                    m.btHelmVariant, m.btArmorVariant, 0, 0, 0);
    // The short sync also carries the name, cut here to what m_Name can hold.
    CopyField(Npc[n].m_Name, sizeof(Npc[n].m_Name) - 1, m.szName, sizeof m.szName);
}
