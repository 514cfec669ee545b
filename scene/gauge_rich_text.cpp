/*
 * Turns a string into one opaque rich-text element and appends it to the target, doing nothing for
 * a null target.
 */
#include "scene/gauge_rich_text.h"

#include "platform/engine/rich_text.h"

void g_AppendGaugeRichText(eng::RichText *pRich, const std::string &text, const eng::Color3B &colour,
                           const char *pFont, float fSize) {
    if (!pRich)
        return;
    if (eng::RichElementText *e = eng::RichElementText::create(0, colour, 255, text, pFont ? pFont : "", fSize))
        pRich->pushBackElement(e);
}
