#pragma once

#include <string>

#include "platform/engine/plist.h"

// String lookup in a property-list dictionary loaded through the engine's file utilities.
class CXmlStream {
public:
    CXmlStream() = default;
    explicit CXmlStream(const char *pPath);
    ~CXmlStream() {}

    // The dictionary's string for the key, or null when the key or the dictionary is missing.
    // Valid until the next load.
    const char *GetStringByKey(const char *pKey) const;
    // Loads the dictionary of this file in place of the current one, then looks the key up;
    // null when the path is null or the file does not load.
    const char *GetStringByKeyFromFile(const char *pPath, const char *pKey);

    bool IsLoaded() const { return m_bLoaded; }

private:
    bool Load(const char *pPath);

    eng::PlistStringDict m_Dict;
    bool m_bLoaded = false;
};
