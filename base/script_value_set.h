#pragma once

#include "base/list.h"

// Named text and integer values that story scripts share. Names are exact and case-sensitive;
// the two kinds are separate lists and each may hold a name more than once (lookups take the first).
class TStringValueNode : public KNode {
public:
    char m_szName[40];
    char m_szValue[104];
};

class TIntegerValueNode : public KNode {
public:
    char m_szName[40];
    int m_nValue;
};

class KScriptValueSet {
public:
    KScriptValueSet() {}
    virtual ~KScriptValueSet();
    KScriptValueSet(const KScriptValueSet &) = delete;
    KScriptValueSet &operator=(const KScriptValueSet &) = delete;

    // Appends the keys of "StringValue" and "IntegerValue"; 0 when the file cannot be loaded.
    int Load(const char *pPath);
    // Keeps the file's other sections; replaces the file atomically.
    int Save(const char *pPath);
    void AddValue(const char *pName, const char *pValue);
    void AddValue(const char *pName, int nValue);
    // nKind 0: text, 1: integer.
    KNode *SearchValue(const char *pName, int nKind);
    // 1 when a value was replaced, 0 when one was appended.
    int SetValue(const char *pName, const char *pValue);
    int SetValue(const char *pName, int nValue);
    // pBuffer holds at least 104 bytes.
    int GetValue(const char *pName, char *pBuffer);
    int GetValue(const char *pName, int *pValue);

    KList m_StringList;
    KList m_IntegerList;
};

extern KScriptValueSet g_ScriptValueSet;
