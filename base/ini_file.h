#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/mem_stack.h"

struct RECT {
    int left;
    int top;
    int right;
    int bottom;
};

// Process-wide codec of saved ini files: 0 (the start) saves text, any other id
// saves the packed form with that codec.
void g_SetIniCodec(int nCodec);
int g_GetIniCodec();

// Settings file: sections of "key=value" lines, identified by 32-bit ids of their
// names only. Every text lives on one string stack that Clear frees at once.
class KIniFile {
public:
    enum { SECTION_LINE_MAX = 64, SECTION_NAME_MAX = 61 };

    KIniFile();
    ~KIniFile();
    KIniFile(const KIniFile &) = delete;
    KIniFile &operator=(const KIniFile &) = delete;

    // Ids of section and key names: bytes read as unsigned.
    static uint32_t String2Id(const char *pString);

    bool Load(const char *pPath, int nCreate = 0);
    bool LoadPack(const char *pPath);
    // Outside bytes, text or packed form; the ini is cleared first and stays empty
    // when they are refused.
    bool LoadFromBuffer(const void *pData, size_t nLen);
    bool LoadPackFromBuffer(const void *pData, size_t nLen);
    bool Save(const char *pPath);
    bool SavePack(const char *pPath);
    // The text form that Save writes.
    void SaveToText(std::string &out) const;
    void Clear();

    bool IsSectionExist(const char *pSection) const;
    bool EraseSection(const char *pSection);
    bool EraseKey(const char *pSection, const char *pKey);
    bool GetNextSection(const char *pSection, char *pOut, int nSize = SECTION_LINE_MAX + 1) const;
    bool GetNextKey(const char *pSection, const char *pKey, char *pOut, int nSize = 256) const;
    int GetSectionCount() const;

    bool GetString(const char *pSection, const char *pKey, const char *pDefault, char *pBuffer, int nSize) const;
    bool GetInteger(const char *pSection, const char *pKey, int nDefault, int *pOut) const;
    bool GetInteger2(const char *pSection, const char *pKey, int *pA, int *pB) const;
    bool GetFloat(const char *pSection, const char *pKey, float fDefault, float *pOut) const;
    bool GetDouble(const char *pSection, const char *pKey, double dDefault, double *pOut) const;
    bool GetFloat2(const char *pSection, const char *pKey, float *pA, float *pB) const;
    bool GetFloat3(const char *pSection, const char *pKey, float *pOut) const;
    bool GetFloat4(const char *pSection, const char *pKey, float *pOut) const;
    bool GetFloat8(const char *pSection, const char *pKey, float *pOut) const;
    bool GetInt2(const char *pSection, const char *pKey, int *pOut) const;
    bool GetInt3(const char *pSection, const char *pKey, int *pOut) const;
    bool GetInt5(const char *pSection, const char *pKey, int *pOut) const;
    bool GetInt8(const char *pSection, const char *pKey, int *pOut) const;
    bool GetRect(const char *pSection, const char *pKey, RECT *pRect) const;
    bool GetBool(const char *pSection, const char *pKey, int *pOut) const;
    bool GetStruct(const char *pSection, const char *pKey, void *pOut, int nSize) const;

    // False when the names are refused, a name or the value holds CR or LF, or the string stack
    // is exhausted; the old value then stays.
    bool WriteString(const char *pSection, const char *pKey, const char *pValue);
    bool WriteInteger(const char *pSection, const char *pKey, int nValue);
    bool WriteInteger2(const char *pSection, const char *pKey, int nA, int nB);
    bool WriteFloat(const char *pSection, const char *pKey, float fValue);
    bool WriteFloat2(const char *pSection, const char *pKey, float fA, float fB);
    bool WriteStruct(const char *pSection, const char *pKey, const void *pData, int nSize);

    // Bytes handed out by the string stack.
    int GetStackSize() const { return m_MemStack.GetStackSize(); }

private:
    struct KeyNode {
        uint32_t dwID;
        int nValueCap; // bytes the value text may use, its terminator included
        char *pKey;
        char *pValue;
        KeyNode *pNext;
    };
    struct SecNode {
        uint32_t dwID;
        char *pSection;
        KeyNode *pKeys;
        SecNode *pNext;
    };

    void *Push(size_t nLen);
    char *PushText(const char *pText, size_t nLen);
    bool ParseText(char *pText, size_t nLen);
    // "[" + name + "]" unless it begins with "["; false for names over the limit.
    static bool SectionText(const char *pSection, char *pOut);
    SecNode *FindSection(const char *pSection) const;
    SecNode *FindSectionId(uint32_t dwID) const;
    // A new empty section at the end; the name is used in place when it already sits on the stack.
    SecNode *AddSection(const char *pName, bool bOnStack);
    static KeyNode *FindKey(const SecNode *pSec, const char *pKey);
    const char *FindValue(const char *pSection, const char *pKey) const;
    bool SetValue(SecNode *pSec, const char *pKey, size_t nKeyLen, const char *pValue, size_t nValueLen,
                  bool bOnStack);
    bool WriteToDisk(const char *pPath, const void *pData, size_t nLen) const;

    SecNode m_Header;
    int64_t m_nOffset;
    KMemStack m_MemStack;
};

// Text cursor helpers: a cursor is a pointer to a pointer into a text.
int ZEF_StringGetInt(const char **ppCursor, int nDefault);
// Copies at most n bytes up to the end, a "#" or a "&"; pOut needs n + 1 bytes.
int ZEF_StringGetStr(const char **ppCursor, char *pOut, int n);
int ZEF_StringSkipSymbol(const char **ppCursor, char cSymbol);
// The number as nine decimal digits in fields of nLen digits, field 1 leftmost.
int ZEF_StringSetValue(int nLen, int nNumber, int nField, int nValue);
int ZEF_StringGetValue(int nLen, int nNumber, int nField);
