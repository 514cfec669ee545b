#pragma once

// The game world as the devserver runs it: players, NPCs, monsters, ground objects, bags and
// timers, stepped 18 frames a second. Not thread-safe: one thread owns it (the game server's
// world thread, or a test or fuzz target driving it directly). Everything it says to a
// connection is queued as whole messages and taken out as frame payloads.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/devserver/world_town.h"
#include "tools/mkworld/world_desc.h"

namespace devserver {

class EventLog;

using Bytes = std::vector<uint8_t>;

class World {
public:
    static constexpr int kFramesPerSecond = 18;
    static constexpr int32_t kRegionWidth = 512, kRegionHeight = 1024;
    static constexpr uint32_t kFirstObjectId = 1000; // the client's object set finds nothing below
    static constexpr int kMaxPayload = 65533;
    static constexpr size_t kMaxChannels = 256; // channel names given an id, the rest get 0
    static constexpr int64_t kMoneyLimit = 1000000000; // what a purse or a store box holds at most
    // The item settings' repair scales ("BaseEquipRepair", "SpecialEquipRepair") at their defaults.
    static constexpr int64_t kOrdinaryRepairScale = 1, kSpecialRepairScale = 3;

    // dropOneId: skip one message of that id after an entry (tests), counted as sent.
    World(const world::WorldDesc &w, EventLog &events, int dropOneId = -1);

    // A logged-in connection's player enters the world; its entry is queued.
    void Join(int conn, const std::string &account, const world::RoleDesc &role);
    void Leave(int conn);
    // One client message that passed the connection's checks (id and size).
    void Receive(int conn, const uint8_t *msg, size_t n);
    // One world frame.
    void Step();
    // A channel line from the system to every player.
    void Say(const std::string &utf8);
    // The server switch for one connection, last in its frame; nothing goes to it afterwards.
    void QueueSwitch(int conn, const Bytes &msg);

    // Frame payloads for the connection since the last call: whole messages, at most
    // kMaxPayload bytes each.
    std::vector<Bytes> TakeFrames(int conn);
    std::vector<int> Connections() const;
    bool Has(int conn) const { return m_players.count(conn) != 0; }

    // Inspection (tests).
    int32_t Frame() const { return m_frame; }
    bool PlayerPos(int conn, int32_t *pX, int32_t *pY) const;
    uint32_t PlayerNpcId(int conn) const;
    int PlayerLife(int conn) const;
    uint32_t NpcId(const std::string &key) const;
    bool NpcPos(const std::string &key, int32_t *pX, int32_t *pY) const;
    int NpcLife(const std::string &key) const;
    // Ground objects on the map, in id order.
    std::vector<uint32_t> Objects() const;
    // Messages queued for the connection so far (the skipped one included).
    uint64_t Sent(int conn) const;

private:
    struct Mover {
        int32_t x = 0, y = 0;
        int32_t tx = 0, ty = 0;
        int speed = 0; // map units a frame; 0 standing
    };
    struct Npc {
        const world::NpcDesc *desc = nullptr;
        uint32_t id = 0;
        Mover m;
        int life = 0;
        bool alive = true;
        bool present = true; // alive, or a corpse still shown
        int32_t deadFrame = 0;
        int routeAt = 0;
        int32_t nextMoveFrame = 0;
        int target = 0; // conn chased, 0 none
        int32_t nextBiteFrame = 0;
        uint32_t rng = 1;
    };
    struct Object {
        uint32_t id = 0;
        const world::GroundDesc *ground = nullptr; // placed from the description; null for a drop
        int kind = 3;
        int32_t dataId = 0;
        int32_t x = 0, y = 0;
        std::string item; // kind 3
        int32_t money = 0;
        std::string name;
    };
    struct BagItem {
        uint32_t id = 0;
        std::string item;
        int place = 3, x = 0, y = 0;
        int32_t wear = 0; // durability lost; repaired at a shop
    };
    struct Bag {
        std::vector<BagItem> items;
        int32_t money = 0;
        int32_t boxMoney = 0; // in the store box
    };
    struct TradeOffer {
        uint32_t id = 0;
        int x = 0, y = 0; // in the trade grid
    };
    struct StallPrice {
        uint32_t id = 0;   // the bag item
        int32_t price = 0; // in money, above 0
        int slot = 0;      // its cell in the viewed stall: page slot % 5, cell slot / 5
    };
    struct Player {
        int conn = 0;
        std::string account, role;
        world::RoleDesc desc;
        uint32_t id = 0;
        Mover m;
        int life = 0, mana = 0, stamina = 0;
        bool dead = false;
        int32_t deadFrame = 0;
        bool entered = false;   // in the world: its entry is being or has been queued
        bool entryDone = false; // the entry's 67 has been queued
        int64_t exp = 0;
        bool switched = false; // the switch went: nothing more
        bool fight = false;    // the fight flag last sent
        int openShop = 0;
        TownState town;
        std::map<int, int32_t> skillReady; // skill -> first frame it may hit again
        std::set<uint32_t> knownNpcs, knownObjects, knownPlayers;
        // Team (world_social.cpp): the captain's id, 0 outside a team; the captain keeps the
        // member ids. One invitation at a time is open to a player: a new one replaces it.
        uint32_t captain = 0;
        std::vector<uint32_t> members;
        uint32_t inviteFrom = 0;
        // Trade (world_trade.cpp): the one player asked, the partner (0 outside a trade), the
        // offered bag items with their cells in the trade grid, the money offered, the lock and
        // the decision. Offered items stay in the bag until the exchange moves them.
        uint32_t tradeAsked = 0, tradeWith = 0;
        std::vector<TradeOffer> offer;
        int32_t offerMoney = 0;
        bool tradeLocked = false, tradeDecided = false;
        // Stall (world_stall.cpp): priced bag items (at most kMaxStallItems), priced only while
        // the stall is closed; the open flag and the advertisement (TCVN3). Items stay in the bag
        // until sold.
        std::vector<StallPrice> stallPrices;
        bool stallOpen = false;
        std::string stallAdv;
        // Guild (world_guild.cpp): the guild's number, 0 outside one; the master this player
        // asked to be taken in by, one open request at a time, answered once.
        uint32_t guild = 0, guildAsked = 0;
        // Friends (world_friend.cpp): the roles whose friend request to this player is open.
        std::set<std::string> friendAskers;
        std::vector<Bytes> out;
        std::vector<Bytes> frames;
        uint64_t sent = 0;
    };

    static int32_t MsOf(int ms) { return ms * kFramesPerSecond / 1000; }
    static bool InWindow(int32_t ax, int32_t ay, int32_t bx, int32_t by);
    static int64_t Dist2(int32_t ax, int32_t ay, int32_t bx, int32_t by);

    void Queue(Player &p, Bytes msg);
    void Flush(Player &p);
    void QueueEntry(Player &p);
    void UpdateView(Player &p);
    void RefreshNpcs();
    void StepMover(Mover &m, bool checkCells, bool *pBlocked);
    // The farthest point of the straight way from (x, y) towards (tx, ty) whose map units are all
    // open, into *rx, *ry; (x, y) when not even the first is.
    void OpenReach(int32_t x, int32_t y, int32_t tx, int32_t ty, int32_t *rx, int32_t *ry) const;
    void StepNpc(Npc &n);
    void StepPlayer(Player &p);
    void ToNpcViewers(const Npc &n, const Bytes &msg);
    void NpcWalk(Npc &n, int32_t x, int32_t y, bool run);
    void KillNpc(Npc &n, Player &killer);
    void HurtPlayer(Player &p, Npc &biter, int damage);
    void Revive(Player &p);
    void SendFightFlag(Player &p, bool force);
    bool InTown(int32_t x, int32_t y) const;
    uint32_t NewObject(Object o);
    bool FreeCell(const Bag &bag, const world::ItemDesc &item, int x, int y) const;
    bool FindFreeCell(const Bag &bag, const world::ItemDesc &item, int *pX, int *pY) const;
    // The id of a named channel, new names numbered from 1; past kMaxChannels names, 0.
    int32_t ChannelId(const std::string &name);

    Bytes NpcFull(const Npc &n) const;
    Bytes NpcMin(const Npc &n) const;
    static uint8_t PlayerCamp(const Player &p);
    Bytes PlayerFull(const Player &p) const;
    Bytes PlayerMin(const Player &p) const;
    Bytes PlayerLook(const Player &p) const;
    Bytes ObjectAdd(const Object &o) const;
    Bytes ItemMsg(const BagItem &it, int32_t serverValue = 0, uint32_t mode = 1) const;
    Bytes MoneyMsg(const Bag &bag) const;
    Bytes LifeMsg(const Player &p) const;

    void OnWalk(Player &p, const uint8_t *msg, bool run);
    void OnSkill(Player &p, const uint8_t *msg);
    void OnPickUp(Player &p, const uint8_t *msg);
    void OnDialog(Player &p, const uint8_t *msg);
    void OnBuy(Player &p, const uint8_t *msg);
    void OnSell(Player &p, const uint8_t *msg);
    void OnChat(Player &p, const uint8_t *msg, size_t n);
    // Town services (world_town.cpp).
    void OnUseItem(Player &p, const uint8_t *msg);
    void OnSelectUi(Player &p, const uint8_t *msg);
    void OnNotify(Player &p, const uint8_t *msg);
    void OnAutoMoney(Player &p, const uint8_t *msg);
    void OnRepair(Player &p, const uint8_t *msg);
    void OpenSeller(Player &p, const Npc &n);
    void Teleport(Player &p, int32_t x, int32_t y, const char *pWhere);
    const Npc *FindNpcOfRole(world::NpcRole role) const;
    bool NearKeeper(const Player &p) const;
    void OnRequestNpc(Player &p, uint32_t id);
    void OnRequestObject(Player &p, uint32_t id);
    Npc *FindNpc(uint32_t id);
    Player *FindPlayerById(uint32_t id);
    // Between players (world_social.cpp).
    Player *FindPlayerByRole(const std::string &utf8);
    void OnPrivateLine(Player &p, const uint8_t *msg, size_t n);
    void OnTeam(Player &p, const uint8_t *msg, size_t n);
    void TeamInvite(Player &captain, uint32_t targetId);
    void TeamReply(Player &p, uint32_t captainId, bool accept);
    void LeaveTeam(Player &p);
    Bytes SelfTeamInfo(const Player &captain) const;
    // Trade (world_trade.cpp).
    void OnTrade(Player &p, const uint8_t *msg, size_t n);
    void OnTradeItem(Player &p, const uint8_t *msg);
    void TradeAsk(Player &p, uint32_t targetId, int32_t mode);
    void TradeReply(Player &p, uint32_t askerId, bool accept);
    void TradeMoney(Player &p, int32_t money);
    void TradeDecision(Player &p, uint8_t kind);
    void SendTradeState(Player &a, Player &b);
    // Ends p's trade without an exchange: offers go back on both sides, both told.
    void CloseTrade(Player &p, const char *why);
    // The exchange, all or nothing: false (and nothing moved) when an offer no longer holds.
    bool ExchangeTrade(Player &a, Player &b);
    static void ClearTrade(Player &p);
    bool TradeCellFree(const Player &p, const world::ItemDesc &item, int x, int y) const;
    std::string BagRecord(const Player &p);
    // Stall (world_stall.cpp).
    static constexpr size_t kMaxStallItems = 12;
    void OnStall(Player &p, const uint8_t *msg, size_t n);
    void StallText(Player &p, uint8_t kind, const uint8_t *text);
    void StallPriceItem(Player &p, uint32_t id, int32_t price);
    void ViewStall(Player &p, uint32_t ownerId);
    void BuyFromStall(Player &p, const uint8_t *msg);
    void CloseStall(Player &p, const char *why);
    // Drops the prices of items no longer in the bag.
    void PruneStall(Player &p);
    // Guild (world_guild.cpp).
    // The client takes a member's record with its own name for news of itself and asks again, so
    // records carry no join time or contribution that could differ from what it holds.
    struct GuildMember {
        uint32_t id = 0;
    };
    struct Guild {
        std::string name; // TCVN3, checked and bounded at creation
        GuildMember master;
        std::vector<GuildMember> members; // the master not among them
    };
    void OnGuild(Player &p, const uint8_t *msg, size_t n);
    // The envoy's dialog: the founding sheet, to a player outside a guild.
    void GuildSheet(Player &p);
    void GuildCreate(Player &p, const std::string &nameTcvn);
    void GuildAsk(Player &p, uint32_t masterId);
    void GuildAnswer(Player &master, uint32_t applicantId, bool accept);
    // Takes p off its guild (a master's leaving ends it); everybody left is told.
    void LeaveGuild(Player &p);
    void GuildTell(const Guild &g, const Bytes &msg, const Player *pExcept = nullptr);
    void GuildShow(Player &p);
    Bytes GuildOwnInfo(const Player &p, const Guild &g) const;
    Bytes GuildPage(const Guild &g, int kind) const;
    // Friends (world_friend.cpp).
    void OnFriend(Player &p, const uint8_t *msg, size_t n);
    // Tells p's friends in the world that p came or went, and p which of them are here.
    void FriendsOnline(Player &p, bool online);

    const world::WorldDesc &m_desc;
    EventLog &m_events;
    int m_dropOneId;
    bool m_dropped = false;
    int32_t m_frame = 1;
    uint32_t m_nextPlayerId = 20000;
    uint32_t m_nextObjectId = kFirstObjectId;
    uint32_t m_nextItemId = 1;
    uint32_t m_rng;
    std::vector<Npc> m_npcs;
    std::map<uint32_t, Object> m_objects;
    std::map<int, Player> m_players;
    std::map<std::string, Bag> m_bags; // by role name, kept across reconnects
    std::map<std::string, int32_t> m_channels;
    std::map<uint32_t, Guild> m_guilds; // by number; each ends with its master's leaving
    uint32_t m_nextGuild = 1;
    std::map<std::string, std::set<std::string>> m_friends; // by role, kept across reconnects
    std::string m_mapNameTcvn;
};

} // namespace devserver
