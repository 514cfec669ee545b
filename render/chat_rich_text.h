#pragma once

// Chat lines as rich-text elements (emoji pictures among the text). The chat layer registers its
// builder at start-up; until then one plain text element stands in.

#include <string>

#include "platform/engine/geometry.h"

namespace eng {
class RichText;
}

class iChatRichTextBuilder {
public:
    // Appends the elements of a UTF-8 chat text to the rich text.
    virtual void Append(eng::RichText *pRich, const std::string &text, const eng::Color3B &colour,
                        const std::string &font, float fSize) = 0;

protected:
    ~iChatRichTextBuilder() = default;
};

// Registers the builder (null: the built-in one). Returns the previous one.
iChatRichTextBuilder *g_SetChatRichTextBuilder(iChatRichTextBuilder *pBuilder);
// The registered builder, or the built-in one.
iChatRichTextBuilder &g_ChatRichTextBuilder();
// Calls the built-in builder has served since start-up.
int g_DefaultChatRichTextCalls();
