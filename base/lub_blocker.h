#pragma once

#include "base/list.h"
#include "base/mem_class.h"

// One text line, ending with a line feed.
class KLineNode : public KNode {
public:
    KMemClass1 m_Line; // the bytes and a terminator; GetText/GetLen give the text
    void SetText(const char *pText, int nLen);
    const char *GetText() const { return static_cast<const char *>(m_Line.GetMemPtr()); }
    int GetLen() const { return m_Line.GetMemLen() ? static_cast<int>(m_Line.GetMemLen()) - 1 : 0; }
};

// An open block keyword: its line and kind.
class KStackNode : public KNode {
public:
    enum { KEY_IF = 1, KEY_ELSEIF = 2, KEY_ELSE = 3, KEY_END = 4 };
    KLineNode *m_pLine = nullptr;
    int m_nKey = 0;
};

// Rewrites the if / elseif / else / end blocks of a story script's main into one-line conditional
// jumps to labelled branch bodies, so that main can be stepped line by line.
class KLubCmpl_Blocker {
public:
    KLubCmpl_Blocker() {}
    ~KLubCmpl_Blocker();
    KLubCmpl_Blocker(const KLubCmpl_Blocker &) = delete;
    KLubCmpl_Blocker &operator=(const KLubCmpl_Blocker &) = delete;

    // Reads and splits the file, appends "Exit();" to main and rewrites its blocks.
    bool Load(const char *pPath);
    // The same for bytes already read.
    bool LoadText(const char *pText, int nLen);
    void ScanIf(KLineNode *pStart);
    // Main lines then tail lines, in one new[] text (terminated); returns its length.
    int GetBuffer(char *&pOut);
    void PushKey(KStackNode *pKey) { m_KeyStack.AddHead(pKey); }
    KStackNode *PopKey() { return static_cast<KStackNode *>(m_KeyStack.RemoveHead()); }
    bool Write(const char *pPath);
    void Print();

    // The process-wide label counters (never reused).
    static int GetReturnLabelCount();
    static int GetBranchLabelCount();

    KList m_KeyStack;
    KList m_MainLines;
    KList m_TailLines;
    KList m_BlockKeys;

private:
    KLineNode *m_pMainStart = nullptr;
    void ExchangeCurLines();
    void Clear();
};

// True when the line holds `end` as a whole word outside strings and comments.
bool g_LineHasEndWord(const char *pLine);
