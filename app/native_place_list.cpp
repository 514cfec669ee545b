/*
 * Builds the list of starting villages from an ini file. Load tries several file names and hands
 * the first that opens to LoadFromIni, which walks numbered sections and keeps those with a known
 * id and all three texts. Both clear the list before filling it, so a failed load leaves it empty.
 * The preferred and selected indexes are positions among the kept records, not section numbers.
 */
#include "app/native_place_list.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/ini_file.h"
#include "base/pak_file.h"
#include "net/account_messages.h"
#include "platform/host/log.h"

namespace {

const char *const kListFiles[] = {
    "\\Settings\\NativePlaceList.ini", "\\settings\\NativePlaceList.ini", "\\Settings\\NativePlaceList.ini",
    "/settings/NativePlaceList.ini",   "/Settings/NativePlaceList.ini",
};

// Reads a key into a fixed field: cut to nMax bytes and terminated. False when absent.
bool ReadField(const KIniFile &ini, const char *pSection, const char *pKey, char *pOut, size_t nSize) {
    std::memset(pOut, 0, nSize);
    return ini.GetString(pSection, pKey, "", pOut, static_cast<int>(nSize));
}

} // namespace

void KNativePlaceList::Clear() {
    // Swapping with a temporary also releases the storage, which clear() would keep.
    std::vector<KNativePlaceInfo>().swap(m_Places);
    m_nPreferred = 0;
    m_nSelected = 0;
}

const KNativePlaceInfo *KNativePlaceList::at(int nIndex) const {
    if (nIndex < 0 || nIndex >= validCount())
        return nullptr;
    return &m_Places[static_cast<size_t>(nIndex)];
}

bool KNativePlaceList::Load(int nPreferredId) {
    Clear();
    KIniFile ini;
    const int nMode = g_GetPakFileMode();
    g_SetPakFileMode(0);
    const char *pFound = nullptr;
    for (const char *pName : kListFiles)
        if (ini.Load(pName)) {
            pFound = pName;
            break;
        }
    // Put back ahead of both the failure return and the parse, so neither path leaves mode 0
    // behind.
    g_SetPakFileMode(nMode);
    if (!pFound) {
        host::log(host::LogLevel::Info, kLogTag, "[QV1_CREATE] native list load failed file=%s", kListFiles[0]);
        return false;
    }
    return LoadFromIni(ini, pFound, nPreferredId);
}

bool KNativePlaceList::LoadFromIni(const KIniFile &ini, const char *pPath, int nPreferredId) {
    // An unknown id is replaced before the walk, so the default place is preselected if the file
    // lists it.
    if (!g_IsNativePlaceId(nPreferredId))
        nPreferredId = NATIVE_PLACE_DEFAULT;
    Clear();
    int nCount = 0;
    ini.GetInteger("List", "Count", 0, &nCount);
    if (nCount < 1) {
        host::log(host::LogLevel::Info, kLogTag, "[QV1_CREATE] native list empty count=%d", nCount);
        return false;
    }
    // "Count" is the file's word only: no more sections can be walked than it holds.
    const int nSections = ini.GetSectionCount();
    // With a Count of 10 and 6 sections in the file, the walk and the reserve stop at 6.
    const size_t nWalk = static_cast<size_t>(nCount < nSections ? nCount : nSections);
    try {
        m_Places.reserve(nWalk);
    } catch (const std::bad_alloc &) {
        host::log(host::LogLevel::Info, kLogTag, "[QV1_CREATE] native list malloc failed count=%d", nCount);
        return false;
    }
    for (size_t j = 0; j < nWalk; ++j) {
        char szSection[16];
        std::snprintf(szSection, sizeof(szSection), "%zu", j);
        int nId = 0;
        if (!ini.GetInteger(szSection, "Id", 0, &nId) || !g_IsNativePlaceId(nId))
            continue;
        // Every key is checked before the record is kept, so a refused section leaves no trace.
        KNativePlaceInfo info = {};
        if (!ReadField(ini, szSection, "Name", info.szName, sizeof(info.szName)) ||
            !ReadField(ini, szSection, "Img", info.szImage, sizeof(info.szImage)) ||
            !ReadField(ini, szSection, "Desc", info.szDesc, sizeof(info.szDesc)))
            continue;
        info.nId = static_cast<uint16_t>(nId);
        info.nDescLen = static_cast<uint16_t>(std::strlen(info.szDesc));
        // Taken before push_back, so the size is the position this record is about to get: if
        // sections 0 and 2 are kept and 1 is refused, section 2 gets index 1. With no match the
        // index stays 0.
        if (nId == nPreferredId)
            m_nPreferred = validCount();
        m_Places.push_back(info);
    }
    m_nSelected = m_nPreferred;
    const KNativePlaceInfo *pSel = at(m_nSelected);
    host::log(host::LogLevel::Info, kLogTag,
              "[QV1_CREATE] native list loaded path=%s count=%d valid=%d selected=%d native=%d", pPath, nCount,
              validCount(), m_nSelected, pSel ? pSel->nId : 0);
    if (m_Places.empty()) {
        Clear();
        return false;
    }
    return true;
}
