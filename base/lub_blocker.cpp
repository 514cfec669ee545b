/*
 * Splits a story script into lines and turns the multi-line if blocks of its main into one-line
 * tests that jump to labelled bodies. LoadText sorts the lines into a main and a tail list, then
 * ScanIf walks main and gathers block keywords on a stack. Each outermost block goes to
 * ExchangeCurLines, which moves the branch bodies to the end of the main list, where the same walk
 * later meets the blocks nested in them. The two line lists own the line nodes; key nodes only
 * point at them.
 */
#include "base/lub_blocker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/lua_script.h"
#include "base/script_file.h"
#include "platform/engine/file_utils.h"

namespace {

// Both counters are raised before use, so the first labels are numbered 1. They outlive the
// objects, so loading one script twice gives different numbers.
int s_nReturnLabel = 0;
int s_nBranchLabel = 0;

KLineNode *NewLine(const std::string &text) {
    KLineNode *n = new KLineNode;
    n->SetText(text.data(), static_cast<int>(text.size()));
    return n;
}

KLineNode *NextLine(KLineNode *p) { return static_cast<KLineNode *>(p->GetNext()); }

void DeleteAll(KList &list) {
    while (KNode *p = list.RemoveHead())
        delete p;
}

// The leading line feed makes ScanIf take a label node for a blank line and pass over it.
std::string BranchLabel(int n) { return "\nLabel(\"AutoLabel" + std::to_string(n) + "\");\n"; }
std::string ReturnLabel(int r) { return "\nLabel(\"ReturnLabel" + std::to_string(r) + "\");\n"; }
std::string ReturnJump(int r) { return "Goto(\"ReturnLabel" + std::to_string(r) + "\");\n"; }

// The key line's text with its line feed turned into a space ("elseif" becoming "if").
std::string KeyText(const KStackNode *k) {
    std::string t(k->m_pLine->GetText(), k->m_pLine->GetLen());
    // An elseif can become a separate if because each moved body ends with a jump past the
    // remaining tests.
    if (k->m_nKey == KStackNode::KEY_ELSEIF) {
        size_t at = t.find("elseif");
        if (at != std::string::npos)
            t.replace(at, 6, "if");
    }
    if (!t.empty() && t.back() == '\n')
        t.back() = ' ';
    return t;
}

bool IsIdent(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The keyword at p (p is the first non-blank byte), as the first occurrence in the line, followed by
// one of the given bytes.
bool KeyAt(const char *line, const char *p, const char *word, const char *follow) {
    const char *first = std::strstr(line, word);
    if (first != p)
        return false;
    // The next byte must delimit the word: "else" fails on "elseif" because 'i' follows. The zero
    // test is needed since strchr also finds the terminator.
    char next = p[std::strlen(word)];
    return next != 0 && std::strchr(follow, next) != nullptr;
}

} // namespace

void KLineNode::SetText(const char *pText, int nLen) {
    if (nLen < 0)
        nLen = 0;
    char *p = static_cast<char *>(m_Line.Alloc(static_cast<uint32_t>(nLen) + 1));
    if (!p)
        return;
    if (nLen)
        std::memcpy(p, pText, nLen);
    p[nLen] = 0;
}

// Steps over quoted strings and [[...]] text, stops at a comment, and accepts "end" only between
// non-identifier bytes, so "append" does not count. ScanIf uses it to tell a one-line if from one
// that opens a block.
bool g_LineHasEndWord(const char *pLine) {
    if (!pLine)
        return false;
    for (const char *p = pLine; *p; ++p) {
        char c = *p;
        if (c == '"' || c == '\'') {
            for (++p; *p && *p != c && *p != '\n'; ++p)
                if (*p == '\\' && p[1])
                    ++p;
            if (!*p)
                return false;
            continue;
        }
        if (c == '-' && p[1] == '-')
            return false;
        if (c == '[' && p[1] == '[') {
            const char *e = std::strstr(p + 2, "]]");
            if (!e)
                return false;
            p = e + 1;
            continue;
        }
        if (c == 'e' && p[1] == 'n' && p[2] == 'd' && (p == pLine || !IsIdent(p[-1])) && !IsIdent(p[3]))
            return true;
    }
    return false;
}

int KLubCmpl_Blocker::GetReturnLabelCount() { return s_nReturnLabel; }
int KLubCmpl_Blocker::GetBranchLabelCount() { return s_nBranchLabel; }

KLubCmpl_Blocker::~KLubCmpl_Blocker() { Clear(); }

void KLubCmpl_Blocker::Clear() {
    DeleteAll(m_KeyStack);
    DeleteAll(m_BlockKeys);
    DeleteAll(m_MainLines);
    DeleteAll(m_TailLines);
    m_pMainStart = nullptr;
}

bool KLubCmpl_Blocker::Load(const char *pPath) {
    std::vector<unsigned char> buf;
    if (!pPath || !g_ScriptReadFile(pPath, buf))
        return false;
    return LoadText(reinterpret_cast<const char *>(buf.data()), static_cast<int>(buf.size()));
}

// Main starts at the last line before the tail that contains "function main()"; the tail starts at
// the first "end;--main". Without a main the result is still true, but no block is rewritten.
bool KLubCmpl_Blocker::LoadText(const char *pText, int nLen) {
    Clear();
    if (!pText || nLen < 0)
        return false;
    bool tail = false;
    int i = 0;
    while (i < nLen) {
        int j = i;
        while (j < nLen && pText[j] != '\n')
            ++j;
        std::string line(pText + i, j - i);
        if (j < nLen) {
            // CR LF ends the line in a line feed; a bare LF keeps the line's last byte.
            if (!line.empty() && line.back() == '\r')
                line.back() = '\n';
            else
                line += '\n';
            i = j + 1;
        } else {
            line += '\n';
            i = j;
        }
        // Lines hold no zero bytes: they are joined and searched as text.
        line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
        KLineNode *node = NewLine(line);
        if (!tail && line.find("end;--main") != std::string::npos)
            tail = true;
        if (tail) {
            m_TailLines.AddTail(node);
        } else {
            m_MainLines.AddTail(node);
            if (line.find("function main()") != std::string::npos)
                m_pMainStart = node;
        }
    }
    // Added before ScanIf runs, so it stands between main's own lines and the bodies moved behind
    // it; otherwise main would run on into the first body.
    m_MainLines.AddTail(NewLine("Exit();\n"));
    if (m_pMainStart)
        ScanIf(m_pMainStart);
    return true;
}

// Pushes each keyword line and, at an end, pops back to the nearest if. For "if A, if B, end, end"
// the first end yields B while A is still stacked, so B's keys are dropped; the second empties the
// stack and A is rewritten. B's lines then sit at the end of the list and are met again as an
// outermost block.
void KLubCmpl_Blocker::ScanIf(KLineNode *pStart) {
    for (KLineNode *line = pStart; line; line = NextLine(line)) {
        const char *t = line->GetText();
        if (!t)
            continue;
        const char *p = t;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == 0 || *p == '\n' || *p == '\r')
            continue;
        int key = 0;
        if (KeyAt(t, p, "if", " \t(") && !g_LineHasEndWord(t))
            key = KStackNode::KEY_IF;
        else if (KeyAt(t, p, "elseif", " \t("))
            key = KStackNode::KEY_ELSEIF;
        else if (KeyAt(t, p, "else", "\t\n ("))
            key = KStackNode::KEY_ELSE;
        else if (KeyAt(t, p, "end", " ;\t\n"))
            key = KStackNode::KEY_END;
        if (!key)
            continue;
        KStackNode *k = new KStackNode;
        k->m_pLine = line;
        k->m_nKey = key;
        PushKey(k);
        if (key != KStackNode::KEY_END)
            continue;
        bool found = false;
        while (KStackNode *top = PopKey()) {
            // Popping runs backwards and AddHead reverses it, so the keys end up in source order,
            // if first and end last.
            m_BlockKeys.AddHead(top);
            if (top->m_nKey == KStackNode::KEY_IF) {
                found = true;
                break;
            }
        }
        if (found && m_KeyStack.IsEmpty()) {
            // The walk resumes from the if node because the rewrite only changes its text, while
            // else and end nodes may be deleted.
            KLineNode *ifLine = static_cast<KStackNode *>(m_BlockKeys.GetHead())->m_pLine;
            ExchangeCurLines();
            line = ifLine;
        }
        DeleteAll(m_BlockKeys);
    }
}

void KLubCmpl_Blocker::ExchangeCurLines() {
    std::vector<KStackNode *> keys;
    for (KNode *p = m_BlockKeys.GetHead(); p; p = p->GetNext())
        keys.push_back(static_cast<KStackNode *>(p));
    size_t k = keys.size();
    // Only the shapes if-end, if-else-end and if-elseif...-else-end are rewritten.
    bool ok = k >= 2 && keys[0]->m_nKey == KStackNode::KEY_IF && keys[k - 1]->m_nKey == KStackNode::KEY_END;
    if (ok && k >= 3)
        ok = keys[k - 2]->m_nKey == KStackNode::KEY_ELSE;
    // Middle keys run from 1 to k - 3: with k = 5, keys 1 and 2 must be elseif. A refused block
    // uses up no label number.
    for (size_t i = 1; ok && k >= 4 && i + 2 < k; ++i)
        ok = keys[i]->m_nKey == KStackNode::KEY_ELSEIF;
    if (!ok)
        return;

    int r = ++s_nReturnLabel;
    // Moves the lines strictly between two key lines to the end of main, between a branch label and
    // the jump back.
    auto moveBody = [&](KLineNode *from, KLineNode *to, int n) {
        m_MainLines.AddTail(NewLine(BranchLabel(n)));
        KLineNode *p = NextLine(from);
        while (p && p != to) {
            // The successor is read first, since p's link changes once it is appended at the tail.
            KLineNode *next = NextLine(p);
            p->Remove();
            m_MainLines.AddTail(p);
            p = next;
        }
        m_MainLines.AddTail(NewLine(ReturnJump(r)));
    };

    // With both counters at 0, the if line gains Goto("AutoLabel1"), the body moves between
    // Label("AutoLabel1") and Goto("ReturnLabel1"), and the end line becomes
    // Label("ReturnLabel1").
    if (k == 2) {
        int n = ++s_nBranchLabel;
        std::string line = KeyText(keys[0]) + " Goto(\"AutoLabel" + std::to_string(n) + "\") end;\n";
        keys[0]->m_pLine->SetText(line.data(), static_cast<int>(line.size()));
        moveBody(keys[0]->m_pLine, keys[1]->m_pLine, n);
        std::string lbl = ReturnLabel(r);
        keys[1]->m_pLine->SetText(lbl.data(), static_cast<int>(lbl.size()));
        return;
    }
    // Handles the tests before the last one. With k = 5 these are keys 0 and 1, and key 2 is
    // paired with the else below; with k = 3 the loop does not run.
    for (size_t i = 0; i + 3 < k; ++i) {
        int n = ++s_nBranchLabel;
        std::string line = KeyText(keys[i]) + " Goto(\"AutoLabel" + std::to_string(n) + "\") end;\n";
        keys[i]->m_pLine->SetText(line.data(), static_cast<int>(line.size()));
        moveBody(keys[i]->m_pLine, keys[i + 1]->m_pLine, n);
    }
    KStackNode *kIf = keys[k - 3], *kElse = keys[k - 2], *kEnd = keys[k - 1];
    int nThen = ++s_nBranchLabel;
    int nElse = ++s_nBranchLabel;
    std::string line = KeyText(kIf) + " Goto(\"AutoLabel" + std::to_string(nThen) + "\") else Goto(\"AutoLabel" +
                       std::to_string(nElse) + "\") end;\n";
    kIf->m_pLine->SetText(line.data(), static_cast<int>(line.size()));
    moveBody(kIf->m_pLine, kElse->m_pLine, nThen);
    moveBody(kElse->m_pLine, kEnd->m_pLine, nElse);
    // Both bodies have moved away, so the else and end lines are no longer needed. Their key nodes
    // live on until ScanIf clears m_BlockKeys, hence the null pointers.
    kElse->m_pLine->Remove();
    delete kElse->m_pLine;
    kEnd->m_pLine->Remove();
    delete kEnd->m_pLine;
    kElse->m_pLine = kEnd->m_pLine = nullptr;
    // The block's bodies all jump back here, behind the last test, so execution goes on with what
    // followed the end.
    kIf->m_pLine->InsertAfter(NewLine(ReturnLabel(r)));
}

// The caller owns the array and must release it with delete[], as Write does.
int KLubCmpl_Blocker::GetBuffer(char *&pOut) {
    std::string all;
    for (KList *list : {&m_MainLines, &m_TailLines})
        for (KNode *p = list->GetHead(); p; p = p->GetNext()) {
            KLineNode *n = static_cast<KLineNode *>(p);
            all.append(n->GetText(), n->GetLen());
        }
    pOut = new char[all.size() + 1];
    std::memcpy(pOut, all.data(), all.size());
    pOut[all.size()] = 0;
    return static_cast<int>(all.size());
}

bool KLubCmpl_Blocker::Write(const char *pPath) {
    std::string disk;
    if (!pPath || !g_ScriptDiskPath(pPath, std::strlen(pPath), disk))
        return false;
    char *text = nullptr;
    int len = GetBuffer(text);
    bool ok = eng::FileUtils::instance().writeFileAtomic(disk, text, len);
    delete[] text;
    return ok;
}

void KLubCmpl_Blocker::Print() {
    g_ScriptPrintf("\n---------------BEGIN--------------");
    for (KNode *p = m_MainLines.GetHead(); p; p = p->GetNext())
        g_ScriptPrintf("%s", static_cast<KLineNode *>(p)->GetText());
    g_ScriptPrintf("\n---------------END--------------");
}
