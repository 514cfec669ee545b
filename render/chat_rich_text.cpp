/*
 * Hands out the builder that turns chat text into rich-text elements: the registered one, or a
 * built-in one that adds the whole text as a single element.
 */
#include "render/chat_rich_text.h"

#include "platform/engine/rich_text.h"

namespace {

class KPlainChatRichText : public iChatRichTextBuilder {
public:
    void Append(eng::RichText *pRich, const std::string &text, const eng::Color3B &colour, const std::string &font,
                float fSize) override {
        // Counted before the null check, so a call without a target counts too.
        ++m_nCalls;
        if (!pRich)
            return;
        if (eng::RichElementText *e = eng::RichElementText::create(0, colour, 255, text, font, fSize))
            pRich->pushBackElement(e);
    }
    int m_nCalls = 0;
};

KPlainChatRichText &Plain() {
    static KPlainChatRichText s;
    return s;
}
iChatRichTextBuilder *s_pBuilder = nullptr;

} // namespace

iChatRichTextBuilder *g_SetChatRichTextBuilder(iChatRichTextBuilder *pBuilder) {
    // Only the pointer is kept, so a builder must outlive its registration. The old pointer, null
    // for the built-in one, can be passed back to restore it.
    iChatRichTextBuilder *pOld = s_pBuilder;
    s_pBuilder = pBuilder;
    return pOld;
}

iChatRichTextBuilder &g_ChatRichTextBuilder() {
    return s_pBuilder ? *s_pBuilder : Plain();
}

int g_DefaultChatRichTextCalls() {
    return Plain().m_nCalls;
}
