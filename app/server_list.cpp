/*
 * Turns an INI file into one consecutive run of numbered server entries. Load or LoadFromBuffer
 * fills m_Ini first, then Walk parses it, and Count and Find both go through Walk, so their
 * numbering cannot disagree. Nothing is cached: each of these calls parses the entries again. The
 * account address is read from the same INI, apart from the walk.
 */
#include "app/server_list.h"

#include <cstdio>
#include <cstring>

#include "base/pak_file.h"

const char *const KServerList::kPath = "\\Settings\\ServerList.ini";
const char *const KServerList::kDefaultImage = "ui/moutain.png";

namespace {

// Keys of a section, walked forward. Ids are unique within a section, so a walk by full
// names always moves on; a name that fills the buffer might be cut and is where counting stops.
int SectionKeyCount(const KIniFile &ini, const char *pSection) {
    char key[256];
    char next[256];
    key[0] = 0;
    int n = 0;
    while (ini.GetNextKey(pSection, key, next, sizeof(next))) {
        // The name is counted before the test below, so one that fills the buffer still adds to
        // the total.
        ++n;
        if (std::strlen(next) >= sizeof(next) - 1 || !next[0])
            break;
        std::memcpy(key, next, sizeof(key));
    }
    return n;
}

} // namespace

bool KServerList::Load() {
    g_SetPakFileMode(0);
    // The result is kept until the mode is set back, so a failed load also leaves the process-wide
    // mode at 1.
    bool ok = m_Ini.Load(kPath);
    g_SetPakFileMode(1);
    return ok;
}

bool KServerList::LoadFromBuffer(const void *pData, size_t nLen) {
    return m_Ini.LoadFromBuffer(pData, nLen);
}

int KServerList::Walk(const std::function<bool(const KServerEntry &)> &visit) const {
    int regionCount = 0;
    m_Ini.GetInteger("List", "RegionCount", 0, &regionCount);
    const int sections = m_Ini.GetSectionCount();
    // The section count includes sections such as [List]. With List, Region_0 and Region_1, a
    // RegionCount of 9 becomes 3, and Region_2 is passed over as absent.
    if (regionCount > sections)
        regionCount = sections;
    int k = 0;
    KServerEntry entry;
    for (int r = 0; r < regionCount; ++r) {
        char section[32];
        std::snprintf(section, sizeof(section), "Region_%d", r);
        if (!m_Ini.IsSectionExist(section))
            continue;
        int count = 0;
        m_Ini.GetInteger(section, "Count", 0, &count);
        const int keys = SectionKeyCount(m_Ini, section);
        // A kept entry needs at least a title and an address key, so for entries numbered without
        // gaps this bound drops none.
        if (count > keys)
            count = keys;
        for (int i = 0; i < count; ++i) {
            char key[32];
            std::snprintf(key, sizeof(key), "%d_Image", i);
            m_Ini.GetString(section, key, kDefaultImage, entry.szImage, sizeof(entry.szImage));
            std::snprintf(key, sizeof(key), "%d_Title", i);
            m_Ini.GetString(section, key, "", entry.szTitle, sizeof(entry.szTitle));
            std::snprintf(key, sizeof(key), "%d_Address", i);
            m_Ini.GetString(section, key, "", entry.szAddress, sizeof(entry.szAddress));
            if (!entry.szTitle[0] || !entry.szAddress[0])
                continue;
            // The number is taken only after the skip test: if entry 1 has no title, entries 0 and
            // 2 get nIndex 0 and 1.
            entry.nIndex = k++;
            entry.nRegion = r;
            entry.nEntry = i;
            if (visit && !visit(entry))
                return k;
        }
    }
    return k;
}

int KServerList::Count() const {
    return Walk(nullptr);
}

bool KServerList::Find(int nIndex, KServerEntry *pOut) const {
    if (nIndex < 0)
        return false;
    bool found = false;
    Walk([&](const KServerEntry &e) {
        if (e.nIndex != nIndex)
            return true;
        // The walk reuses one entry for every visit, so the match is copied out here.
        if (pOut)
            *pOut = e;
        found = true;
        return false;
    });
    return found;
}

int g_StripAccountApiUrl(char *pText) {
    if (!pText)
        return 0;
    size_t n = std::strlen(pText);
    while (n > 0) {
        // Blanks and slashes may be mixed: "abc/ /" becomes "abc" and gives 3, and a text of
        // nothing else becomes empty.
        char c = pText[n - 1];
        if (c != '\t' && c != '\n' && c != '\r' && c != ' ' && c != '/')
            break;
        --n;
    }
    pText[n] = 0;
    return static_cast<int>(n);
}

int KServerList::ReadAccountApiUrl(char *pOut, int nSize) const {
    if (!pOut || nSize <= 0)
        return 0;
    char url[ACCOUNT_API_URL_MAX + 1];
    m_Ini.GetString("Info", "AccountApiUrl", "", url, sizeof(url));
    int n = g_StripAccountApiUrl(url);
    // One byte stays free for the terminator: nSize 8 copies at most 7 characters.
    if (n >= nSize)
        n = nSize - 1;
    std::memcpy(pOut, url, static_cast<size_t>(n));
    pOut[n] = 0;
    return n;
}
