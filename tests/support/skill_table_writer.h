#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/pak_writer.h"

// The skill table "\settings\Skills.txt" from rows of (column name, cell text).
//
//   testsupport::SkillRows rows = {{{"SkillId", "10"}, {"SkillStyle", "0"}},
//                                  {{"SkillId", "11"}, {"TimePerCast", "30"}}};
//   testsupport::WriteSkillTable(dir.path(), rows);        // <root>/settings/Skills.txt
//   testsupport::WriteLevelScript(dir.path(), "\\script\\skill\\t.lua", text);
//
// The header is the union of the column names in the order they first appear, row by row;
// every cell a row does not name is empty. A column that begins another's name must come first
// ("TimePerCast" before "TimePerCastOnHorse"), as the table reader matches header prefixes.
namespace testsupport {

using SkillRow = std::vector<std::pair<std::string, std::string>>;
using SkillRows = std::vector<SkillRow>;

std::string SkillTableText(const SkillRows &rows);
bool WriteSkillTable(const std::string &root, const SkillRows &rows);
// A level script (or any text) by its game path ("\script\a.lua" lands at <root>/script/a.lua).
bool WriteLevelScript(const std::string &root, const std::string &gamePath, const std::string &text);
// The same files as pak entries.
void AddSkillTable(PakWriter &pak, const SkillRows &rows);
void AddLevelScript(PakWriter &pak, const std::string &gamePath, const std::string &text);

} // namespace testsupport
