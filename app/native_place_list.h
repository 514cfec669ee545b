#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class KIniFile;

// One village a new role may start in, as the native place list file gives it.
struct KNativePlaceInfo {
    char szName[32];     // zero-terminated
    char szImage[128];   // pak path of the picture, zero-terminated
    uint16_t nId;        // NATIVE_PLACE_*
    uint16_t nDescLen;   // bytes of szDesc
    char szDesc[512];    // zero-terminated
};

// The accepted places of "\Settings\NativePlaceList.ini". Only whole sections with a known id
// are stored, and the walk never goes past the sections the file holds, whatever "Count" says.
class KNativePlaceList {
public:
    enum { NAME_MAX = 31, IMAGE_MAX = 127, DESC_MAX = 511 };
    static constexpr const char *kLogTag = "QV1_CREATE";

    // Loads the first of the list file's names that loads, disk first (the pak order restored
    // afterwards). False with an empty list when none loads or none is accepted.
    bool Load(int nPreferredId);
    // The same over an ini already read; pPath names it in the log.
    bool LoadFromIni(const KIniFile &ini, const char *pPath, int nPreferredId);
    void Clear();

    const std::vector<KNativePlaceInfo> &places() const { return m_Places; }
    int validCount() const { return static_cast<int>(m_Places.size()); }
    int selected() const { return m_nSelected; }
    int preferredIndex() const { return m_nPreferred; }
    const KNativePlaceInfo *at(int nIndex) const;

private:
    std::vector<KNativePlaceInfo> m_Places;
    int m_nPreferred = 0;
    int m_nSelected = 0;
};
