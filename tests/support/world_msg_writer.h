/*
 * Lets a test set just the fields it cares about and get a complete message. Larger messages take
 * a struct whose defaults fill in the rest, smaller ones take plain arguments, and each writer
 * returns a finished byte buffer. Those buffers can be used singly or passed on together to be
 * packed into frames. The number beside a declaration is the message id, which is also the first
 * byte written.
 */
#pragma once

// Writers of the server's world, NPC, ground-object and missile messages: fields by name with
// defaults, the exact bytes out. Variable messages fill their length field from the content
// unless nLength overrides it (a malformed message).

#include <cstdint>
#include <string>
#include <vector>

#include "support/net_messages.h"

namespace testsupport {

// Has no body: the id is the whole message.
Bytes SyncEndMsg(); // 67

// The defaults make an empty pair of braces a complete argument, giving zeros everywhere after the
// id.
struct SyncWorldFields { // 73
    int32_t x = 0, y = 0, frame = 0, map = 0;
    std::string name; // up to 80 bytes; the rest zero
};
Bytes SyncWorldMsg(const SyncWorldFields &f);

// One struct feeds both player messages, so the same values can be sent in either form. Fields
// marked for one id are silently ignored by the other writer.
struct PlayerSyncFields { // 74 and 75
    uint32_t id = 0;
    int32_t value1 = 0, value2 = 0;
    uint8_t helm = 0, armor = 0, equipExtra = 0;
    int32_t horse = -1, body = 0, armorThird = 0;
    uint8_t kept = 0; // 74 only
    uint32_t title = 0;
    int32_t tongId = 0;
    // Longer text is cut to 16 bytes and shorter text is padded with zeros.
    std::string tongName, tongTitle; // 16 bytes each
    uint8_t tongFigure = 0;
    std::string name; // 75 only, 32 bytes
    uint8_t flags = 0x10, value3 = 0, value4 = 0;
    int32_t value5 = 0, value6 = 0;
    uint8_t pkMode = 0, value7 = 0, value8 = 0;
    int32_t value9 = 0; // 74 only
    // All five are written, two bytes each, even when left at zero.
    int16_t colors[5] = {};
    uint8_t helmVariant = 0, armorVariant = 0;
};
Bytes SyncPlayerMsg(const PlayerSyncFields &f);    // 74
Bytes SyncPlayerMinMsg(const PlayerSyncFields &f); // 75

// The defaults describe an NPC with full life, 100 of 100. The name comes last in the message and
// is the one part whose size varies.
struct SyncNpcFields { // 76
    uint32_t id = 0;
    uint16_t level = 1;
    int16_t templ = 0;
    uint8_t camp = 1, currentCamp = 1;
    int32_t battleGroup = 0;
    uint8_t series = 0;
    int32_t life = 100, lifeMax = 100;
    uint8_t walk = 5, run = 10;
    int32_t attackFrames = 8, castFrames = 8;
    uint8_t menu = 0, doing = 0;
    int32_t a1 = 0;
    // Unsigned here but signed in the 77 struct; both go out as the same four bytes.
    uint32_t a2 = 0, a3 = 0;
    uint8_t normal = 0, kind = 0, rank = 0;
    int32_t x = 0, y = 0, dir = 0, scale = 10;
    std::string name;
    // Zero and above are written as given, cut to 16 bits, so 0 claims an empty message.
    int nLength = -1; // the length field; -1 from the content
};
Bytes SyncNpcMsg(const SyncNpcFields &f);

// The form without name, level or length field, so its size is fixed.
struct SyncNpcMinFields { // 77
    uint32_t id = 0;
    int32_t x = 0, y = 0;
    uint8_t currentCamp = 1;
    int32_t battleGroup = 0, life = 100, lifeMax = 100;
    uint8_t doing = 0;
    int32_t a1 = 0, a2 = 0, a3 = 0;
    uint8_t normal = 0, walk = 5, run = 10;
    int32_t attackFrames = 8, castFrames = 8;
    // All 18 are written as two-byte values, whether set or not.
    uint16_t states[18] = {};
    uint8_t npcByte = 0;
};
Bytes SyncNpcMinMsg(const SyncNpcMinFields &f);

Bytes SyncNpcMinPlayerMsg(uint32_t id, int32_t x, int32_t y, uint16_t offX = 0, uint16_t offY = 0); // 78

// Members stand in the order they are written, which is why value2 comes before value1.
struct ObjAddFields { // 79
    uint8_t state = 0;
    uint32_t id = 0;
    int32_t dataId = 0, x = 0, y = 0, value2 = 0, value1 = 0;
    uint8_t dir = 0, value3 = 0;
    uint16_t frame = 0;
    uint8_t value4 = 0, color = 0;
    int32_t value6 = 0, value7 = 0, owner = 0;
    uint8_t flags = 0;
    std::string name;
    // Works as in SyncNpcFields: a negative value has the length computed, 46 plus the name's
    // bytes.
    int nLength = -1;
};
Bytes ObjAddMsg(const ObjAddFields &f);
Bytes ObjStateMsg(uint32_t id, uint8_t state);                              // 80
Bytes ObjDirMsg(uint32_t id, uint8_t dir);                                  // 81
Bytes ObjRemoveMsg(uint32_t id, uint8_t flag);                              // 82
Bytes MissleStatusMsg(uint32_t npc, uint32_t kind, int32_t radius);         // 83
// The id is the caller's choice and is not checked, as with the other writers taking msgId; the
// ids listed are the ones sharing this layout.
Bytes NpcIdMsg(uint8_t msgId, uint32_t npc);                                // 84, 89, 131
Bytes NpcPointMsg(uint8_t msgId, uint32_t npc, int32_t x, int32_t y);       // 85, 86, 87, 123 (4 bytes more)
Bytes NpcHurtMsg(uint32_t npc, int32_t p1, int32_t p2, int32_t p3);         // 88
Bytes NpcSkillFailedMsg(uint32_t npc, int32_t skill, int32_t x, int32_t y); // 90
Bytes NpcFlyCharMsg(uint32_t npc, int32_t kind, int32_t value);             // 91
Bytes NpcSkillMsg(uint8_t msgId, uint32_t npc, uint32_t word, int32_t level, int32_t x, int32_t y); // 92, 126
Bytes NpcMenuStateMsg(uint32_t npc, uint8_t state);                                                 // 116
// The value is signed, so negative numbers such as -2 can be sent.
Bytes NpcValueMsg(uint8_t msgId, uint32_t npc, int32_t value);                                      // 122, 150
Bytes NpcSetPosMsg(uint32_t npc, int32_t x, int32_t y);                                             // 123
Bytes PlayerReviveMsg(uint32_t npc, uint8_t revive);                                                // 130
Bytes NpcSleepMsg(uint8_t sleep, uint32_t npc);                                                     // 142
// Room for 20 targets; count is independent of how many are passed.
Bytes RunAttackMsg(uint32_t attacker, const std::vector<uint32_t> &targets, int32_t count);         // 159
Bytes WorldFrameMsg(int32_t frame);                                                                 // 163

// Messages packed into frame payloads of at most nMax bytes; a message never spans two frames.
std::vector<Bytes> PackFrames(const std::vector<Bytes> &msgs, size_t nMax = 65533);

// One valid message of each of the 31 ids, for seeds.
std::vector<Bytes> OneOfEachWorldMsg();

} // namespace testsupport
