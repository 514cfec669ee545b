#pragma once

#include <cstdint>

// Helpers of the world, NPC and ground-object message handlers (KProtocolProcess members in
// world_messages.cpp, npc_messages.cpp and obj_missile_messages.cpp).

// Attack (bAttack) or cast speed of NPC nNpc for an action of nFrames frames: the base value
// of the frame table, raised by the speed attributes of the own NPC's worn items and the
// NPC's own bonus, lowered by those of its active states.
int CalcNpcActionSpeed(int nNpc, int bAttack, int nFrames);

// Hands a server placement of the own NPC to automatic play, only when the NPC stands in the
// window exactly on (x, y).
void NoteAutoReturnPosition(int nNpc, int nX, int nY);

// The four title numbers (first..fourth) of a player sync's title word.
void g_DecodeTitleWord(uint32_t dwWord, int nTitles[4]);

// True for a non-zero NPC index other than the own NPC's.
bool g_IsOtherNpc(int nNpc);

// The local index of the NPC with server id dwId, 0 when none. The NPC set's search walks
// every NPC in view; a cache by id, checked against the record, keeps the busiest screen fast.
int g_FindNpc(uint32_t dwId);

// A map point the world can hold: both coordinates in 0..2^25 - 1 (region 0..65535 across,
// 0..32767 down). The core's position arithmetic is plain int; a point outside would overflow it.
inline bool g_ValidMapPoint(int nX, int nY) {
    return nX >= 0 && nY >= 0 && nX < (1 << 25) && nY < (1 << 25);
}

// The NPC's last-refresh frame := the sub world's frame counter.
void g_StampNpc(int nNpc);

// Ground objects the client asked the server for. Without it every state or direction message
// for an object the client lacks would send a request; an id is asked again only when its
// entry is more than 100 world frames old or after the object arrived.
class KObjectRequests {
public:
    enum { ENTRIES = 199, RETRY_FRAMES = 100 };
    // True when a request for dwId should leave now; records it (a full table records nothing).
    bool Take(uint32_t dwId, unsigned int dwFrame);
    void Remove(uint32_t dwId);
    void Clear();
    bool Pending(uint32_t dwId) const;

private:
    struct Entry {
        uint32_t dwId;
        unsigned int dwFrame;
    };
    Entry m_Entries[ENTRIES] = {};
};

extern KObjectRequests g_ObjectRequests;

// The trade-state texts of the menu-state message, as typed (UTF-8); shown as TCVN3.
extern const char *const g_szTradeOnText;
extern const char *const g_szTradeOffText;
