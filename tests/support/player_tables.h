#pragma once

// The player's settings tables on disk under a data folder: growth, new-player attributes,
// stamina, titles, meridians, factions and the menu-state sprites. Each writer takes the rows
// or sections it should hold; the Default... ones give a small complete set.

#include <string>
#include <vector>

#include "support/ini_writer.h"

namespace testsupport {

using TableRows = std::vector<std::vector<std::string>>;

extern const char kLevelAddFile[];     // "settings/npc/player/level_add.txt"
extern const char kNewPlayerFile[];    // "settings/npc/player/NewPlayerBaseAttribute.ini"
extern const char kStaminaFile[];      // "settings/npc/player/stamina.ini"
extern const char kTitleFile[];        // "settings/PlayerTitle.txt"
extern const char kMeridianFile[];     // "settings/npc/player/Meridian.txt"
extern const char kFactionFile[];      // "settings/faction/" + the GBK name + ".ini"
extern const char kMenuStateFile[];    // "settings/npcres/" + the GBK name + ".txt"

bool WriteTable(const std::string &dir, const char *pName, const TableRows &rows);
bool WriteIni(const std::string &dir, const char *pName, const std::vector<IniSection> &sections);

// level_add.txt with a header row and five series rows; series 1 (row 3) holds the values
// 20, 3, 4, 15, 10, 2, 5, 99, 60, 50, 40, 30, 20, 5, 1 in columns 2..16.
TableRows DefaultLevelAdd();
// A title table: header and three titles, the second with an empty colour cell.
TableRows DefaultTitles();
// The menu-state table with one sprite.
bool WriteMenuStateTable(const std::string &dir);
// Every table the player set reads, plus a meridian table of one point and a menu-state table.
bool WriteDefaultPlayerTables(const std::string &dir);

} // namespace testsupport
