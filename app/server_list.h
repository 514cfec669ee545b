#pragma once

#include <cstddef>
#include <functional>

#include "base/ini_file.h"

// One kept entry of the server list: an entry with an empty title or address is
// skipped and gets no number.
struct KServerEntry {
    enum { TEXT_MAX = 127 };
    int nIndex;  // server number, from 0 across all regions in file order
    int nRegion; // the "Region_%d" section it came from
    int nEntry;  // its number inside that region
    char szImage[TEXT_MAX + 1];
    char szTitle[TEXT_MAX + 1];
    char szAddress[TEXT_MAX + 1];
};

// The server list file as the client reads it. The walk is bounded by what the
// file holds: regions by its section count, entries by the keys of their section,
// whatever "RegionCount" and "Count" claim.
class KServerList {
public:
    enum {
        STORED_ADDRESS_MAX = 63, // "ServerAddress" of the common settings file
        ACCOUNT_API_URL_MAX = 511,
    };
    static const char *const kPath;         // "\Settings\ServerList.ini"
    static const char *const kDefaultImage; // "ui/moutain.png"

    // Disk first for the load (the updater's copy wins over the paks'), paks first after it.
    bool Load();
    bool LoadFromBuffer(const void *pData, size_t nLen);
    const KIniFile &Ini() const { return m_Ini; }

    // Calls visit for every kept entry in number order until it returns false;
    // returns the number of entries visited.
    int Walk(const std::function<bool(const KServerEntry &)> &visit) const;
    int Count() const;
    // The entry of a server number; false (and *pOut untouched) when there is none.
    bool Find(int nIndex, KServerEntry *pOut) const;

    // [Info] "AccountApiUrl", cut at ACCOUNT_API_URL_MAX characters, trailing tabs, line
    // feeds, carriage returns, blanks and "/" removed. pOut holds nSize bytes. Returns
    // the length left (0: none).
    int ReadAccountApiUrl(char *pOut, int nSize) const;

private:
    KIniFile m_Ini;
};

// Trailing tabs, line feeds, carriage returns, blanks and "/" cut off in place; returns the length left.
int g_StripAccountApiUrl(char *pText);
