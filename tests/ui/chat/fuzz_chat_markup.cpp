// Any chat text and extra text through the markup parse: text runs stay valid UTF-8, no more
// elements than tokens, link kinds are known, the pool is back after each input, and the same
// input parses the same way twice.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "chat_fuzz_world.h"
#include "platform/engine/utf8.h"
#include "ui/chat/link_element_node.h"

namespace {

bool ValidUtf8(const std::string &s) {
    return eng::utf8Encode(eng::utf8Decode(s)) == s;
}

std::string Key(const std::vector<KChatElementDesc> &list) {
    std::string k;
    for (const KChatElementDesc &d : list)
        k += std::to_string(d.kind) + "|" + d.text + "|" + std::to_string(d.codePoint) + "|" +
             std::to_string(d.linkKind) + "|" + d.linkData + "|" + std::to_string(d.colourCode) + "|" + d.font + "|" +
             std::to_string(d.size) + "|" + std::to_string(d.colour.r) + std::to_string(d.colour.g) +
             std::to_string(d.colour.b) + "\n";
    return k;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    chattest::StartChatFuzzWorld(true);
    if (size == 0)
        return 0;
    const bool bMarkup = data[0] & 1;
    const std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
    // The first byte: markup on or off, and how many bytes of the rest are the text.
    const size_t nSplit = std::min<size_t>(data[0] >> 1, rest.size());
    const std::string text = rest.substr(0, nSplit);
    const std::string extra = rest.substr(nSplit);
    const int nUsed = ItemSet.GetUsedCount();
    const std::vector<KChatElementDesc> a =
        Emoji::parseRichText(bMarkup, text, extra.empty() ? nullptr : extra.c_str(), eng::Color3B(1, 2, 3), "F", 14);
    if (ItemSet.GetUsedCount() != nUsed)
        std::abort();
    if (a.size() > Emoji::breakEmojiAndText(text).size())
        std::abort();
    for (const KChatElementDesc &d : a) {
        if (d.kind == KChatElementDesc::TEXT && !ValidUtf8(d.text))
            std::abort();
        if ((d.kind == KChatElementDesc::LINK || d.kind == KChatElementDesc::PICTURE) &&
            (d.linkKind < 0 || d.linkKind > LINK_KIND_LAST))
            std::abort();
    }
    const std::vector<KChatElementDesc> b =
        Emoji::parseRichText(bMarkup, text, extra.empty() ? nullptr : extra.c_str(), eng::Color3B(1, 2, 3), "F", 14);
    if (Key(a) != Key(b))
        std::abort();
    return 0;
}
