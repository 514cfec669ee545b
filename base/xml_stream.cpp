/*
 * Loads a property list into a string dictionary and looks keys up in it; each load first empties
 * the old dictionary, so after a failed one lookups give null.
 */
#include "base/xml_stream.h"

CXmlStream::CXmlStream(const char *pPath) {
    Load(pPath);
}

bool CXmlStream::Load(const char *pPath) {
    m_Dict.clear();
    m_bLoaded = pPath && eng::loadPlistStringDict(pPath, m_Dict);
    return m_bLoaded;
}

const char *CXmlStream::GetStringByKey(const char *pKey) const {
    if (!m_bLoaded || !pKey)
        return nullptr;
    auto it = m_Dict.find(pKey);
    return it == m_Dict.end() ? nullptr : it->second.c_str();
}

const char *CXmlStream::GetStringByKeyFromFile(const char *pPath, const char *pKey) {
    if (!pPath || !Load(pPath))
        return nullptr;
    return GetStringByKey(pKey);
}
