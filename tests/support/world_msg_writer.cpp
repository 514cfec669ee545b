/*
 * Serialises test messages byte by byte. Each writer starts a buffer with the message id, appends
 * the fields in wire order and returns the bytes; integers go out little-endian without padding.
 * The order of the chained calls is therefore the message format, and moving one call shifts
 * everything behind it. Messages ending in a name of free length reserve two bytes after the id
 * and fill them last, when the total is known. The results can then be joined into frames.
 */
#include "support/world_msg_writer.h"

#include <cstring>

namespace testsupport {

namespace {

// Byte buffer with chainable appenders: each returns the object itself, so a message reads as one
// chain in wire order.
class W {
public:
    explicit W(uint8_t id) { b.push_back(id); }
    // Keeps only the low 8 bits, which the wider writers rely on when they pass shifted values
    // without masking.
    W &u8(uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // Low byte first: 0x1234 goes out as 34 12.
    W &u16(uint32_t v) { return u8(v).u8(v >> 8); }
    // The first u16 drops the upper half of v by itself, so 0x11223344 goes out as 44 33 22 11.
    W &u32(uint32_t v) { return u16(v).u16(v >> 16); }
    // Negative values keep their two's complement bits, so -1 becomes FF FF FF FF.
    W &i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    W &text(const std::string &s, size_t n) { // exactly n bytes
        // A shorter string is padded with zeros and a longer one is cut. A string of n bytes or
        // more leaves no zero at the end.
        for (size_t i = 0; i < n; ++i)
            b.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
    // Adds neither a length nor a terminator, so the reader needs the length field to find the
    // end.
    W &raw(const std::string &s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // The uint16 at 1 := total - 1, or nLength when given; the message must have a 2-byte hole there.
    Bytes variable(int nLength) {
        // Any negative nLength means computing the value; zero is already an override. An NPC
        // message with the name "monster" has 69 + 7 = 76 bytes, so the field holds 75.
        const uint32_t n = nLength >= 0 ? static_cast<uint32_t>(nLength) : static_cast<uint32_t>(b.size() - 1);
        b[1] = static_cast<uint8_t>(n);
        b[2] = static_cast<uint8_t>(n >> 8);
        return b;
    }
    Bytes b;
};

// The 27 bytes that directly follow the id in both player messages; a change here alters 74 and 75
// together.
void Look(W &w, const PlayerSyncFields &f) {
    w.u32(f.id)
        .i32(f.value1)
        .i32(f.value2)
        .u8(f.helm)
        .u8(f.armor)
        .u8(f.equipExtra)
        .i32(f.horse)
        .i32(f.body)
        .i32(f.armorThird);
}

// The 14-byte block shared by both player messages, which place it at different offsets.
void Tail(W &w, const PlayerSyncFields &f) {
    w.u8(f.flags).u8(f.value3).u8(f.value4).i32(f.value5).i32(f.value6).u8(f.pkMode).u8(f.value7).u8(f.value8);
}

} // namespace

Bytes SyncEndMsg() {
    return {67};
}

// Always 98 bytes, as the name fills its 80 whatever its length; a zero byte separates y from the
// frame.
Bytes SyncWorldMsg(const SyncWorldFields &f) {
    W w(73);
    w.i32(f.x).i32(f.y).u8(0).i32(f.frame).i32(f.map).text(f.name, 80);
    return w.b;
}

// Always 100 bytes. Unlike the 75 form it carries kept and value9 but not the player's name.
Bytes SyncPlayerMsg(const PlayerSyncFields &f) {
    W w(74);
    Look(w, f);
    w.u8(f.kept).u32(f.title).i32(f.tongId).text(f.tongName, 16).text(f.tongTitle, 16).u8(f.tongFigure);
    Tail(w, f);
    w.i32(f.value9);
    for (int16_t c : f.colors)
        w.u16(static_cast<uint16_t>(c));
    w.u8(f.helmVariant).u8(f.armorVariant);
    return w.b;
}

// Always 127 bytes. The 32-byte name sits between the tong fields and the shared tail.
Bytes SyncPlayerMinMsg(const PlayerSyncFields &f) {
    W w(75);
    Look(w, f);
    w.u32(f.title).i32(f.tongId).text(f.tongName, 16).text(f.tongTitle, 16).u8(f.tongFigure).text(f.name, 32);
    Tail(w, f);
    for (int16_t c : f.colors)
        w.u16(static_cast<uint16_t>(c));
    w.u8(f.helmVariant).u8(f.armorVariant);
    return w.b;
}

Bytes SyncNpcMsg(const SyncNpcFields &f) {
    W w(76);
    // The leading u16(0) is the hole that variable() fills; without it the length would overwrite
    // the id.
    w.u16(0).u32(f.id).u16(f.level).u16(static_cast<uint16_t>(f.templ)).u8(f.camp).u8(f.currentCamp);
    w.i32(f.battleGroup).u8(f.series).i32(f.life).i32(f.lifeMax).u8(f.walk).u8(f.run).i32(f.attackFrames);
    w.i32(f.castFrames).u8(f.menu).u8(f.doing).i32(f.a1).u32(f.a2).u32(f.a3).u8(f.normal).u8(f.kind).u8(f.rank);
    w.i32(f.x).i32(f.y).i32(f.dir).i32(f.scale).raw(f.name);
    return w.variable(f.nLength);
}

// Always 87 bytes, 36 of them the 18 states, so no length field is needed.
Bytes SyncNpcMinMsg(const SyncNpcMinFields &f) {
    W w(77);
    w.u32(f.id).i32(f.x).i32(f.y).u8(f.currentCamp).i32(f.battleGroup).i32(f.life).i32(f.lifeMax).u8(f.doing);
    w.i32(f.a1).i32(f.a2).i32(f.a3).u8(f.normal).u8(f.walk).u8(f.run).i32(f.attackFrames).i32(f.castFrames);
    for (uint16_t s : f.states)
        w.u16(s);
    w.u8(f.npcByte);
    return w.b;
}

Bytes SyncNpcMinPlayerMsg(uint32_t id, int32_t x, int32_t y, uint16_t offX, uint16_t offY) {
    W w(78);
    w.u32(id).i32(x).i32(y).u16(offX).u16(offY);
    return w.b;
}

Bytes ObjAddMsg(const ObjAddFields &f) {
    W w(79);
    // As in the NPC message, two bytes are reserved right after the id for the length.
    w.u16(0).u8(f.state).u32(f.id).i32(f.dataId).i32(f.x).i32(f.y).i32(f.value2).i32(f.value1).u8(f.dir);
    w.u8(f.value3).u16(f.frame).u8(f.value4).u8(f.color).i32(f.value6).i32(f.value7).i32(f.owner).u8(f.flags);
    w.raw(f.name);
    // The length field counts the name from 46: total - 1 = 46 + name.
    return w.variable(f.nLength);
}

Bytes ObjStateMsg(uint32_t id, uint8_t state) {
    // The chain works on a temporary that lives until the end of the return statement, so its
    // buffer is copied out in time. The state precedes the object id here, while the removal
    // message has the id first.
    return W(80).u8(state).u32(id).b;
}
Bytes ObjDirMsg(uint32_t id, uint8_t dir) {
    return W(81).u8(dir).u32(id).b;
}
Bytes ObjRemoveMsg(uint32_t id, uint8_t flag) {
    return W(82).u32(id).u8(flag).b;
}
// A zero byte stands between the NPC id and the kind.
Bytes MissleStatusMsg(uint32_t npc, uint32_t kind, int32_t radius) {
    return W(83).u32(npc).u8(0).u32(kind).i32(radius).b;
}
Bytes NpcIdMsg(uint8_t msgId, uint32_t npc) {
    return W(msgId).u32(npc).b;
}
Bytes NpcPointMsg(uint8_t msgId, uint32_t npc, int32_t x, int32_t y) {
    return W(msgId).u32(npc).i32(x).i32(y).b;
}
Bytes NpcHurtMsg(uint32_t npc, int32_t p1, int32_t p2, int32_t p3) {
    return W(88).u32(npc).u8(0).i32(p1).i32(p2).i32(p3).b;
}
Bytes NpcSkillFailedMsg(uint32_t npc, int32_t skill, int32_t x, int32_t y) {
    return W(90).u32(npc).i32(skill).i32(x).i32(y).b;
}
Bytes NpcFlyCharMsg(uint32_t npc, int32_t kind, int32_t value) {
    return W(91).u32(npc).i32(kind).i32(value).b;
}
Bytes NpcSkillMsg(uint8_t msgId, uint32_t npc, uint32_t word, int32_t level, int32_t x, int32_t y) {
    return W(msgId).u32(npc).u32(word).i32(level).i32(x).i32(y).b;
}
Bytes NpcMenuStateMsg(uint32_t npc, uint8_t state) {
    return W(116).u32(npc).u8(state).b;
}
Bytes NpcValueMsg(uint8_t msgId, uint32_t npc, int32_t value) {
    return W(msgId).u32(npc).i32(value).b;
}
// The layout of a point message followed by four zero bytes, which is why it has its own writer.
Bytes NpcSetPosMsg(uint32_t npc, int32_t x, int32_t y) {
    return W(123).u32(npc).i32(x).i32(y).u32(0).b;
}
Bytes PlayerReviveMsg(uint32_t npc, uint8_t revive) {
    return W(130).u32(npc).u8(revive).b;
}
Bytes NpcSleepMsg(uint8_t sleep, uint32_t npc) {
    return W(142).u8(sleep).u32(npc).b;
}
// Always 89 bytes: the target list has 20 slots, missing ones are zero and targets beyond the
// twentieth are dropped. The count is written as given, so a test can make it disagree with the
// list.
Bytes RunAttackMsg(uint32_t attacker, const std::vector<uint32_t> &targets, int32_t count) {
    W w(159);
    w.u32(attacker);
    for (size_t i = 0; i < 20; ++i)
        w.u32(i < targets.size() ? targets[i] : 0);
    w.i32(count);
    return w.b;
}
Bytes WorldFrameMsg(int32_t frame) {
    return W(163).i32(frame).b;
}

// Fills frames greedily in message order. Sizes 3, 4 and 5 with nMax 8 give a frame of 7 and one
// of 5, since 7 + 5 exceeds 8.
std::vector<Bytes> PackFrames(const std::vector<Bytes> &msgs, size_t nMax) {
    std::vector<Bytes> frames;
    Bytes cur;
    for (const Bytes &m : msgs) {
        // The check for an empty buffer prevents an empty frame ahead of a large message. A
        // message longer than nMax is not split and gets a frame to itself.
        if (!cur.empty() && cur.size() + m.size() > nMax) {
            frames.push_back(cur);
            cur.clear();
        }
        cur.insert(cur.end(), m.begin(), m.end());
    }
    // Flushes the last, partly filled frame; without messages the result is an empty list.
    if (!cur.empty())
        frames.push_back(cur);
    return frames;
}

std::vector<Bytes> OneOfEachWorldMsg() {
    SyncNpcFields npc;
    npc.id = 5000;
    npc.name = "monster";
    PlayerSyncFields player;
    player.id = 5000;
    SyncNpcMinFields min;
    min.id = 5000;
    ObjAddFields obj;
    obj.id = 2001;
    obj.name = "box";
    // Listed by ascending id. The NPC and player messages share id 5000 and the object messages
    // 2001, with the object added before it is changed and removed.
    return {SyncEndMsg(),
            SyncWorldMsg({}),
            SyncPlayerMsg(player),
            SyncPlayerMinMsg(player),
            SyncNpcMsg(npc),
            SyncNpcMinMsg(min),
            SyncNpcMinPlayerMsg(5000, 0, 0),
            ObjAddMsg(obj),
            ObjStateMsg(2001, 1),
            ObjDirMsg(2001, 3),
            ObjRemoveMsg(2001, 0),
            MissleStatusMsg(5000, 1, 10),
            NpcIdMsg(84, 5000),
            NpcPointMsg(85, 5000, 0, 0),
            NpcPointMsg(86, 5000, 0, 0),
            NpcPointMsg(87, 5000, 0, 0),
            NpcHurtMsg(5000, 1, 2, 3),
            NpcIdMsg(89, 5000),
            NpcSkillFailedMsg(5000, 7, 0, 0),
            NpcFlyCharMsg(5000, 2, 10),
            NpcSkillMsg(92, 5000, 5, 1, 0, 0),
            NpcMenuStateMsg(5000, 2),
            NpcValueMsg(122, 5000, -2),
            NpcSetPosMsg(5000, 0, 0),
            NpcSkillMsg(126, 5000, 5, 1, 0, 0),
            PlayerReviveMsg(5000, 1),
            NpcIdMsg(131, 5000),
            NpcSleepMsg(1, 5000),
            NpcValueMsg(150, 5000, 1),
            RunAttackMsg(5000, {1, 2}, 2),
            WorldFrameMsg(10)};
}

} // namespace testsupport
