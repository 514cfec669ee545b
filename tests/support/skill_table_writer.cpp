/*
 * Turns skill rows into tab text and stores that, or a level script, on disk or as a pak entry.
 * Both routes take the table from SkillTableText, so its text is the same; the disk route converts
 * the game path, while the pak route passes it on as given.
 */
#include "support/skill_table_writer.h"

#include "support/files.h"
#include "support/tab_writer.h"

namespace testsupport {

namespace {

std::string DiskPath(const std::string &root, const std::string &gamePath) {
    std::string rel = gamePath;
    for (char &c : rel)
        if (c == '\\')
            c = '/';
    // DiskPath adds its own slash after the root, so leading ones are dropped.
    while (!rel.empty() && rel[0] == '/')
        rel.erase(0, 1);
    return root + "/" + rel;
}

std::vector<uint8_t> Bytes(const std::string &text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace

std::string SkillTableText(const SkillRows &rows) {
    std::vector<std::string> header;
    for (auto &row : rows)
        for (auto &cell : row) {
            // Searching the header before adding keeps first-seen order: rows naming A, B and then
            // A, C give A, B, C.
            bool known = false;
            for (auto &h : header)
                known = known || h == cell.first;
            if (!known)
                header.push_back(cell.first);
        }
    std::vector<std::vector<std::string>> table;
    table.push_back(header);
    for (auto &row : rows) {
        // Starts as wide as the header with empty cells; if a row names a column twice, the later
        // text wins.
        std::vector<std::string> line(header.size());
        for (auto &cell : row)
            for (size_t i = 0; i < header.size(); ++i)
                if (header[i] == cell.first)
                    line[i] = cell.second;
        table.push_back(line);
    }
    return TabText(table);
}

bool WriteSkillTable(const std::string &root, const SkillRows &rows) {
    return WriteFile(DiskPath(root, "\\settings\\Skills.txt"), SkillTableText(rows));
}

bool WriteLevelScript(const std::string &root, const std::string &gamePath, const std::string &text) {
    return WriteFile(DiskPath(root, gamePath), text);
}

void AddSkillTable(PakWriter &pak, const SkillRows &rows) {
    pak.AddPath("\\settings\\Skills.txt", Bytes(SkillTableText(rows)));
}

void AddLevelScript(PakWriter &pak, const std::string &gamePath, const std::string &text) {
    pak.AddPath(gamePath, Bytes(text));
}

} // namespace testsupport
