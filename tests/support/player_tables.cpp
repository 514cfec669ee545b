/*
 * Writes small settings tables under a data folder, so that code which loads them finds known
 * contents. Tab tables go through TabText and ini files through IniText, and both end in WriteFile
 * under the folder and relative name joined by a slash. The row builders return fresh rows, so a
 * caller can change a cell and pass the result to WriteTable.
 */
#include "support/player_tables.h"

#include "support/files.h"
#include "support/tab_writer.h"

namespace testsupport {

const char kLevelAddFile[] = "settings/npc/player/level_add.txt";
const char kNewPlayerFile[] = "settings/npc/player/NewPlayerBaseAttribute.ini";
const char kStaminaFile[] = "settings/npc/player/stamina.ini";
const char kTitleFile[] = "settings/PlayerTitle.txt";
const char kMeridianFile[] = "settings/npc/player/Meridian.txt";
// Hex escapes keep the GBK bytes of the name the same whatever encoding the source is read in.
const char kFactionFile[] = "settings/faction/\xC3\xC5\xC5\xC9\xC9\xE8\xB6\xA8.ini";
const char kMenuStateFile[] =
    "settings/npcres/\xBD\xE7\xC3\xE6\xD7\xB4\xCC\xAC\xD3\xEB\xCD\xBC\xD0\xCE\xB6\xD4\xD5\xD5\xB1\xED.txt";

bool WriteTable(const std::string &dir, const char *pName, const TableRows &rows) {
    return WriteFile(dir + "/" + pName, TabText(rows));
}

bool WriteIni(const std::string &dir, const char *pName, const std::vector<IniSection> &sections) {
    return WriteFile(dir + "/" + pName, IniText(sections));
}

TableRows DefaultLevelAdd() {
    TableRows rows = {{"Series", "Life", "StaminaM", "StaminaF", "Mana", "LifeV", "StaminaV", "ManaE", "Unused",
                       "Fire", "Cold", "Poison", "Light", "Physics", "AttribPoints", "SkillPoints"}};
    for (int s = 0; s < 5; ++s)
        rows.push_back({std::to_string(s), "1", "1", "1", "1", "1", "1", "1", "0", "10", "10", "10", "10", "10", "5",
                        "1"});
    // Index 2 is series 1, because the header row takes index 0. The whole row is replaced, so it
    // needs all 16 cells.
    rows[2] = {"1", "20", "3", "4", "15", "10", "2", "5", "99", "60", "50", "40", "30", "20", "5", "1"};
    return rows;
}

TableRows DefaultTitles() {
    return {{"Name", "Image", "Unused", "Color", "A", "B", "X", "Y"},
            {"First", "title\\first.spr", "", "255", "", "", "3", "4"},
            {"Second", "", "", "", "", "", "", ""},
            {"Third", "", "", "65280", "", "", "-1", "-2"}};
}

bool WriteMenuStateTable(const std::string &dir) {
    return WriteTable(dir, kMenuStateFile, {{"State", "Spr"}, {"1", "spr\\menu1.spr"}});
}

bool WriteDefaultPlayerTables(const std::string &dir) {
    // Only metal has a key; the other four sections are written empty.
    const std::vector<IniSection> series = {{"metal", {{"Strength", "35"}}}, {"wood", {}}, {"water", {}},
                                            {"fire", {}}, {"earth", {}}};
    // The chain stops at the first write that fails, and the files already written stay on disk.
    return WriteTable(dir, kLevelAddFile, DefaultLevelAdd()) && WriteIni(dir, kNewPlayerFile, series) &&
           WriteIni(dir, kStaminaFile, {{"stamina", {{"NormalAdd", "1"}}}}) &&
           WriteTable(dir, kTitleFile, DefaultTitles()) &&
           WriteMenuStateTable(dir) &&
           WriteTable(dir, kMeridianFile,
                      {{"Meridian", "Point", "Name", "Value", "Attrib", "U", "V1", "V2", "V3"},
                       {"0", "0", "p", "1", "lifemax_v", "", "10", "0", "0"}});
}

} // namespace testsupport
