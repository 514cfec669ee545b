#pragma once

// Writers of the map data the client reads: the map list, the map files (".wor") and the
// region files. Every file is named by its logical path ("\maps\test\v_007\005_Region_C.dat")
// and written under a root folder (the test's writable folder) with "/" for "\" and the case
// kept, which is where the file layer looks for it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// root + "/" + the logical path with "\" turned into "/" and leading separators dropped.
std::string LogicalToDisk(const std::string &root, const std::string &logical);
bool WriteLogical(const std::string &root, const std::string &logical, const std::vector<unsigned char> &bytes);
bool WriteLogical(const std::string &root, const std::string &logical, const std::string &text);

// One map of "\settings\MapList.ini", section "List": key "%d" (the folder under "maps")
// and key "%d_name". An empty string leaves the key out.
struct MapListEntry {
    int id = 0;
    std::string folder;
    std::string name;
};
std::string MapListText(const std::vector<MapListEntry> &maps);
bool WriteMapList(const std::string &root, const std::vector<MapListEntry> &maps);

// The map file "\maps\%s.wor", section "MAIN": "IsInDoor", "rect" (left, top, right, bottom
// in regions) and "MapLTRegionIndex"; extra keys of MAIN and extra sections follow as given.
struct MapFileInfo {
    int isInDoor = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    int ltRegionIndex = 0;
    std::vector<std::pair<std::string, std::string>> extraMainKeys;
    std::string extraText; // appended verbatim (further sections)
};
std::string MapFileText(const MapFileInfo &info);
// mapName is the name after "maps\" without ".wor", e.g. "test".
bool WriteMapFile(const std::string &root, const std::string &mapName, const MapFileInfo &info);

// Logical paths of a region's files: "\%s\v_%03d\%03d_Region_C.dat" and
// "\%s\v_%03d\%03d_Obj_C.dat" with the map folder ("maps\test"), ry and rx.
std::string RegionFilePath(const std::string &mapFolder, int rx, int ry);
std::string RegionObjFilePath(const std::string &mapFolder, int rx, int ry);

// The combined region file: a u32 section count N, a table of (offset, size) u32 pairs, then
// the section bytes; a section's bytes start at 4 + 8 * N + its offset. By default the
// sections given are laid out in number order right after a table of N entries, N being the
// highest section number + 1 and at least 6, and missing sections get (0, 0) entries. Every
// default can be overridden to build broken files.
class RegionFileBuilder {
public:
    // The bytes of section k (0-based).
    RegionFileBuilder &Section(int k, std::vector<unsigned char> bytes);
    // The count written, whatever the table holds (e.g. 0xFFFFFFFF).
    RegionFileBuilder &Count(uint32_t n);
    // The number of table entries written (default: N, or the laid-out entries when N is
    // larger than 4096); data starts after them.
    RegionFileBuilder &TableEntries(uint32_t n);
    // Overrides the table entry of section k (any offset or size, also past the file's end).
    RegionFileBuilder &Entry(int k, uint32_t offset, uint32_t size);
    // Cuts the finished file to n bytes (or pads it with zeros up to n).
    RegionFileBuilder &Length(size_t n);
    std::vector<unsigned char> Bytes() const;

private:
    std::map<int, std::vector<unsigned char>> m_Sections;
    std::map<int, std::pair<uint32_t, uint32_t>> m_Entries;
    bool m_bCount = false, m_bTable = false, m_bLength = false;
    uint32_t m_nCount = 0, m_nTable = 0;
    size_t m_nLength = 0;
};

// One record of a region's object section and of "Obj_C.dat": template id u32, state i16,
// 2 unused bytes, x i32, y i32, 4 unused bytes, direction u8, 1 unused byte, name length u16
// and the name bytes.
struct RegionObjRecord {
    uint32_t templateId = 0;
    int16_t state = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint8_t direction = 0;
    std::string name;
};
// A 12-byte header (the count u32, by default the number of records, and 8 unread bytes),
// then the records.
std::vector<unsigned char> RegionObjSection(const std::vector<RegionObjRecord> &records, int64_t countOverride = -1);
bool WriteRegionFile(const std::string &root, const std::string &mapFolder, int rx, int ry,
                     const std::vector<unsigned char> &bytes);
bool WriteRegionObjFile(const std::string &root, const std::string &mapFolder, int rx, int ry,
                        const std::vector<RegionObjRecord> &records);

} // namespace testsupport
