#pragma once

#include <string>

namespace eng {
class RichText;
struct Color3B;
} // namespace eng

// Fills a timer gauge's rich text with a UTF-8 text: one text element in the colour, font and
// size given. The chat markup (emoji, links) joins once the chat rich-text builder is there.
void g_AppendGaugeRichText(eng::RichText *pRich, const std::string &text, const eng::Color3B &colour,
                           const char *pFont, float fSize);
