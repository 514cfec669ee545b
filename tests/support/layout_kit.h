#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Layout files as a table of file -> section -> key -> value. Section names are the short
// form the scenes pass; the writer adds the "VelmarossaMobile." prefix.
struct LayoutSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
};
struct LayoutFile {
    std::string name; // as the scenes name it: a bare name lives under "ui/config/"
    std::vector<LayoutSection> sections;
};
using LayoutTable = std::vector<LayoutFile>;

// The path of a layout file below the writable folder, resolved as the layout reader does.
std::string LayoutFilePath(const std::string &name);
// Writes every file of the table under root (the writable folder) as ini text; a file named
// twice gets the sections of both. False when a file cannot be written.
bool WriteLayoutFiles(const std::string &root, const LayoutTable &table);
// Adds the sections of extra to table, file by file.
void MergeLayouts(LayoutTable &table, const LayoutTable &extra);

// The complete layout of every scene and panel built so far, with values that place each node
// visibly inside a 1280 x 720 design. Each scene adds its own files here.
const LayoutTable &GameLayouts();

} // namespace testsupport
