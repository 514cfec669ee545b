/*
 * Holds the running state of the sample world in memory and turns client messages and the passing
 * of frames into messages for the clients. Receive picks a handler by a message's first byte, Step
 * moves NPCs and players on by one frame, and both report through Queue, which fills a player's
 * list until TakeFrames packs it into frames. The sets of known NPCs, players and objects record
 * what a client has been shown: UpdateView sends the differences, and later events go to those who
 * know the figure. A connection must go through Join first, since messages from a connection
 * without a player are dropped. Nothing here takes a lock, so the calls must come from one thread
 * at a time.
 */
#include "tools/devserver/world.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/code_page.h"
#include "net/protocol_size.h"
#include "support/chat_msg_writer.h"
#include "support/holder_msg_writer.h"
#include "support/item_msg_writer.h"
#include "support/player_msg_writer.h"
#include "support/player_skill_msg_writer.h"
#include "support/world_msg_writer.h"
#include "tools/devserver/client_ids.h"
#include "tools/devserver/event_log.h"

namespace devserver {

namespace ts = testsupport;

namespace {

// NPC commands as the client's NPC record numbers them.
enum KNpcDoing : uint8_t { DOING_NONE = 0, DOING_WALK = 2, DOING_RUN = 3, DOING_DEATH = 10 };

// The speed also tells the gait: the message builders report a run when a mover is faster than
// kWalkSpeed, so kRunSpeed must stay the larger. At 18 frames a second these make 90 and 180 map
// units a second.
constexpr int kWalkSpeed = 5, kRunSpeed = 10; // map units a frame, as the 76 tells the client
// The display scale the 76 carries: up to 10 it is the factor itself, so 1 draws a figure at its
// sprite's size.
constexpr int kDisplayScale = 1;
constexpr int kRefreshFrames = 36;    // 77 for every NPC in view, 2 s
constexpr int kWorldFrameFrames = 90; // 163, 5 s
constexpr int kReviveMs = 5000;
// The client acts on a locked ground object as soon as it is closer than 400 map units.
constexpr int64_t kPickUpRange = 400, kDialogRange = 128, kSkillSlack = 64;
constexpr int64_t kPositionSlack = 128;       // how far the client's own point may lie from the server's
constexpr int kBagColumns = 5, kBagRows = 36; // the client's bag grid: a cell past it is never shown
constexpr int kHurtFrames = 6;
constexpr int kChaseFrames = 9; // a chasing monster heads for the player's new point this often
// Used when the monster's bite skill is not in the world description or has no range of its own.
constexpr int kDefaultBiteRange = 64;
constexpr size_t kMaxChatText = 255;

// Little-endian, put together as uint32_t so that shifting the top byte cannot overflow a signed
// int. The bytes FF FF FF FF give -1, which OnSkill looks for. The caller must know that four
// bytes are there.
int32_t I32(const uint8_t *p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
uint32_t U32(const uint8_t *p) {
    return static_cast<uint32_t>(I32(p));
}

// The description's texts are UTF-8 and the client reads TCVN, so names pass through here on their
// way into a message. Event lines keep the UTF-8 form.
std::string Tcvn(const std::string &utf8) {
    return g_Utf8ToTcvn(utf8.c_str());
}

// A NUL-ended field of at most width bytes.
std::string Field(const uint8_t *p, size_t width) {
    size_t n = 0;
    // The width is tested before the byte, so a field filled to its end without a NUL is not read
    // past it.
    while (n < width && p[n])
        ++n;
    return std::string(reinterpret_cast<const char *>(p), n);
}

// A linear congruential step whose state wraps at 32 bits. The low eight bits repeat after few
// steps and are shifted away, which leaves a result of 0 to 2^24 - 1. State 1 becomes 1103527590
// and returns 4310654.
uint32_t NextRandom(uint32_t &s) {
    s = s * 1103515245u + 12345u;
    return s >> 8;
}

} // namespace

World::World(const world::WorldDesc &w, EventLog &events, int dropOneId)
    : m_desc(w), m_events(events), m_dropOneId(dropOneId), m_rng(w.seed ? w.seed : 1) {
    m_mapNameTcvn = Tcvn(w.mapName);
    // Ids follow the order of the description: the first NPC is 5001, the third 5003. The same
    // world therefore gives the same ids at each start.
    uint32_t id = 5001;
    for (const world::NpcDesc &d : w.npcs) {
        Npc n;
        // A pointer into the caller's description, not a copy: w must outlive this World and its
        // NPC list must not grow or move. The ground objects below hold such pointers too.
        n.desc = &d;
        n.id = id++;
        n.m.x = n.m.tx = d.home.x;
        n.m.y = n.m.ty = d.home.y;
        n.life = d.life;
        // An NPC draws from a generator of its own, so its walks and bites do not depend on how
        // often other NPCs draw.
        n.rng = NextRandom(m_rng) | 1;
        m_npcs.push_back(n);
    }
    for (const world::GroundDesc &g : w.ground) {
        Object o;
        o.ground = &g;
        o.kind = g.kind;
        o.dataId = g.dataId;
        o.x = g.at.x;
        o.y = g.at.y;
        o.item = g.item;
        o.money = g.money;
        o.name = g.name;
        NewObject(o);
    }
}

// True when the two regions are the same or touch, corners included: a window of 3 by 3 regions
// around the viewer. Columns 10 and 11 see each other, 10 and 12 do not, however near the points
// lie to the regions' edges.
bool World::InWindow(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    const int64_t rax = ax / kRegionWidth, ray = ay / kRegionHeight;
    const int64_t rbx = bx / kRegionWidth, rby = by / kRegionHeight;
    return std::llabs(rax - rbx) <= 1 && std::llabs(ray - rby) <= 1;
}

// Callers compare with a squared range, which saves the root. The operands are widened before the
// subtraction, so the difference of two distant int32 coordinates does not wrap.
int64_t World::Dist2(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    const int64_t dx = int64_t(ax) - bx, dy = int64_t(ay) - by;
    return dx * dx + dy * dy;
}

// A town is made of whole regions, so its edge lies on region lines. The answer decides the fight
// flag and whether a monster may hunt a player.
bool World::InTown(int32_t x, int32_t y) const {
    const int32_t col = x / kRegionWidth, row = y / kRegionHeight;
    for (const world::Point &r : m_desc.townRegions)
        if (r.x == col && r.y == row)
            return true;
    return false;
}

// Overwrites whatever id the caller left in the object. The counter goes up and ids are not handed
// out again, so a late request for an object already taken finds nothing instead of a newer
// object.
uint32_t World::NewObject(Object o) {
    o.id = m_nextObjectId++;
    m_objects[o.id] = o;
    return o.id;
}

// ---- queueing

void World::Queue(Player &p, Bytes msg) {
    // After a server switch nothing more may follow on this connection. The empty check must come
    // before msg[0] is read below.
    if (p.switched || msg.empty())
        return;
    // Counted before the test drop, so after a drop this is one more than the messages that reach
    // the frames.
    ++p.sent;
    // One message in the life of this World is swallowed, whoever it was for, and none from an
    // entry. An id of -1 matches nothing, because a byte compares as 0 to 255.
    if (p.entryDone && !m_dropped && m_dropOneId == msg[0]) {
        m_dropped = true;
        return;
    }
    p.out.push_back(std::move(msg));
}

void World::Flush(Player &p) {
    if (p.out.empty())
        return;
    for (Bytes &f : ts::PackFrames(p.out, kMaxPayload))
        p.frames.push_back(std::move(f));
    p.out.clear();
}

std::vector<Bytes> World::TakeFrames(int conn) {
    auto it = m_players.find(conn);
    if (it == m_players.end())
        return {};
    // Messages still loose in the list are packed first, so the caller gets everything queued up
    // to now. The swap below hands the frames over and leaves none to be sent twice.
    Flush(it->second);
    std::vector<Bytes> out;
    out.swap(it->second.frames);
    return out;
}

void World::QueueSwitch(int conn, const Bytes &msg) {
    auto it = m_players.find(conn);
    if (it == m_players.end() || it->second.switched)
        return;
    Player &p = it->second;
    // Older messages are packed first so that they stay ahead of the switch, which gets a frame of
    // its own. Setting `switched` at the end makes Queue refuse whatever comes later, so the
    // switch stays the last thing sent.
    Flush(p);
    p.frames.push_back(msg);
    ++p.sent;
    p.switched = true;
}

std::vector<int> World::Connections() const {
    std::vector<int> v;
    for (const auto &kv : m_players)
        v.push_back(kv.first);
    return v;
}

// The known set is the filter, not the distance: a client that was not shown the NPC hears nothing
// about its id.
void World::ToNpcViewers(const Npc &n, const Bytes &msg) {
    for (auto &kv : m_players)
        if (kv.second.knownNpcs.count(n.id))
            Queue(kv.second, msg);
}

// ---- message builders

Bytes World::NpcFull(const Npc &n) const {
    ts::SyncNpcFields f;
    f.id = n.id;
    f.scale = kDisplayScale;
    f.level = static_cast<uint16_t>(n.desc->level);
    f.templ = n.desc->templ;
    f.camp = f.currentCamp = static_cast<uint8_t>(n.desc->camp);
    f.series = static_cast<uint8_t>(n.desc->series);
    f.life = n.life;
    f.lifeMax = n.desc->life;
    f.walk = kWalkSpeed;
    f.run = kRunSpeed;
    f.kind = static_cast<uint8_t>(n.desc->kind);
    f.x = n.m.x;
    f.y = n.m.y;
    // Death is tested before movement, so a player who walks up to a corpse still in place gets it
    // as dead rather than as a standing figure.
    if (!n.alive) {
        f.doing = DOING_DEATH;
    } else if (n.m.speed) {
        f.doing = n.m.speed > kWalkSpeed ? DOING_RUN : DOING_WALK;
        f.a1 = n.m.tx;
        f.a2 = static_cast<uint32_t>(n.m.ty);
    }
    f.name = Tcvn(n.desc->name);
    return ts::SyncNpcMsg(f);
}

// Has no way to say that the NPC is dead, so RefreshNpcs leaves the dead out. On a killing blow
// OnSkill sends this with life 0 and the death message from KillNpc follows.
Bytes World::NpcMin(const Npc &n) const {
    ts::SyncNpcMinFields f;
    f.id = n.id;
    f.x = n.m.x;
    f.y = n.m.y;
    f.currentCamp = static_cast<uint8_t>(n.desc->camp);
    f.life = n.life;
    f.lifeMax = n.desc->life;
    f.walk = kWalkSpeed;
    f.run = kRunSpeed;
    if (n.m.speed) {
        f.doing = n.m.speed > kWalkSpeed ? DOING_RUN : DOING_WALK;
        f.a1 = n.m.tx;
        f.a2 = n.m.ty;
    }
    return ts::SyncNpcMinMsg(f);
}

// A player's camp: 4 outside a guild (the only camp the client lets ask to join one), a guild's
// members neutral.
uint8_t World::PlayerCamp(const Player &p) {
    return p.guild ? 3 : 4;
}

Bytes World::PlayerMin(const Player &p) const {
    ts::SyncNpcMinFields f;
    f.id = p.id;
    f.currentCamp = PlayerCamp(p);
    f.x = p.m.x;
    f.y = p.m.y;
    f.life = p.life;
    f.lifeMax = p.desc.life;
    f.walk = kWalkSpeed;
    f.run = kRunSpeed;
    if (p.m.speed) {
        f.doing = p.m.speed > kWalkSpeed ? DOING_RUN : DOING_WALK;
        f.a1 = p.m.tx;
        f.a2 = p.m.ty;
    }
    return ts::SyncNpcMinMsg(f);
}

// Tells death but not movement. A viewer who meets a player in mid-walk learns the destination
// from the next PlayerMin or the next walk or run message.
Bytes World::PlayerFull(const Player &p) const {
    ts::SyncNpcFields f;
    f.id = p.id;
    f.camp = f.currentCamp = PlayerCamp(p);
    f.scale = kDisplayScale;
    f.level = static_cast<uint16_t>(p.desc.level);
    f.templ = static_cast<int16_t>(p.desc.sex ? m_desc.playerTemplFemale : m_desc.playerTemplMale);
    f.series = static_cast<uint8_t>(p.desc.series);
    f.life = p.life;
    f.lifeMax = p.desc.life;
    f.walk = kWalkSpeed;
    f.run = kRunSpeed;
    f.kind = 1;
    f.x = p.m.x;
    f.y = p.m.y;
    if (p.dead)
        f.doing = DOING_DEATH;
    f.name = Tcvn(p.role);
    return ts::SyncNpcMsg(f);
}

Bytes World::PlayerLook(const Player &p) const {
    ts::PlayerSyncFields f;
    f.id = p.id;
    // Bit 0 is the fight flag, which is set outside the towns.
    f.flags = static_cast<uint8_t>(0x10 | (p.fight ? 1 : 0));
    // When no guild has the player's number the guild fields keep their defaults, so the same
    // message also shows a player without a guild.
    if (const auto g = m_guilds.find(p.guild); g != m_guilds.end()) {
        f.tongId = static_cast<int32_t>(p.guild);
        f.tongName = g->second.name;
        f.tongFigure = g->second.master.id == p.id ? 3 : 0; // the master's figure; members 0
    }
    return ts::SyncPlayerMsg(f);
}

Bytes World::ObjectAdd(const Object &o) const {
    ts::ObjAddFields f;
    f.id = o.id;
    f.dataId = o.dataId;
    f.x = o.x;
    f.y = o.y;
    f.name = Tcvn(o.name);
    return ts::ObjAddMsg(f);
}

Bytes World::ItemMsg(const BagItem &it, int32_t serverValue, uint32_t mode) const {
    ts::SyncItemFields f;
    f.uMode = mode;
    f.uId = it.id;
    f.nServerValue = serverValue;
    // An item the description does not know still goes out with its id and cell, but with the
    // default class fields.
    if (const world::ItemDesc *d = m_desc.FindItem(it.item)) {
        f.nClass = d->itemClass;
        f.nGenre = d->genre;
        f.uDetail = d->detail;
        f.uParticular = d->particular;
        f.nSeries = d->series;
        f.nLevel = d->level;
        // What is left, not what is worn: durability 100 with wear 30 is sent as 70. The field is
        // unsigned, so wear must not exceed the durability.
        f.uDurability = static_cast<uint32_t>(d->durability - it.wear);
    }
    f.nPlace = static_cast<uint8_t>(it.place);
    f.nX = static_cast<uint8_t>(it.x);
    f.nY = static_cast<uint8_t>(it.y);
    return ts::SyncItemMessage(f);
}

Bytes World::MoneyMsg(const Bag &bag) const {
    return ts::SyncMoneyMessage(bag.money, bag.boxMoney, 0);
}

Bytes World::LifeMsg(const Player &p) const {
    ts::NormalDataFields f;
    f.nLife = p.life;
    f.nMana = p.mana;
    f.nStamina = p.stamina;
    f.nRole = 0;
    return ts::NormalDataMessage(f);
}

// ---- joining and leaving

void World::Join(int conn, const std::string &account, const world::RoleDesc &role) {
    // A second Join on the same connection changes nothing, and the player already there goes on.
    if (m_players.count(conn))
        return;
    Player &p = m_players[conn];
    p.conn = conn;
    p.account = account;
    p.role = role.name;
    p.desc = role;
    p.id = m_nextPlayerId++;
    p.m.x = p.m.tx = m_desc.entry.x;
    p.m.y = p.m.ty = m_desc.entry.y;
    p.life = role.life;
    p.mana = role.mana;
    p.stamina = role.stamina;
    // Bags are kept by role name and Leave does not erase them. A role that comes back finds its
    // items and money as they were, and the start items of its description are handed out just
    // once.
    if (!m_bags.count(role.name)) {
        Bag bag;
        bag.money = role.money;
        for (const world::RoleItem &ri : role.items) {
            BagItem it;
            it.id = m_nextItemId++;
            it.item = ri.item;
            it.place = ri.place;
            it.x = ri.x;
            it.y = ri.y;
            it.wear = ri.wear;
            bag.items.push_back(it);
        }
        m_bags[role.name] = bag;
    }
    QueueEntry(p);
    FriendsOnline(p, true);
}

void World::QueueEntry(Player &p) {
    const Bag &bag = m_bags[p.role];
    ts::SyncWorldFields w;
    w.x = p.m.x;
    w.y = p.m.y;
    w.frame = m_frame;
    w.map = m_desc.mapId;
    w.name = m_mapNameTcvn;
    Queue(p, ts::SyncWorldMsg(w));
    // The own NPC first: the current-player sync looks it up by its server id.
    Queue(p, PlayerFull(p));
    ts::SyncCurPlayerMsg cur;
    cur.npcId = p.id;
    cur.level = static_cast<uint8_t>(p.desc.level);
    cur.sex = p.desc.sex;
    cur.series = static_cast<uint8_t>(p.desc.series);
    cur.lifeMax = p.desc.life;
    cur.staminaMax = p.desc.stamina;
    cur.manaMax = p.desc.mana;
    cur.exp = p.exp;
    cur.nextExp = 1000;
    cur.faction = static_cast<uint8_t>(p.desc.faction);
    cur.firstFaction = cur.faction;
    cur.money = bag.money;
    Queue(p, ts::WriteSyncCurPlayer(cur));
    // Must be set before PlayerLook reads it. SendFightFlag compares with this value later and
    // speaks when the player crosses a town's edge.
    p.fight = !InTown(p.m.x, p.m.y);
    Queue(p, PlayerLook(p));
    std::vector<ts::SkillEntry> skills;
    for (int id : p.desc.skills) {
        ts::SkillEntry e;
        e.uId = static_cast<uint16_t>(id);
        e.nLevel = 1;
        skills.push_back(e);
    }
    Queue(p, ts::SyncAllSkillMessage(skills));
    for (const BagItem &it : bag.items)
        Queue(p, ItemMsg(it));
    Queue(p, MoneyMsg(bag));
    Queue(p, LifeMsg(p));
    Queue(p, ts::SyncTaskValueMessage(kTaskLeftSkill, p.desc.leftSkill));
    p.entered = true; // UpdateView only speaks to players in the world
    UpdateView(p);
    Queue(p, ts::SyncEndMsg());
    // Set after the last message of the entry, so that the test drop in Queue leaves the entry
    // whole.
    p.entryDone = true;
}

void World::Leave(int conn) {
    auto it = m_players.find(conn);
    if (it == m_players.end())
        return;
    // Copied because the others have to be told after the player's record is gone.
    const uint32_t id = it->second.id;
    // These five work on the player's record, so they must run before the erase below.
    LeaveTeam(it->second);
    LeaveGuild(it->second);
    FriendsOnline(it->second, false);
    CloseTrade(it->second, "drop");
    CloseStall(it->second, "drop");
    m_players.erase(it);
    // The erase returns 1 just for those who had been shown the figure, so nobody is told to
    // remove an id it does not know.
    for (auto &kv : m_players) {
        if (kv.second.knownPlayers.erase(id))
            Queue(kv.second, ts::NpcIdMsg(S2C_NET_COMMAND_REMOVE_NPC, id));
    }
    // A target of 0 means none, so a connection must not have the number 0. The monster then picks
    // another player in range or goes back to wandering.
    for (Npc &n : m_npcs)
        if (n.target == conn)
            n.target = 0;
}

// ---- view

void World::UpdateView(Player &p) {
    // Compares what is in the window with what the client was shown and sends the differences, so
    // an extra call costs no extra messages. Before the entry is far enough along, nothing may go
    // out.
    if (!p.entered)
        return;
    for (const Npc &n : m_npcs) {
        // It asks for `present`, not `alive`: a corpse stays in view until StepNpc takes it away.
        const bool visible = n.present && InWindow(p.m.x, p.m.y, n.m.x, n.m.y);
        const bool known = p.knownNpcs.count(n.id) != 0;
        if (visible && !known) {
            Queue(p, NpcFull(n));
            p.knownNpcs.insert(n.id);
            m_events.Add("npc-sent id=" + std::to_string(n.id) + " name=" + n.desc->name);
        } else if (!visible && known) {
            Queue(p, ts::NpcIdMsg(S2C_NET_COMMAND_REMOVE_NPC, n.id));
            p.knownNpcs.erase(n.id);
        }
    }
    for (auto &kv : m_players) {
        Player &o = kv.second;
        // The own figure was sent by QueueEntry and must stay out of knownPlayers; otherwise the
        // player would be sent its own refreshes and walk messages.
        if (o.conn == p.conn)
            continue;
        const bool visible = o.entered && InWindow(p.m.x, p.m.y, o.m.x, o.m.y);
        const bool known = p.knownPlayers.count(o.id) != 0;
        if (visible && !known) {
            Queue(p, PlayerFull(o));
            Queue(p, PlayerLook(o));
            p.knownPlayers.insert(o.id);
            m_events.Add("player-seen by=" + p.role + " of=" + o.role);
        } else if (!visible && known) {
            Queue(p, ts::NpcIdMsg(S2C_NET_COMMAND_REMOVE_NPC, o.id));
            p.knownPlayers.erase(o.id);
        }
    }
    // Objects that are gone or out of the window are forgotten without a message. OnPickUp tells
    // of a removal itself, and an object that comes back into the window is sent again in full.
    for (auto it = p.knownObjects.begin(); it != p.knownObjects.end();) {
        auto o = m_objects.find(*it);
        if (o == m_objects.end() || !InWindow(p.m.x, p.m.y, o->second.x, o->second.y))
            it = p.knownObjects.erase(it);
        else
            ++it;
    }
    for (const auto &kv : m_objects) {
        const Object &o = kv.second;
        if (!p.knownObjects.count(o.id) && InWindow(p.m.x, p.m.y, o.x, o.y)) {
            Queue(p, ObjectAdd(o));
            p.knownObjects.insert(o.id);
        }
    }
}

// Repeats position, life and movement of the living figures a client knows, which keeps its own
// reckoning from drifting for long. A player gets no refresh of itself, because its id is not in
// its knownPlayers.
void World::RefreshNpcs() {
    for (auto &kv : m_players) {
        Player &p = kv.second;
        for (const Npc &n : m_npcs)
            if (n.alive && p.knownNpcs.count(n.id))
                Queue(p, NpcMin(n));
        for (const auto &o : m_players)
            if (o.second.entered && !o.second.dead && p.knownPlayers.count(o.second.id))
                Queue(p, PlayerMin(o.second));
    }
}

// Sends the player its look again when it has crossed a town's edge, or regardless of that with
// force.
void World::SendFightFlag(Player &p, bool force) {
    const bool fight = !InTown(p.m.x, p.m.y);
    if (fight == p.fight && !force)
        return;
    p.fight = fight;
    Queue(p, PlayerLook(p));
}

// ---- stepping

void World::StepMover(Mover &m, bool checkCells, bool *pBlocked) {
    if (m.speed <= 0)
        return;
    const double dx = double(m.tx) - m.x, dy = double(m.ty) - m.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    int32_t nx = m.tx, ny = m.ty;
    bool arrived = true;
    // Moves by at most one frame's speed along the straight line. From (0, 0) to (30, 40) at speed
    // 10 the distance is 50 and the step (6, 8). After four steps 10 units are left, which is not
    // more than the speed, so the fifth lands exactly on the target.
    if (d > m.speed) {
        nx = static_cast<int32_t>(m.x + dx * m.speed / d);
        ny = static_cast<int32_t>(m.y + dy * m.speed / d);
        arrived = false;
    }
    // A closed point stops the mover where it stands. The target is pulled back to that point too,
    // so that code comparing target and position sees a figure at rest.
    if (checkCells && !m_desc.IsOpen(nx, ny)) {
        m.speed = 0;
        m.tx = m.x;
        m.ty = m.y;
        if (pBlocked)
            *pBlocked = true;
        return;
    }
    m.x = nx;
    m.y = ny;
    if (arrived)
        m.speed = 0;
}

// Walks the line in steps of one unit and gives the last open point before the first closed one.
// From (0, 0) to (10, 0) with everything closed from x = 7 on, the result is (6, 0).
void World::OpenReach(int32_t x, int32_t y, int32_t tx, int32_t ty, int32_t *rx, int32_t *ry) const {
    // Nothing outside the map is open, so the way ends at its edge at the latest; the cap holds all
    // the same.
    constexpr int64_t kMaxUnits = 1 << 16;
    const double dx = double(tx) - x, dy = double(ty) - y;
    const double d = std::sqrt(dx * dx + dy * dy);
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(d), kMaxUnits);
    // Points between two int32 points stay int32.
    auto at = [&](int64_t i, int32_t *px, int32_t *py) {
        *px = static_cast<int32_t>(x + dx * double(i) / d);
        *py = static_cast<int32_t>(y + dy * double(i) / d);
    };
    int64_t reached = 0;
    for (int64_t i = 1; i <= n; ++i) {
        int32_t px = 0, py = 0;
        at(i, &px, &py);
        if (!m_desc.IsOpen(px, py))
            break;
        reached = i;
    }
    // Covers a way blocked at its first unit and one shorter than a unit. In the second case the
    // loop does not run, so `at` is not called with a distance of 0 to divide by.
    if (reached == 0) {
        *rx = x;
        *ry = y;
    } else {
        at(reached, rx, ry);
    }
}

// Viewers are told the destination once and walk the figure themselves; the steps in between are
// not sent.
void World::NpcWalk(Npc &n, int32_t x, int32_t y, bool run) {
    n.m.tx = x;
    n.m.ty = y;
    n.m.speed = run ? kRunSpeed : kWalkSpeed;
    ToNpcViewers(n, ts::NpcPointMsg(run ? S2C_NET_COMMAND_RUN : S2C_NET_COMMAND_WALK, n.id, x, y));
}

void World::StepNpc(Npc &n) {
    const world::NpcDesc &d = *n.desc;
    if (!n.alive) {
        // Corpse time and respawn time both count from the death. The corpse should go before the
        // respawn: UpdateView then removes the old figure and sends the new one in full. A
        // respawnMs of 0 keeps the NPC dead.
        if (n.present && m_frame - n.deadFrame >= MsOf(d.corpseMs))
            n.present = false;
        if (d.respawnMs > 0 && m_frame - n.deadFrame >= MsOf(d.respawnMs)) {
            n.alive = n.present = true;
            n.life = d.life;
            n.m = Mover();
            n.m.x = n.m.tx = d.home.x;
            n.m.y = n.m.ty = d.home.y;
            n.target = 0;
            n.nextMoveFrame = m_frame + MsOf(2000);
        }
        return;
    }
    StepMover(n.m, true, nullptr);
    if (d.role == world::NpcRole::Villager) {
        if (n.m.speed || d.route.empty())
            return;
        // Zero means that the villager has just arrived. The first frame at rest sets the end of a
        // two-second pause, and when it is over the villager leaves for the next route point and
        // the field goes back to 0. After the last point comes the first.
        if (n.nextMoveFrame == 0) {
            n.nextMoveFrame = m_frame + MsOf(2000);
        } else if (m_frame >= n.nextMoveFrame) {
            n.routeAt = (n.routeAt + 1) % int(d.route.size());
            NpcWalk(n, d.route[size_t(n.routeAt)].x, d.route[size_t(n.routeAt)].y, false);
            n.nextMoveFrame = 0;
        }
        return;
    }
    if (d.role != world::NpcRole::Monster)
        return;
    const world::SkillDesc *bite = m_desc.FindSkill(d.biteSkill);
    const int64_t biteRange = bite && bite->range > 0 ? bite->range : kDefaultBiteRange;
    // How far from the monster's home, not from the monster, a hunted player may get before the
    // hunt ends. A chaseRange of 300 and a wanderRange of 100 give 1000 units.
    const int64_t leash = int64_t(d.chaseRange) * 3 + d.wanderRange;
    // A target is kept while it lives, stays in the wilds and near enough to home.
    if (n.target) {
        auto it = m_players.find(n.target);
        if (it == m_players.end() || it->second.dead || InTown(it->second.m.x, it->second.m.y) ||
            Dist2(it->second.m.x, it->second.m.y, d.home.x, d.home.y) > leash * leash) {
            n.target = 0;
            NpcWalk(n, d.home.x, d.home.y, false);
            n.nextMoveFrame = m_frame + MsOf(3000);
        }
    }
    if (!n.target) {
        // Starts at the squared chase range and shrinks with each nearer player, so the nearest
        // one in range wins. Of two at the same distance the later in the loop is taken.
        int64_t best = int64_t(d.chaseRange) * d.chaseRange;
        for (auto &kv : m_players) {
            const Player &p = kv.second;
            if (!p.entered || p.dead || InTown(p.m.x, p.m.y))
                continue;
            const int64_t d2 = Dist2(p.m.x, p.m.y, n.m.x, n.m.y);
            if (d2 <= best) {
                best = d2;
                n.target = kv.first;
                n.nextMoveFrame = m_frame;
            }
        }
    }
    if (n.target) {
        // The target was found in m_players further up in this call, so [] cannot create an empty
        // player here.
        Player &p = m_players[n.target];
        if (Dist2(p.m.x, p.m.y, n.m.x, n.m.y) <= biteRange * biteRange) {
            n.m.speed = 0;
            n.m.tx = n.m.x;
            n.m.ty = n.m.y;
            if (m_frame >= n.nextBiteFrame) {
                // Both ends are possible: biteMin 5 and biteMax 9 give span 4, the remainder by 5
                // is 0 to 4, and the damage 5 to 9. A biteMax below biteMin counts as no span and
                // gives biteMin each time.
                const int span = std::max(0, d.biteMax - d.biteMin);
                const int damage = d.biteMin + (span ? int(NextRandom(n.rng) % uint32_t(span + 1)) : 0);
                HurtPlayer(p, n, damage);
                n.nextBiteFrame = m_frame + std::max(1, MsOf(d.bitePeriodMs));
            }
        } else if (m_frame >= n.nextMoveFrame && (n.m.tx != p.m.x || n.m.ty != p.m.y || !n.m.speed)) {
            // Twice a second at most, so a wall between them does not flood the viewers.
            NpcWalk(n, p.m.x, p.m.y, true);
            n.nextMoveFrame = m_frame + kChaseFrames;
        }
        return;
    }
    if (n.m.speed || m_frame < n.nextMoveFrame)
        return;
    // Rests between 3000 and 5999 ms, drawn per NPC so that a group does not set off together. The
    // pause is set before the search, so a failed search waits as long as a successful one.
    n.nextMoveFrame = m_frame + MsOf(3000 + int(NextRandom(n.rng) % 3000));
    // Draws points from a square around home and keeps the first that lies in the circle, is open
    // and is outside a town. With wanderRange 50 the remainder by 101 is 0 to 100, which shifts to
    // -50 to 50. After eight misses the monster stays put until the next pause ends.
    for (int tries = 0; tries < 8 && d.wanderRange > 0; ++tries) {
        const int32_t x = d.home.x + int32_t(NextRandom(n.rng) % uint32_t(2 * d.wanderRange + 1)) - d.wanderRange;
        const int32_t y = d.home.y + int32_t(NextRandom(n.rng) % uint32_t(2 * d.wanderRange + 1)) - d.wanderRange;
        if (Dist2(x, y, d.home.x, d.home.y) <= int64_t(d.wanderRange) * d.wanderRange && m_desc.IsOpen(x, y) &&
            !InTown(x, y)) {
            NpcWalk(n, x, y, false);
            break;
        }
    }
}

void World::StepPlayer(Player &p) {
    // A dead player neither moves nor changes its flag. It comes back by itself after kReviveMs,
    // or earlier when its client sends C2S_REVIVE.
    if (p.dead) {
        if (m_frame - p.deadFrame >= MsOf(kReviveMs))
            Revive(p);
        return;
    }
    // Without the cell check that NPCs get: OnWalk has already settled a destination that is open
    // or can be reached.
    StepMover(p.m, false, nullptr);
    SendFightFlag(p, false);
}

void World::Step() {
    ++m_frame;
    for (Npc &n : m_npcs)
        StepNpc(n);
    for (auto &kv : m_players)
        if (kv.second.entered)
            StepPlayer(kv.second);
    // A second pass after the moves, so that views are judged by where the figures stand at the
    // end of the frame.
    for (auto &kv : m_players)
        UpdateView(kv.second);
    if (m_frame % kRefreshFrames == 0)
        RefreshNpcs();
    if (m_frame % kWorldFrameFrames == 0)
        for (auto &kv : m_players)
            if (kv.second.entered)
                Queue(kv.second, ts::WorldFrameMsg(m_frame));
}

// ---- fights

void World::HurtPlayer(Player &p, Npc &biter, int damage) {
    // The bite is shown even when its damage is 0. A target of -1 followed by an id means a figure
    // instead of a map point, the same form OnSkill reads from the client.
    ToNpcViewers(biter, ts::NpcSkillMsg(S2C_NET_COMMAND_SKILL, biter.id, uint32_t(biter.desc->biteSkill), 1, -1, p.id));
    p.life = std::max(0, p.life - damage);
    Queue(p, LifeMsg(p));
    if (p.life > 0)
        return;
    p.dead = true;
    p.deadFrame = m_frame;
    p.m.speed = 0;
    const Bytes death = ts::NpcIdMsg(S2C_NET_COMMAND_DEATH, p.id);
    // Sent separately because the loop goes by knownPlayers, which does not hold a player's own
    // id.
    Queue(p, death);
    for (auto &kv : m_players)
        if (kv.second.knownPlayers.count(p.id))
            Queue(kv.second, death);
}

void World::Revive(Player &p) {
    p.dead = false;
    p.life = p.desc.life;
    p.mana = p.desc.mana;
    p.stamina = p.desc.stamina;
    p.m = Mover();
    p.m.x = p.m.tx = m_desc.entry.x;
    p.m.y = p.m.ty = m_desc.entry.y;
    Queue(p, ts::PlayerReviveMsg(p.id, 0));
    Queue(p, ts::NpcSetPosMsg(p.id, p.m.x, p.m.y));
    Queue(p, LifeMsg(p));
    // Others see the player again where it stands now.
    for (auto &kv : m_players)
        if (kv.second.knownPlayers.erase(p.id))
            Queue(kv.second, ts::NpcIdMsg(S2C_NET_COMMAND_REMOVE_NPC, p.id));
    // Has to follow the move to the entry point, because the flag depends on the place and a
    // player killed in the wilds may wake up in a town.
    SendFightFlag(p, false);
    UpdateView(p);
}

void World::KillNpc(Npc &n, Player &killer) {
    n.alive = false;
    n.life = 0;
    n.deadFrame = m_frame;
    n.m.speed = 0;
    n.target = 0;
    ToNpcViewers(n, ts::NpcIdMsg(S2C_NET_COMMAND_DEATH, n.id));
    killer.exp += n.desc->exp;
    Queue(killer, ts::WritePlayerExp(killer.exp));
    m_events.Add("kill npc=" + std::to_string(n.id));
    // The drop: one of the items or money, by the world's seed.
    const world::DropDesc &drops = m_desc.drops;
    Object o;
    o.x = n.m.x;
    o.y = n.m.y;
    // Money counts as one more choice beside the items, all equally likely. Three items with money
    // make four choices: picks 0 to 2 are items and 3 is money. A moneyMax of 0 takes money out,
    // and with no items either nothing drops.
    const size_t choices = drops.items.size() + (drops.moneyMax > 0 ? 1 : 0);
    if (!choices)
        return;
    const size_t pick = NextRandom(m_rng) % choices;
    if (pick < drops.items.size()) {
        o.kind = 3;
        o.item = drops.items[pick];
        const world::ItemDesc *item = m_desc.FindItem(o.item);
        o.name = item ? item->name : o.item;
        // Borrows the look from an item lying in the world. A ground entry for the same item sets
        // it, and until one is met the first entry of kind 3 serves as a stand-by.
        for (const world::GroundDesc &g : m_desc.ground)
            if (g.kind == 3 && (g.item == o.item || !o.dataId))
                o.dataId = g.dataId;
    } else {
        o.kind = 4;
        const int32_t span = std::max(0, drops.moneyMax - drops.moneyMin);
        o.money = drops.moneyMin + (span ? int32_t(NextRandom(m_rng) % uint32_t(span + 1)) : 0);
        o.dataId = drops.moneyDataId;
        o.name = std::to_string(o.money);
    }
    NewObject(o);
    // Shows the drop to the players near it right away instead of at the end of the next frame.
    for (auto &kv : m_players)
        UpdateView(kv.second);
}

World::Npc *World::FindNpc(uint32_t id) {
    for (Npc &n : m_npcs)
        if (n.id == id)
            return &n;
    return nullptr;
}

World::Player *World::FindPlayerById(uint32_t id) {
    for (auto &kv : m_players)
        if (kv.second.id == id)
            return &kv.second;
    return nullptr;
}

// ---- client messages

void World::Receive(int conn, const uint8_t *msg, size_t n) {
    // Messages from a connection that has not joined or has already left are dropped. Many
    // handlers read at fixed offsets without looking at n, so the caller must have held those
    // messages to their sizes.
    auto it = m_players.find(conn);
    if (it == m_players.end() || n == 0)
        return;
    Player &p = it->second;
    if (p.tradeWith) {
        // While trading the bag and money change only through the trade.
        switch (msg[0]) {
        // During a trade, using an item goes to the trade instead of OnUseItem. Messages not named
        // in this switch, such as walking and chat, go on to the one below.
        case C2S_USE_ITEM:
            OnTradeItem(p, msg);
            return;
        case C2S_PICK_UP_OBJ:
        case C2S_BUY:
        case C2S_SELL:
        case C2S_REPAIR:
        case C2S_AUTO_MONEY:
        case C2S_SELECT_FROM_UI:
            return;
        default:
            break;
        }
    }
    switch (msg[0]) {
    case C2S_SYNC_END_ACK:
        m_events.Add("sync-end-ack");
        break;
    case C2S_QUERY_LADDER:
        m_events.Add("ladder " + std::to_string(U32(msg + 1)));
        break;
    case C2S_PING_SERVER:
        // Read before the answer is queued, so the count leaves out the ping's own echo.
        m_events.Add("ping-echo conn=" + std::to_string(conn) + " sent=" + std::to_string(p.sent));
        Queue(p, ts::WritePing(U32(msg + 1)));
        break;
    case C2S_WALK:
    case C2S_RUN:
        OnWalk(p, msg, msg[0] == C2S_RUN);
        break;
    case C2S_SKILL:
        OnSkill(p, msg);
        break;
    case C2S_PICK_UP_OBJ:
        OnPickUp(p, msg);
        break;
    case C2S_DIALOG_NPC:
        OnDialog(p, msg);
        break;
    case C2S_BUY:
        OnBuy(p, msg);
        break;
    case C2S_SELL:
        OnSell(p, msg);
        break;
    case C2S_USE_ITEM:
        OnUseItem(p, msg);
        break;
    case C2S_REPAIR:
        OnRepair(p, msg);
        break;
    case C2S_SELECT_FROM_UI:
        OnSelectUi(p, msg);
        break;
    case C2S_NOTIFY:
        OnNotify(p, msg);
        break;
    case C2S_AUTO_MONEY:
        OnAutoMoney(p, msg);
        break;
    case C2S_REVIVE:
        // Without this check a living player could use the message to refill its life and jump to
        // the entry point.
        if (p.dead)
            Revive(p);
        break;
    case C2S_REQUEST_NPC:
        OnRequestNpc(p, U32(msg + 1));
        break;
    case C2S_REQUEST_OBJECT:
        OnRequestObject(p, U32(msg + 1));
        break;
    case C2S_EXTEND_CHAT:
        OnChat(p, msg, n);
        break;
    case C2S_APPLY_TEAM_INFO:
    case C2S_APPLY_CREATE_TEAM:
    case C2S_LEAVE_TEAM:
    case C2S_TEAM_INVITE_ADD:
    case C2S_TEAM_REPLY_INVITE:
        OnTeam(p, msg, n);
        break;
    case C2S_TRADE_APPLY_START:
    case C2S_TRADE_REPLY_INVITE:
    case C2S_TRADE_MOVE_MONEY:
    case C2S_TRADE_DECISION:
        OnTrade(p, msg, n);
        break;
    case C2S_TEXT_CMD:
    case C2S_SET_PRICE:
    case C2S_VIEW_STORE:
    case C2S_BUY_STORE:
        OnStall(p, msg, n);
        break;
    case C2S_NEW_TONG:
        OnGuild(p, msg, n);
        break;
    case C2S_EXTEND_FRIEND:
        OnFriend(p, msg, n);
        break;
    default:
        break;
    }
}

void World::OnWalk(Player &p, const uint8_t *msg, bool run) {
    int32_t x = I32(msg + 1), y = I32(msg + 5);
    // Recorded before the checks, so the line shows what the client asked for, even if the player
    // is dead or the point is closed.
    m_events.Add(std::string(run ? "run" : "walk") + " x=" + std::to_string(x) + " y=" + std::to_string(y));
    if (p.dead)
        return;
    if (!m_desc.IsOpen(x, y)) {
        // A player at rest stands at a point both sides agree on, so its client is simply set back
        // there.
        if (p.m.speed <= 0) {
            p.m.tx = p.m.x;
            p.m.ty = p.m.y;
            Queue(p, ts::NpcSetPosMsg(p.id, p.m.x, p.m.y));
            return;
        }
        // A player on the move is only roughly where its client has it: a correction from here
        // would pull the client to a point it never stood on, after the stop that the client
        // sends as it lets go. The run goes as far as the way is open, and that stop settles it.
        OpenReach(p.m.x, p.m.y, x, y, &x, &y);
    }
    p.m.tx = x;
    p.m.ty = y;
    p.m.speed = run ? kRunSpeed : kWalkSpeed;
    // Goes to the viewers alone; the walker gets no answer, as its own client is already moving
    // it.
    const Bytes move = ts::NpcPointMsg(run ? S2C_NET_COMMAND_RUN : S2C_NET_COMMAND_WALK, p.id, x, y);
    for (auto &kv : m_players)
        if (kv.second.knownPlayers.count(p.id))
            Queue(kv.second, move);
}

void World::OnSkill(Player &p, const uint8_t *msg) {
    const int skill = static_cast<int>(U32(msg + 1) & 0xFFFFu);
    const int32_t ownX = I32(msg + 5), ownY = I32(msg + 9);
    // The pair has two meanings: with tx at -1, ty is the id of an NPC, otherwise both are a map
    // point.
    const int32_t tx = I32(msg + 13), ty = I32(msg + 17);
    if (tx == -1)
        m_events.Add("skill target=" + std::to_string(static_cast<uint32_t>(ty)));
    else
        m_events.Add("skill target=" + std::to_string(tx) + "," + std::to_string(ty));
    if (p.dead || tx != -1)
        return; // a point target hits nothing here
    // The client names the skill, so it is held against the role's own list before it can have an
    // effect.
    if (std::find(p.desc.skills.begin(), p.desc.skills.end(), skill) == p.desc.skills.end())
        return;
    const world::SkillDesc *s = m_desc.FindSkill(skill);
    Npc *n = FindNpc(static_cast<uint32_t>(ty));
    if (!s || !n || !n->alive || n->desc->kind != 0)
        return;
    if (m_frame < p.skillReady[skill])
        return;
    // The client stands where it says when that is near the server's point.
    if (m_desc.IsOpen(ownX, ownY) && Dist2(ownX, ownY, p.m.x, p.m.y) <= kPositionSlack * kPositionSlack) {
        p.m.x = ownX;
        p.m.y = ownY;
    }
    // The slack makes up for the two sides not agreeing exactly on where the figures stand. A
    // range of 100 reaches 164 units, compared as 26896 with the squared distance.
    const int64_t reach = s->range + kSkillSlack;
    if (Dist2(p.m.x, p.m.y, n->m.x, n->m.y) > reach * reach)
        return;
    // Set after the last check, so an attempt that is out of reach does not cost the cooldown.
    p.skillReady[skill] = m_frame + MsOf(s->cooldownMs);
    n->life = std::max(0, n->life - s->damage);
    ToNpcViewers(*n, ts::NpcHurtMsg(n->id, kHurtFrames, n->m.x, n->m.y));
    // The flying number goes to the attacker alone and shows the skill's full damage, even when
    // the NPC had less life left.
    Queue(p, ts::NpcFlyCharMsg(n->id, 0, s->damage));
    ToNpcViewers(*n, NpcMin(*n));
    // A struck monster turns on whoever hit it last, from beyond its chase range too, and may set
    // off in the next frame.
    if (n->target != p.conn) {
        n->target = p.conn;
        n->nextMoveFrame = m_frame;
    }
    if (n->life == 0)
        KillNpc(*n, p);
}

bool World::FreeCell(const Bag &bag, const world::ItemDesc &item, int x, int y) const {
    // The whole item must fit, not just its corner: an item 2 cells wide at x = 4 would need
    // column 5 and is refused, since the columns run from 0 to 4.
    if (x < 0 || y < 0 || x + item.width > kBagColumns || y + item.height > kBagRows)
        return false;
    for (const BagItem &b : bag.items) {
        // Place 3 is the bag; items kept in other places take up no cells here.
        if (b.place != 3)
            continue;
        const world::ItemDesc *d = m_desc.FindItem(b.item);
        const int w = d ? d->width : 1, h = d ? d->height : 1;
        // Two rectangles overlap when each starts before the other ends, in both directions. An
        // item 2 wide at x = 1 covers columns 1 and 2, so in the same row x = 2 collides and x = 3
        // is free.
        if (x < b.x + w && b.x < x + item.width && y < b.y + h && b.y < y + item.height)
            return false;
    }
    return true;
}

bool World::FindFreeCell(const Bag &bag, const world::ItemDesc &item, int *pX, int *pY) const {
    // Searches row by row from the top left corner. When nothing fits, the outputs are left as
    // they were.
    for (int y = 0; y < kBagRows; ++y)
        for (int x = 0; x < kBagColumns; ++x)
            if (FreeCell(bag, item, x, y)) {
                *pX = x;
                *pY = y;
                return true;
            }
    return false;
}

void World::OnPickUp(Player &p, const uint8_t *msg) {
    const uint32_t id = U32(msg + 1);
    const int place = msg[5], x = msg[6], y = msg[7];
    m_events.Add("pickup obj=" + std::to_string(id) + " place=" + std::to_string(place) + " x=" + std::to_string(x) +
                 " y=" + std::to_string(y));
    auto it = m_objects.find(id);
    if (p.dead || it == m_objects.end())
        return;
    const Object &o = it->second;
    const int64_t r2 = kPickUpRange * kPickUpRange;
    // The server's figure may lag behind the client's. A player therefore also counts as near when
    // it is heading for a point within 400 units of the object and is itself no more than 800
    // away, since 4 * r2 is the square of twice the range.
    const bool near = Dist2(p.m.x, p.m.y, o.x, o.y) <= r2 ||
                      (Dist2(p.m.tx, p.m.ty, o.x, o.y) <= r2 && Dist2(p.m.x, p.m.y, o.x, o.y) <= 4 * r2);
    if (!near)
        return;
    Bag &bag = m_bags[p.role];
    BagItem item;
    // What can refuse the pick-up is checked before anything changes, so a taken cell or a full
    // purse leaves the object on the ground for another try. The money is added up in 64 bits so
    // that the sum cannot wrap before it meets the limit.
    if (o.kind == 3) {
        const world::ItemDesc *d = m_desc.FindItem(o.item);
        if (!d || place != 3 || !FreeCell(bag, *d, x, y))
            return;
        item.id = m_nextItemId++;
        item.item = o.item;
        item.place = place;
        item.x = x;
        item.y = y;
    } else if (o.kind != 4) {
        return;
    } else if (int64_t(bag.money) + o.money > kMoneyLimit) {
        // As a sale is: the money stays on the ground for a purse with room.
        m_events.Add("pickup refused obj=" + std::to_string(id) + " money=" + std::to_string(o.money) +
                     " purse=" + std::to_string(bag.money));
        return;
    }
    const Bytes removed = ts::ObjRemoveMsg(id, 0);
    // Tells those who had been shown the object, the picker among them, and clears their sets so
    // that UpdateView has nothing left to forget.
    for (auto &kv : m_players)
        if (kv.second.knownObjects.erase(id))
            Queue(kv.second, removed);
    if (o.kind == 3) {
        bag.items.push_back(item);
        Queue(p, ItemMsg(item));
        m_events.Add("picked obj=" + std::to_string(id) + " item=" + o.item);
    } else {
        bag.money += o.money;
        Queue(p, MoneyMsg(bag));
        m_events.Add("picked obj=" + std::to_string(id) + " money=" + std::to_string(o.money));
    }
    // Has to come last: `o` refers into this entry and is read up to the event lines above.
    m_objects.erase(it);
}

void World::OnDialog(Player &p, const uint8_t *msg) {
    const uint32_t id = U32(msg + 1);
    m_events.Add("dialog npc=" + std::to_string(id));
    Npc *n = FindNpc(id);
    if (p.dead || !n || !n->alive)
        return;
    const int64_t r2 = kDialogRange * kDialogRange;
    // The same rule as for picking up, with a shorter range: within 128 units, or heading for a
    // point that near from at most 256 away.
    if (Dist2(p.m.x, p.m.y, n->m.x, n->m.y) > r2 &&
        !(Dist2(p.m.tx, p.m.ty, n->m.x, n->m.y) <= r2 && Dist2(p.m.x, p.m.y, n->m.x, n->m.y) <= 4 * r2))
        return;
    if (n->desc->role == world::NpcRole::Shopkeeper || n->desc->role == world::NpcRole::Grocer) {
        OpenSeller(p, *n);
    } else if (n->desc->role == world::NpcRole::Keeper) {
        m_events.Add("store-box open");
        Queue(p, Bytes{S2C_OPEN_STORE_BOX, 0, 0, 0, 0});
    } else if (n->desc->role == world::NpcRole::Envoy) {
        GuildSheet(p);
    } else if (n->desc->role == world::NpcRole::Villager) {
        ts::ScriptAction a;
        a.nKind = 2; // pages of speech
        a.nCount = 1;
        a.field = Tcvn(n->desc->speech);
        Queue(p, ts::ScriptActionMsg(a));
    }
}

void World::OnBuy(Player &p, const uint8_t *msg) {
    const int32_t shop = I32(msg + 1), index = I32(msg + 5), count = I32(msg + 9);
    // Buying works only in the shop this player has open. The count is capped at 180, the cells of
    // a whole bag (5 by 36), because more pieces could not fit even if they took one cell each.
    if (p.dead || shop == 0 || shop != p.openShop || count < 1 || count > kBagColumns * kBagRows)
        return;
    const world::ShopDesc *s = nullptr;
    for (const world::ShopDesc &d : m_desc.shops)
        if (d.id == shop)
            s = &d;
    if (!s || index < 0 || size_t(index) >= s->goods.size())
        return;
    const world::ItemDesc *d = m_desc.FindItem(s->goods[size_t(index)]);
    Bag &bag = m_bags[p.role];
    // The purse must cover the full count, or nothing is bought. The product is taken in 64 bits
    // because a high price times 180 may not fit into 32.
    if (!d || int64_t(d->price) * count > bag.money)
        return;
    int bought = 0;
    // Pieces are placed and paid for one by one. If the client asks for 5 and there is room for 3,
    // it gets 3, pays for 3, and the event line says bought=3.
    for (int i = 0; i < count; ++i, ++bought) {
        BagItem item;
        if (!FindFreeCell(bag, *d, &item.x, &item.y))
            break;
        item.id = m_nextItemId++;
        item.item = d->key;
        item.place = 3;
        bag.items.push_back(item);
        bag.money -= d->price;
        Queue(p, ItemMsg(item));
    }
    m_events.Add("buy shop=" + std::to_string(shop) + " index=" + std::to_string(index) +
                 " count=" + std::to_string(count) + " bought=" + std::to_string(bought));
    Queue(p, MoneyMsg(bag));
}

void World::OnRequestNpc(Player &p, uint32_t id) {
    // Answers in full even if the client was already shown the NPC, because a client that asks has
    // lost track of it. One that is out of the window counts as not found.
    for (const Npc &n : m_npcs) {
        if (n.id != id || !n.present || !InWindow(p.m.x, p.m.y, n.m.x, n.m.y))
            continue;
        Queue(p, NpcFull(n));
        // Recorded as shown, so that UpdateView does not send it again and later tells of its
        // removal.
        p.knownNpcs.insert(n.id);
        m_events.Add("npc-sent id=" + std::to_string(n.id) + " name=" + n.desc->name);
        return;
    }
    // NPCs and players are asked for by the same message, so an id that was no NPC is tried as a
    // player. A player's own id ends in the failure answer.
    if (Player *o = FindPlayerById(id)) {
        if (o->conn != p.conn && InWindow(p.m.x, p.m.y, o->m.x, o->m.y)) {
            Queue(p, PlayerFull(*o));
            Queue(p, PlayerLook(*o));
            p.knownPlayers.insert(o->id);
            return;
        }
    }
    Queue(p, ts::NpcIdMsg(S2C_REQUEST_NPC_FAIL, id));
}

void World::OnRequestObject(Player &p, uint32_t id) {
    // Unlike an NPC request, one for an object that is gone or out of the window gets no answer.
    auto it = m_objects.find(id);
    if (it == m_objects.end() || !InWindow(p.m.x, p.m.y, it->second.x, it->second.y))
        return;
    Queue(p, ObjectAdd(it->second));
    p.knownObjects.insert(id);
}

// Channels are numbered from 1 in the order in which their names are first asked for, and players
// who ask for the same name share its id. The third new name gets 3.
int32_t World::ChannelId(const std::string &name) {
    auto it = m_channels.find(name);
    if (it != m_channels.end())
        return it->second;
    if (m_channels.size() >= kMaxChannels)
        return 0; // no id: the client's channel stays unknown
    const int32_t id = static_cast<int32_t>(m_channels.size()) + 1;
    m_channels[name] = id;
    return id;
}

void World::OnChat(Player &p, const uint8_t *msg, size_t n) {
    // The connection checked n against the length field; each sub has its own minimum.
    if (n < 4)
        return;
    const uint8_t sub = msg[3];
    switch (sub) {
    case CHAT_EXT_QUERY_CHANNEL: {
        // Four bytes of header and a name field of 32; Field below relies on the full width being
        // there.
        if (n < 36)
            return;
        m_events.Add("chat sub=" + std::to_string(sub) + " len=" + std::to_string(n));
        const std::string name = Field(msg + 4, 32);
        Queue(p, ts::WriteChatChannelId(name, ChannelId(name), 0, 0));
        break;
    }
    case CHAT_EXT_SUBSCRIBE:
        if (n < 12)
            return;
        m_events.Add("chat sub=" + std::to_string(sub) + " len=" + std::to_string(n));
        break;
    case CHAT_EXT_CHANNEL: {
        // The text length is at byte 14 and the text starts at 16, so a length of 10 needs 26
        // bytes. The first test has to come first, or byte 14 could lie past the end.
        if (n < 16 || n < size_t(16) + msg[14])
            return;
        m_events.Add("chat sub=" + std::to_string(sub) + " len=" + std::to_string(n));
        const int32_t channel = I32(msg + 9);
        const std::string text(reinterpret_cast<const char *>(msg + 16), std::min<size_t>(msg[14], kMaxChatText));
        // The sender gets its own line back and then the same text from a fixed speaker. Other
        // players receive nothing.
        Queue(p, ts::WriteChatEcho(0, channel, "", text));
        static const std::string echo = Tcvn("Tiếng Vọng");
        Queue(p, ts::WriteChatChannel(echo, channel, text));
        break;
    }
    case CHAT_EXT_PRIVATE:
        OnPrivateLine(p, msg, n);
        break;
    default:
        break;
    }
}

void World::Say(const std::string &utf8) {
    static const std::string system = Tcvn("Hệ Thống");
    std::string text = "\x12" + utf8;
    // The byte put in front counts too, so at most 254 bytes of the given text remain.
    if (text.size() > kMaxChatText)
        text.resize(kMaxChatText);
    const int32_t channel = 1; // the first channel the client asked for
    const Bytes line = ts::WriteChatChannel(system, channel, text);
    for (auto &kv : m_players)
        if (kv.second.entered)
            Queue(kv.second, line);
}

// ---- inspection

bool World::PlayerPos(int conn, int32_t *pX, int32_t *pY) const {
    // The outputs are written on success only.
    auto it = m_players.find(conn);
    if (it == m_players.end())
        return false;
    *pX = it->second.m.x;
    *pY = it->second.m.y;
    return true;
}

uint32_t World::PlayerNpcId(int conn) const {
    auto it = m_players.find(conn);
    return it == m_players.end() ? 0 : it->second.id;
}

int World::PlayerLife(int conn) const {
    // An unknown connection gives -1, because 0 is the life of a dead player.
    auto it = m_players.find(conn);
    return it == m_players.end() ? -1 : it->second.life;
}

uint32_t World::NpcId(const std::string &key) const {
    for (const Npc &n : m_npcs)
        if (n.desc->key == key)
            return n.id;
    return 0;
}

bool World::NpcPos(const std::string &key, int32_t *pX, int32_t *pY) const {
    for (const Npc &n : m_npcs)
        if (n.desc->key == key) {
            *pX = n.m.x;
            *pY = n.m.y;
            return true;
        }
    return false;
}

int World::NpcLife(const std::string &key) const {
    // As with players, -1 stands for an unknown key and 0 for a dead NPC.
    for (const Npc &n : m_npcs)
        if (n.desc->key == key)
            return n.life;
    return -1;
}

std::vector<uint32_t> World::Objects() const {
    // Takes in the objects of the whole map, whoever can see them.
    std::vector<uint32_t> v;
    for (const auto &kv : m_objects)
        v.push_back(kv.first);
    return v;
}

uint64_t World::Sent(int conn) const {
    // Counts messages rather than frames and includes one swallowed by the test drop.
    auto it = m_players.find(conn);
    return it == m_players.end() ? 0 : it->second.sent;
}

} // namespace devserver
