/*
 * Keeps named texts and integers in two linked lists and moves them to and from two sections of an
 * ini file. Loading only appends, while lookups and SetValue use the first match, so a value
 * already present still wins over one loaded later under the same name. AddValue allocates the
 * nodes and the destructor frees them.
 */
#include "base/script_value_set.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/ini_file.h"
#include "base/script_file.h"

KScriptValueSet g_ScriptValueSet;

namespace {

// nSize must be at least 1, because nSize - 1 is unsigned and the terminator always needs a byte.
// A 40-byte field keeps up to 39 characters, and a null input gives an empty text.
void CopyField(char *pOut, size_t nSize, const char *pIn) {
    size_t n = pIn ? strnlen(pIn, nSize - 1) : 0;
    if (n)
        std::memcpy(pOut, pIn, n);
    pOut[n] = 0;
}

bool Same(const char *a, const char *b) {
    return a && b && std::strcmp(a, b) == 0;
}

constexpr const char *kStrings = "StringValue";
constexpr const char *kIntegers = "IntegerValue";

// The ini of a confined path, read through the paks or the disk; false when it cannot be read.
bool LoadIni(const char *pPath, KIniFile &ini) {
    std::vector<unsigned char> buf;
    return pPath && g_ScriptReadFile(pPath, buf) && ini.LoadFromBuffer(buf.data(), buf.size());
}

} // namespace

KScriptValueSet::~KScriptValueSet() {
    while (KNode *p = m_StringList.RemoveHead())
        delete p;
    while (KNode *p = m_IntegerList.RemoveHead())
        delete p;
}

int KScriptValueSet::Load(const char *pPath) {
    KIniFile ini;
    if (!LoadIni(pPath, ini))
        return 0;
    char key[256];
    // key is both the key to continue from and the buffer for the next one, so the loop body must
    // leave it unchanged.
    for (bool more = ini.GetNextKey(kStrings, "", key, sizeof(key)); more;
         more = ini.GetNextKey(kStrings, key, key, sizeof(key))) {
        // Smaller than the 104-byte field of the node, so AddValue does not cut the text any
        // further.
        char value[100];
        ini.GetString(kStrings, key, "", value, sizeof(value));
        AddValue(key, value);
    }
    for (bool more = ini.GetNextKey(kIntegers, "", key, sizeof(key)); more;
         more = ini.GetNextKey(kIntegers, key, key, sizeof(key))) {
        int value = 0;
        ini.GetInteger(kIntegers, key, 0, &value);
        AddValue(key, value);
    }
    return 1;
}

int KScriptValueSet::Save(const char *pPath) {
    std::string game;
    if (!pPath || !g_ScriptGamePath(pPath, game) || m_SDcardDirPath.empty())
        return 0;
    // The file's other sections survive the save.
    KIniFile ini;
    // The result is ignored on purpose of the flow: when the file cannot be read, the save starts
    // from an empty ini. Keys that are in the file but in neither list are not removed.
    LoadIni(pPath, ini);
    for (KNode *p = m_StringList.GetHead(); p; p = p->GetNext()) {
        TStringValueNode *n = static_cast<TStringValueNode *>(p);
        ini.WriteString(kStrings, n->m_szName, n->m_szValue);
    }
    for (KNode *p = m_IntegerList.GetHead(); p; p = p->GetNext()) {
        TIntegerValueNode *n = static_cast<TIntegerValueNode *>(p);
        ini.WriteInteger(kIntegers, n->m_szName, n->m_nValue);
    }
    return ini.Save(game.c_str()) ? 1 : 0;
}

void KScriptValueSet::AddValue(const char *pName, const char *pValue) {
    TStringValueNode *n = new TStringValueNode;
    CopyField(n->m_szName, sizeof(n->m_szName), pName);
    CopyField(n->m_szValue, sizeof(n->m_szValue), pValue);
    m_StringList.AddTail(n);
}

void KScriptValueSet::AddValue(const char *pName, int nValue) {
    TIntegerValueNode *n = new TIntegerValueNode;
    CopyField(n->m_szName, sizeof(n->m_szName), pName);
    n->m_nValue = nValue;
    m_IntegerList.AddTail(n);
}

// Callers cast the result according to the kind they asked for, so each list must hold only its
// own node type. The full pName is compared with the stored name, so a name needs to be at most 39
// characters to be found again.
KNode *KScriptValueSet::SearchValue(const char *pName, int nKind) {
    if (!pName)
        return nullptr;
    if (nKind == 0) {
        for (KNode *p = m_StringList.GetHead(); p; p = p->GetNext())
            if (Same(static_cast<TStringValueNode *>(p)->m_szName, pName))
                return p;
    } else if (nKind == 1) {
        for (KNode *p = m_IntegerList.GetHead(); p; p = p->GetNext())
            if (Same(static_cast<TIntegerValueNode *>(p)->m_szName, pName))
                return p;
    }
    return nullptr;
}

int KScriptValueSet::SetValue(const char *pName, const char *pValue) {
    if (TStringValueNode *n = static_cast<TStringValueNode *>(SearchValue(pName, 0))) {
        CopyField(n->m_szValue, sizeof(n->m_szValue), pValue);
        return 1;
    }
    AddValue(pName, pValue);
    return 0;
}

// The first SetValue of 5 under a new name appends it and returns 0; a following one of 8 changes
// that node and returns 1. A text of the same name is not affected.
int KScriptValueSet::SetValue(const char *pName, int nValue) {
    if (TIntegerValueNode *n = static_cast<TIntegerValueNode *>(SearchValue(pName, 1))) {
        n->m_nValue = nValue;
        return 1;
    }
    AddValue(pName, nValue);
    return 0;
}

int KScriptValueSet::GetValue(const char *pName, char *pBuffer) {
    if (!pBuffer)
        return 0;
    if (TStringValueNode *n = static_cast<TStringValueNode *>(SearchValue(pName, 0))) {
        // The whole 104-byte field is copied however short the text is, so even a one-letter value
        // needs the full buffer.
        std::memcpy(pBuffer, n->m_szValue, sizeof(n->m_szValue));
        return 1;
    }
    pBuffer[0] = 0;
    return 0;
}

int KScriptValueSet::GetValue(const char *pName, int *pValue) {
    if (!pValue)
        return 0;
    if (TIntegerValueNode *n = static_cast<TIntegerValueNode *>(SearchValue(pName, 1))) {
        *pValue = n->m_nValue;
        return 1;
    }
    *pValue = 0;
    // A missing name and a stored 0 both give 0 in *pValue; only the return value tells them
    // apart.
    return 0;
}
