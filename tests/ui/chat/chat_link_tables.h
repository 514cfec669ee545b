#pragma once

// The fixed item-table set of the chat-link fuzz target and its seeds: a few weapons, potions and
// other items, so that item texts both hit the tables and miss them.

#include <string>
#include <vector>

#include "support/item_maker.h"
#include "support/item_table_writer.h"

namespace chattest {

inline bool WriteChatLinkTables(const std::string &root) {
    testsupport::ItemTableWriter w(root);
    w.Records("MeleeWeapon.txt", 4).Records("Armor.txt", 2).Records("potion.txt", 2).Records("General.txt", 2);
    return w.Write();
}

// Three items of those tables: a weapon with magic attributes, an enhanced armour, a potion.
inline std::vector<testsupport::ItemSpec> ChatLinkItems() {
    testsupport::ItemSpec weapon = testsupport::Equipment(0);
    weapon.magic = {{0, 85, 12}, {2, 43, 9}, {6, 126, -3}};
    weapon.nDur = 33;
    testsupport::ItemSpec armour = testsupport::Equipment(2, 3);
    armour.nEnhance = 7;
    armour.nDur = 5;
    return {weapon, armour, testsupport::Potion(3, 10)};
}

} // namespace chattest
