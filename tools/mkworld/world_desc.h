#pragma once

// The sample world as the servers see it: what mkworld reads from its description folder
// (tools/mkworld/world/) and writes, with every id resolved, into <out>/server/, where the
// devserver reads it back. One reader serves both. Texts are UTF-8 here; whoever puts a text
// on the wire converts it (names are TCVN3 there).

#include <cstdint>
#include <string>
#include <vector>

namespace world {

// An item kind: the fields an S2C_SYNC_ITEM (109) of it carries, as the client's item tables
// (written by mkworld) resolve them.
struct ItemDesc {
    std::string key;  // "potion", "weapon", ...
    std::string name; // UTF-8
    uint8_t itemClass = 0;
    uint8_t genre = 0;
    uint32_t detail = 0;
    uint32_t particular = 0;
    uint8_t level = 1;
    uint8_t series = 0;
    int32_t price = 0;
    int width = 1, height = 1; // bag cells
    int32_t durability = 0;
    int32_t stack = 1;
};

// Keeper: the storage keeper, whose dialog opens the player's store box; Grocer: a shopkeeper of
// sundries (portal scrolls), whom the travel charm's menu names apart.
enum class NpcRole { Shopkeeper, Villager, Monster, Keeper, Grocer, Envoy };

struct Point {
    int32_t x = 0, y = 0;
};

struct NpcDesc {
    std::string key;  // unique in the world: "shopkeeper", "villager", "wolf1", ...
    std::string name; // UTF-8
    NpcRole role = NpcRole::Villager;
    int kind = 3; // 0 fighter, 3 dialog NPC
    int camp = 0;
    int level = 1;
    int life = 100;
    int16_t templ = 0; // row of "\settings\NpcS.txt"
    int series = 0;
    Point home;              // map units
    std::vector<Point> route; // villager: a loop of points
    int shop = 0;             // shopkeeper: the shop id of its 124
    std::string speech;       // villager: its 113 line, UTF-8
    // Monster rules.
    int wanderRange = 0, chaseRange = 0;
    int biteMin = 0, biteMax = 0, bitePeriodMs = 0;
    int biteSkill = 0;
    int respawnMs = 0;
    int corpseMs = 0;
    int exp = 0; // experience the killer gets
};

struct GroundDesc {
    std::string key;
    std::string name; // UTF-8
    int kind = 3;     // object kind: 3 item, 4 money
    int32_t dataId = 0; // object data row the client's 79 names
    Point at;
    std::string item; // kind 3: an ItemDesc key
    int32_t money = 0; // kind 4
};

// A place of the travel charm's list of training places. The world has one map, so every
// place is a point of it; the list of a level band names them in turn.
struct TrainingDesc {
    std::string key;
    std::string name; // UTF-8
    Point at;
};

struct SkillDesc {
    int id = 0;
    int range = 0;       // map units, as the level script gives it at level 1
    int damage = 0;      // life a hit takes
    int cooldownMs = 0;
    bool missile = false;
};

// A shop slot that sells nothing: the client finds goods by column, so a kind may need to stand
// at a given one.
constexpr const char *kEmptySlot = "-";

struct ShopDesc {
    int id = 0;
    std::vector<std::string> goods; // ItemDesc keys or kEmptySlot, in shop order
};

struct DropDesc {
    std::vector<std::string> items; // one of these or money, chosen by the world's seed
    int32_t moneyMin = 0, moneyMax = 0;
    int32_t moneyDataId = 0; // object data row of dropped money
};

struct RoleItem {
    std::string item; // ItemDesc key
    int place = 3;    // bag
    int x = 0, y = 0;
    int wear = 0; // durability lost, below the item's
};

struct RoleDesc {
    std::string name; // UTF-8
    int sex = 0;      // 0 male, 1 female
    int level = 1;
    int faction = 255; // 255 none
    int series = 0;
    int32_t time = 0;
    int32_t money = 0;
    int life = 100, mana = 50, stamina = 100;
    std::vector<int> skills; // ids, level 1
    int leftSkill = 1;       // task 260
    std::vector<RoleItem> items;
};

struct AccountDesc {
    std::string name;
    std::string digest; // the digest text the client sends (ZEF_StringToMD5String of the password)
    uint32_t result = 1; // login answer: 1 ok, 3 wrong password (never stored), 5 expired, 11 locked
    std::vector<RoleDesc> roles;
};

// A new role's defaults (series, sex and name come from the create request).
struct NewRoleDesc {
    int level = 1;
    int32_t money = 0;
    int life = 100, mana = 50, stamina = 100;
    std::vector<int> skills;
    int leftSkill = 1;
    std::vector<RoleItem> items;
    std::vector<int> nativePlaces; // accepted native places
};

struct WorldDesc {
    int mapId = 1;
    std::string mapFolder; // "test"
    std::string mapName;   // UTF-8
    int regionX0 = 0, regionY0 = 0; // the first region column and row
    int regionsX = 0, regionsY = 0;
    Point entry;
    std::vector<Point> townRegions; // (column, row) of regions where the fight flag is clear
    // The obstacle picture, one string a cell row, 16 cells a region across, 32 down; '.' is
    // open, any other character an obstacle.
    std::vector<std::string> cells;
    std::vector<ItemDesc> items;
    std::vector<NpcDesc> npcs;
    std::vector<GroundDesc> ground;
    std::vector<TrainingDesc> training;
    std::vector<SkillDesc> skills;
    std::vector<ShopDesc> shops;
    DropDesc drops;
    std::vector<AccountDesc> accounts;
    NewRoleDesc newRole;
    int32_t playerTemplMale = -1, playerTemplFemale = -2;
    uint32_t seed = 1;

    const ItemDesc *FindItem(const std::string &key) const;
    const SkillDesc *FindSkill(int id) const;
    // True when the map cell under (x, y) is inside the map and open.
    bool IsOpen(int32_t x, int32_t y) const;
};

// <dir>/server/: the resolved description. False with "file:line: reason" in *pError.
bool WriteServerDesc(const WorldDesc &w, const std::string &dir, std::string *pError);
bool ReadServerDesc(const std::string &dir, WorldDesc *pOut, std::string *pError);

} // namespace world
