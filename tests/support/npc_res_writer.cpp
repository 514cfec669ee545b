/*
 * Collects NPC resource tables as text in one map from archive path to bytes, then puts that map
 * out either as files under a folder or as entries of a sprite pak. Table and Ini render their
 * input at once and store it under the path PakPath gives, so writing a name twice keeps the later
 * text, and Remove finds an entry by the same mapping. Neither output changes the map, so one
 * writer can feed both.
 */
#include "support/npc_res_writer.h"

#include "support/files.h"
#include "support/tab_writer.h"

namespace testsupport {

const char NpcResWriter::kKindTable[] = "\xC8\xCB\xCE\xEF\xC0\xE0\xD0\xCD.txt";
const char NpcResWriter::kActionTable[] = "\xB6\xAF\xD7\xF7\xB1\xE0\xBA\xC5\xB1\xED.txt";
const char NpcResWriter::kNpcActionTable[] = "npc\xB6\xAF\xD7\xF7\xB1\xED.txt";
const char NpcResWriter::kOrdinaryRes[] = "\xC6\xD5\xCD\xA8npc\xD7\xCA\xD4\xB4.txt";
const char NpcResWriter::kOrdinaryInfo[] = "\xC6\xD5\xCD\xA8npc\xD7\xCA\xD4\xB4\xD0\xC5\xCF\xA2.txt";
const char NpcResWriter::kOrdinarySound[] = "npc\xB6\xAF\xD7\xF7\xC9\xF9\xD2\xF4\xB1\xED.txt";
const char NpcResWriter::kShadowTable[] =
    "\xD6\xF7\xBD\xC7\xB6\xAF\xD7\xF7\xD2\xF5\xD3\xB0\xB6\xD4\xD3\xA6\xB1\xED.txt";
const char NpcResWriter::kSoundTable[] = "\xD6\xF7\xBD\xC7\xB6\xAF\xD7\xF7\xC9\xF9\xD2\xF4\xB1\xED.txt";
const char NpcResWriter::kStateTable[] = "\xD7\xB4\xCC\xAC\xCD\xBC\xD0\xCE\xB6\xD4\xD5\xD5\xB1\xED.txt";
const char NpcResWriter::kEffectTable[] = "\xCB\xB2\xBC\xE4\xCC\xD8\xD0\xA7.txt";
const char NpcResWriter::kSoundList[] = "\\settings\\SoundList.txt";
const char NpcResWriter::kInternalColumn[] = "\xC4\xDA\xB2\xBF\xB5\xF7\xD3\xC3";
const char NpcResWriter::kLadyHorse[] = "\xC5\xAE\xD6\xF7\xBD\xC7\xC2\xED";

namespace {

// Cuts at the first ".txt", dropping whatever follows, and appends the suffix: "a.txt" with
// "_effect.txt" gives "a_effect.txt". A name without a lower-case ".txt" gives an empty string.
std::string Sibling(const std::string &resFile, const std::string &suffix) {
    size_t at = resFile.find(".txt");
    return at == std::string::npos ? std::string() : resFile.substr(0, at) + suffix;
}

} // namespace

std::string NpcResWriter::InfoOf(const std::string &resFile) {
    return Sibling(resFile, "\xD0\xC5\xCF\xA2.txt");
}

std::string NpcResWriter::EffectOf(const std::string &resFile) {
    return Sibling(resFile, "_effect.txt");
}

std::string NpcResWriter::EffectInfoOf(const std::string &resFile) {
    return Sibling(resFile, "\xD0\xC5\xCF\xA2_effect.txt");
}

std::string NpcResWriter::PakPath(const std::string &name) {
    if (!name.empty() && name[0] == '\\')
        return name;
    return "\\settings\\npcres\\" + name;
}

void NpcResWriter::Table(const std::string &name, const Rows &rows) {
    m_Files[PakPath(name)] = TabText(rows);
}

void NpcResWriter::Ini(const std::string &name, const std::vector<IniSection> &sections) {
    m_Files[PakPath(name)] = IniText(sections);
}

void NpcResWriter::Remove(const std::string &name) {
    m_Files.erase(PakPath(name));
}

bool NpcResWriter::WriteToDisk(const std::string &root) const {
    // Adds a slash only where one is missing, so "out" and "out/" lead to the same files; an empty
    // root leaves the paths relative.
    std::string base = root.empty() || root.back() == '/' ? root : root + "/";
    for (const auto &f : m_Files) {
        // Keys start with a backslash, which must go before the path is joined to base.
        std::string rel = f.first.substr(1);
        for (char &c : rel)
            if (c == '\\')
                c = '/';
        // Stops at the first failure; files written before it stay on disk.
        if (!WriteFile(base + rel, f.second))
            return false;
    }
    return true;
}

void NpcResWriter::AddToPak(SpritePak &pak) const {
    for (const auto &f : m_Files)
        pak.AddFile(f.first, std::vector<uint8_t>(f.second.begin(), f.second.end()));
}

} // namespace testsupport
