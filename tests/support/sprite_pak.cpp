/*
 * Collects sprites and files in one pak writer, then writes that pak, copies of finished paks and
 * an index into a temporary folder and opens the global pak list on them. The constructor points
 * the engine's writable path and the two global folder paths at that folder, so an object must
 * exist before the list resolves a path. The destructor closes the list first and only then takes
 * those paths away again.
 */
#include "support/sprite_pak.h"

#include "base/file_path.h"
#include "base/pak_archive.h"
#include "base/pak_file.h"
#include "base/pak_list.h"
#include "platform/engine/file_utils.h"
#include "support/ini_writer.h"

namespace testsupport {

SpritePak::SpritePak() {
    m_SDcardDirPath = m_Dir.path() + "/";
    m_PreDownloadDirPath = m_Dir.path() + "/";
    eng::FileUtils::instance().setWritablePath(m_Dir.path() + "/");
    g_SetPakArchiveOpener(nullptr);
    g_SetPakFileMode(1);
}

SpritePak::~SpritePak() {
    Close();
    eng::FileUtils::instance().reset();
    m_SDcardDirPath.clear();
    m_PreDownloadDirPath.clear();
}

void SpritePak::AddWhole(const std::string &path, const SprWriter &sprite) {
    m_Writer.AddPath(path, sprite.BuildDisk());
}

void SpritePak::AddFrameWise(const std::string &path, const SprWriter &sprite) {
    SprFrameWiseParts parts = sprite.BuildFrameWise();
    m_Writer.AddFrameWise(PakWriter::IdOf(path), parts, std::vector<bool>(parts.frames.size(), true));
}

void SpritePak::AddFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    m_Writer.AddPath(path, bytes);
}

void SpritePak::AddPak(const std::string &file) {
    m_Paks.push_back(file);
}

// Closes first, so a repeated call writes the files again and reopens the list. With two added
// paks the index names s.pak, p1.pak and p2.pak under keys 0, 1 and 2, and the list has to return
// 3 for success.
bool SpritePak::Open() {
    Close();
    if (!m_Writer.WriteTo(m_Dir.file("data/s.pak")))
        return false;
    std::vector<std::pair<std::string, std::string>> list{{"Path", "//"}, {"0", "s.pak"}};
    for (size_t i = 0; i < m_Paks.size(); ++i) {
        const std::string name = "p" + std::to_string(i + 1) + ".pak";
        if (!WriteFile(m_Dir.file("data/" + name), ReadFile(m_Paks[i])))
            return false;
        list.emplace_back(std::to_string(i + 1), name);
    }
    if (!WriteFile(m_Dir.file("data/package.ini"), IniText({{"Package", list}})))
        return false;
    m_bOpen = g_pcPakList.Open("data\\package.ini") == static_cast<int>(1 + m_Paks.size());
    return m_bOpen;
}

void SpritePak::Close() {
    if (m_bOpen)
        g_pcPakList.Close();
    m_bOpen = false;
}

} // namespace testsupport
