#pragma once

// What the chat lists show, row by row: "picture|prefix|text", the text being its text pieces
// joined (UTF-8). The main screen's strip keeps its newest three rows.

#include <string>
#include <vector>

#include "base/code_page.h"
#include "platform/engine/list_view.h"
#include "platform/engine/rich_text.h"
#include "ui/chat/chat_list.h"

namespace testsupport {

inline std::string StripRow(eng::RichText *pRich) {
    std::string picture, prefix, text;
    for (int i = 0; pRich && i < pRich->elementCount(); ++i) {
        eng::RichElement *e = pRich->elementAt(i);
        if (auto *pImage = dynamic_cast<eng::RichElementImage *>(e); pImage && i == 0)
            picture = pImage->file();
        else if (auto *pText = dynamic_cast<eng::RichElementText *>(e))
            (e->tag() == 1 ? prefix : text) += pText->text();
    }
    return picture + "|" + prefix + "|" + text;
}

// The rows of a chat list view: each row's rich text, as StripRow.
inline std::vector<std::string> ListRows(const eng::ListView *pList) {
    std::vector<std::string> out;
    if (!pList)
        return out;
    for (eng::Node *pRow : pList->items()) {
        eng::RichText *pRich = nullptr;
        for (eng::Node *pChild : pRow->children())
            if (!pRich)
                pRich = dynamic_cast<eng::RichText *>(pChild);
        out.push_back(StripRow(pRich));
    }
    return out;
}

inline std::vector<std::string> StripRows(const KuiChatList *pList) {
    return ListRows(pList ? pList->list() : nullptr);
}

// The rows' texts (after the prefix) in TCVN3, oldest first; the strip is emptied for the next
// look, so a series of lines longer than the strip is read in steps.
inline std::vector<std::string> TakeStripTexts(KuiChatList *pList) {
    std::vector<std::string> out;
    for (const std::string &row : StripRows(pList))
        out.push_back(g_Utf8ToTcvn(row.substr(row.rfind('|') + 1).c_str()));
    if (pList && pList->list())
        pList->list()->removeAllItems();
    return out;
}

} // namespace testsupport
