/*
 * Turns map descriptions into the text and bytes of map files and stores them under a root folder.
 * Building content and writing it are separate steps: each writer makes its logical path and
 * content, then passes both to WriteLogical, which maps the path to disk. The region file builder
 * only collects settings, in whatever order they are called, and Bytes lays them out without
 * changing the builder.
 */
#include "support/map_writer.h"

#include <cstdio>

#include "support/files.h"
#include "support/ini_writer.h"

namespace testsupport {

namespace {

// Low byte first, whatever the host's byte order: 0x00000102 becomes 02 01 00 00.
void PutU32(std::vector<unsigned char> &out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void PutU16(std::vector<unsigned char> &out, uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

// ry names the directory and rx the file, the reverse of the parameter order: rx = 5, ry = 7 gives
// "v_007\005_" before the suffix.
std::string RegionPath(const std::string &mapFolder, int rx, int ry, const char *suffix) {
    char tail[64];
    std::snprintf(tail, sizeof(tail), "\\v_%03d\\%03d_%s", ry, rx, suffix);
    return "\\" + mapFolder + tail;
}

} // namespace

std::string LogicalToDisk(const std::string &root, const std::string &logical) {
    std::string rel = logical;
    for (char &c : rel)
        if (c == '\\')
            c = '/';
    // Runs after the conversion, so leading separators of both kinds are skipped. Without the npos
    // check, substr would throw for a path that is empty or all separators; such a path gives root
    // + "/".
    size_t start = rel.find_first_not_of('/');
    return root + "/" + (start == std::string::npos ? std::string() : rel.substr(start));
}

bool WriteLogical(const std::string &root, const std::string &logical, const std::vector<unsigned char> &bytes) {
    return WriteFile(LogicalToDisk(root, logical), bytes);
}

bool WriteLogical(const std::string &root, const std::string &logical, const std::string &text) {
    return WriteFile(LogicalToDisk(root, logical), text);
}

std::string MapListText(const std::vector<MapListEntry> &maps) {
    IniSection list{"List", {}};
    for (const MapListEntry &m : maps) {
        if (!m.folder.empty())
            list.keys.emplace_back(std::to_string(m.id), m.folder);
        if (!m.name.empty())
            list.keys.emplace_back(std::to_string(m.id) + "_name", m.name);
    }
    return IniText({list});
}

bool WriteMapList(const std::string &root, const std::vector<MapListEntry> &maps) {
    return WriteLogical(root, "\\settings\\MapList.ini", MapListText(maps));
}

std::string MapFileText(const MapFileInfo &info) {
    IniSection main{"MAIN", {}};
    main.keys.emplace_back("IsInDoor", std::to_string(info.isInDoor));
    main.keys.emplace_back("rect", std::to_string(info.left) + "," + std::to_string(info.top) + "," +
                                       std::to_string(info.right) + "," + std::to_string(info.bottom));
    main.keys.emplace_back("MapLTRegionIndex", std::to_string(info.ltRegionIndex));
    // Added behind the three standard keys without replacing them, so an extra "rect" would be a
    // second one.
    for (const auto &kv : info.extraMainKeys)
        main.keys.push_back(kv);
    return IniText({main}) + info.extraText;
}

bool WriteMapFile(const std::string &root, const std::string &mapName, const MapFileInfo &info) {
    return WriteLogical(root, "\\maps\\" + mapName + ".wor", MapFileText(info));
}

std::string RegionFilePath(const std::string &mapFolder, int rx, int ry) {
    return RegionPath(mapFolder, rx, ry, "Region_C.dat");
}

std::string RegionObjFilePath(const std::string &mapFolder, int rx, int ry) {
    return RegionPath(mapFolder, rx, ry, "Obj_C.dat");
}

RegionFileBuilder &RegionFileBuilder::Section(int k, std::vector<unsigned char> bytes) {
    m_Sections[k] = std::move(bytes);
    return *this;
}

// The flag records that a count was set, because 0 is itself a valid override. TableEntries and
// Length work the same way.
RegionFileBuilder &RegionFileBuilder::Count(uint32_t n) {
    m_bCount = true;
    m_nCount = n;
    return *this;
}

RegionFileBuilder &RegionFileBuilder::TableEntries(uint32_t n) {
    m_bTable = true;
    m_nTable = n;
    return *this;
}

RegionFileBuilder &RegionFileBuilder::Entry(int k, uint32_t offset, uint32_t size) {
    m_Entries[k] = {offset, size};
    return *this;
}

RegionFileBuilder &RegionFileBuilder::Length(size_t n) {
    m_bLength = true;
    m_nLength = n;
    return *this;
}

std::vector<unsigned char> RegionFileBuilder::Bytes() const {
    // Section or Entry with number 8 raises this to 9; with numbers up to 5 it stays 6.
    uint32_t nLaidOut = 6;
    for (const auto &s : m_Sections)
        if (static_cast<uint32_t>(s.first) + 1 > nLaidOut)
            nLaidOut = static_cast<uint32_t>(s.first) + 1;
    for (const auto &e : m_Entries)
        if (static_cast<uint32_t>(e.first) + 1 > nLaidOut)
            nLaidOut = static_cast<uint32_t>(e.first) + 1;
    const uint32_t nCount = m_bCount ? m_nCount : nLaidOut;
    // A huge count such as 0xFFFFFFFF is written as it is, but the table falls back to the
    // laid-out size instead of allocating billions of entries.
    const uint32_t nTable = m_bTable ? m_nTable : (nCount <= 4096 ? nCount : nLaidOut);

    std::vector<std::pair<uint32_t, uint32_t>> table(nTable, {0, 0});
    std::vector<unsigned char> data;
    for (const auto &s : m_Sections) {
        // Offsets count from the start of the data: sections 0 and 1 of 10 and 4 bytes get (0, 10)
        // and (10, 4). A section beyond the table gets no entry, yet its bytes are still appended.
        if (static_cast<uint32_t>(s.first) < nTable)
            table[s.first] = {static_cast<uint32_t>(data.size()), static_cast<uint32_t>(s.second.size())};
        data.insert(data.end(), s.second.begin(), s.second.end());
    }
    // Applied after the computed entries, so an override wins regardless of call order. The data
    // itself does not move.
    for (const auto &e : m_Entries)
        if (static_cast<uint32_t>(e.first) < nTable)
            table[e.first] = e.second;

    std::vector<unsigned char> out;
    PutU32(out, nCount);
    for (const auto &t : table) {
        PutU32(out, t.first);
        PutU32(out, t.second);
    }
    out.insert(out.end(), data.begin(), data.end());
    // Last step, so a cut can reach into the table or even the count.
    if (m_bLength)
        out.resize(m_nLength, 0);
    return out;
}

// A negative override means the real number of records. The 64-bit type leaves room for every u32
// value, 0xFFFFFFFF included.
std::vector<unsigned char> RegionObjSection(const std::vector<RegionObjRecord> &records, int64_t countOverride) {
    std::vector<unsigned char> out;
    PutU32(out, countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(records.size()));
    // Extends the 4 count bytes to the 12-byte header with zeros.
    out.resize(12, 0);
    for (const RegionObjRecord &r : records) {
        // Each record takes 24 bytes plus its name, with no padding after it: a name of 3 bytes
        // makes 27.
        PutU32(out, r.templateId);
        PutU16(out, static_cast<uint16_t>(r.state));
        PutU16(out, 0);
        PutU32(out, static_cast<uint32_t>(r.x));
        PutU32(out, static_cast<uint32_t>(r.y));
        PutU32(out, 0);
        out.push_back(r.direction);
        out.push_back(0);
        PutU16(out, static_cast<uint16_t>(r.name.size()));
        out.insert(out.end(), r.name.begin(), r.name.end());
    }
    return out;
}

bool WriteRegionFile(const std::string &root, const std::string &mapFolder, int rx, int ry,
                     const std::vector<unsigned char> &bytes) {
    return WriteLogical(root, RegionFilePath(mapFolder, rx, ry), bytes);
}

bool WriteRegionObjFile(const std::string &root, const std::string &mapFolder, int rx, int ry,
                        const std::vector<RegionObjRecord> &records) {
    return WriteLogical(root, RegionObjFilePath(mapFolder, rx, ry), RegionObjSection(records));
}

} // namespace testsupport
