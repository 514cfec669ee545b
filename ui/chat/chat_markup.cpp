/*
 * Turns a line of chat text into a flat sequence of element descriptions: text, emoji, links and
 * pictures, each with the colour, font and size in force at that point. parseRichTextInto drives
 * the work: breakEmojiAndTextInto decodes the UTF-8, replaces the catalogue's short codes and
 * splits the result into tokens, then KMarkupParser writes the descriptions. When a message
 * carries extra data, its tags can only become voice or item links; markup is tried only without
 * such data. A tag that is not accepted is kept as text. Parser and buffers are static, so a parse
 * must finish before the next one starts.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/code_page.h"
#include "base/encode_text.h"
#include "core/player/item.h"
#include "core/player/item_set.h"
#include "core/world/sub_world_set.h"
#include "platform/engine/utf8.h"
#include "ui/chat/chat_utf.h"
#include "ui/chat/emoji.h"
#include "ui/chat/link_element_node.h"
#include "ui/chat/voice_clip_store.h"

namespace {

using U32 = std::vector<uint32_t>;

// Both marks are dropped when they directly follow an emoji; anywhere else they stay in the text.
constexpr uint32_t kVariationSelector = 0xFE0F;
constexpr uint32_t kZeroWidthJoiner = 0x200D;

struct KNamedColour {
    const char *name;
    uint8_t r, g, b;
};
const KNamedColour kColourNames[] = {
    {"Black", 0, 0, 0},      {"White", 255, 255, 255}, {"Red", 255, 0, 0},       {"r", 255, 0, 0},
    {"Green", 0, 255, 0},    {"g", 0, 255, 0},         {"Blue", 100, 100, 255},  {"b", 100, 100, 255},
    {"Yellow", 255, 255, 0}, {"yel", 255, 255, 0},     {"Orange", 252, 171, 58}, {"Pink", 255, 0, 200},
    {"Cyan", 0, 255, 255},   {"Metal", 246, 255, 117}, {"Wood", 0, 255, 120},    {"Water", 78, 124, 255},
    {"Fire", 255, 90, 0},    {"Earth", 254, 207, 179}, {"Gold", 255, 199, 0},    {"Gray", 189, 190, 189},
};

// The whole name has to match, so "r" and "Red" need separate entries. The casts keep bytes above
// 127 within the range std::tolower accepts.
bool EqualNoCase(const std::string &a, const char *b) {
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A string shorter than the prefix compares as different; nothing is read past its end.
bool StartsWith(const std::string &s, const char *p) {
    return s.compare(0, std::strlen(p), p) == 0;
}

// A decimal 32-bit number with optional leading blanks, and nothing after it.
bool ParseInt(const std::string &s, int *pOut) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool bNeg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        bNeg = s[i++] == '-';
    // A lone sign, an empty string or nothing but blanks is not a number.
    if (i >= s.size())
        return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
        // Testing after every digit keeps the 64-bit sum from overflowing, however long the text.
        // 2147483648 passes here because "-2147483648" is a valid int; the same digits without the
        // minus fail at the later test.
        if (v > 2147483648LL)
            return false;
    }
    if (bNeg)
        v = -v;
    if (v > 2147483647LL)
        return false;
    *pOut = static_cast<int>(v);
    return true;
}

// Comma-separated fields as a text stream reads them: an empty last field is no field.
std::vector<std::string> Pieces(const std::string &s) {
    std::vector<std::string> out;
    size_t start = 0;
    // An empty string gives no pieces, ",a" gives an empty piece and "a", and "a,b," gives two.
    // Callers choose a tag's form by this count.
    while (start < s.size()) {
        const size_t comma = s.find(',', start);
        if (comma == std::string::npos) {
            out.push_back(s.substr(start));
            break;
        }
        out.push_back(s.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

// Letters, digits, ".", "_" and "-", optionally after "fonts/": never a path elsewhere.
bool PlainFontName(const std::string &name) {
    // The prefix is taken off before the check, so its slash is the only one that can pass:
    // "fonts/a/b" is refused, and so is "fonts/" alone.
    std::string rest = StartsWith(name, "fonts/") ? name.substr(6) : name;
    if (rest.empty())
        return false;
    for (unsigned char c : rest)
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

// Wraps rather than clamps: 300 becomes 44 and -1 becomes 255. The added 256 is needed because %
// keeps the sign of a negative number.
uint8_t Mod256(int n) {
    return static_cast<uint8_t>(((n % 256) + 256) % 256);
}

// Writes the pieces into descriptions it is handed and keeps its style stacks between texts:
// a plain line is parsed without allocating once their strings have room.
class KMarkupParser {
public:
    // Has to run before each text: it puts the defaults at the bottom of the three stacks and
    // starts writing again at the first description. The size loses its fraction here. The output
    // vector is only borrowed and must outlive the parse.
    void Reset(const eng::Color3B &colour, const std::string &font, float fSize, std::vector<KChatElementDesc> *pOut) {
        m_Colours.assign(1, colour);
        m_Sizes.assign(1, static_cast<int>(fSize));
        m_Fonts.resize(1);
        m_Fonts[0] = font;
        m_pOut = pOut;
        m_nOut = 0;
    }
    size_t Count() const { return m_nOut; }

    void Text(const std::string &text) { Styled(KChatElementDesc::TEXT).text = text; }
    void Emoji(uint32_t cp) { Styled(KChatElementDesc::EMOJI).codePoint = cp; }
    void Link(int nKind, const std::string &label, const std::string &data, int nColourCode) {
        KChatElementDesc &d = Styled(KChatElementDesc::LINK);
        d.text = label;
        d.linkKind = nKind;
        d.linkData = data;
        d.colourCode = nColourCode;
    }

    // A tag token with markup on; false when it is shown as text.
    bool Tag(const std::string &tag) {
        // The token must end in ">", which the caller checks. The first "=" splits it, so
        // "<link=a,b=c>" has the value "a,b=c"; without "=" the value is empty.
        const size_t eq = tag.find('=');
        const std::string value = eq == std::string::npos ? "" : tag.substr(eq + 1, tag.rfind('>') - eq - 1);
        if (StartsWith(tag, "<c=") || StartsWith(tag, "<color="))
            return Colour(tag, value);
        // A style ends with its own tag without a value, so "<c=Red>hot<c>" colours only "hot".
        // "</c>" matches nothing here and is shown as text.
        if (StartsWith(tag, "<c>") || StartsWith(tag, "<color>"))
            return Pop(m_Colours);
        if (StartsWith(tag, "<font=")) {
            int n = 0;
            if (!ParseInt(value, &n))
                return false;
            // A size outside the limits changes nothing, yet the tag still counts as handled and
            // is not shown.
            if (n >= ::Emoji::FONT_SIZE_MIN && n <= ::Emoji::FONT_SIZE_MAX)
                m_Sizes.push_back(n);
            return true;
        }
        if (StartsWith(tag, "<font>"))
            return Pop(m_Sizes);
        if (StartsWith(tag, "<fn=")) {
            if (PlainFontName(value))
                m_Fonts.push_back(value);
            return true;
        }
        if (StartsWith(tag, "<fn>"))
            return Pop(m_Fonts);
        if (StartsWith(tag, "<pos="))
            return Position(value);
        if (StartsWith(tag, "<npcpos="))
            return NpcPosition(value);
        if (StartsWith(tag, "<cb=") || StartsWith(tag, "<link=")) {
            const std::vector<std::string> p = Pieces(value);
            // Exactly a label and its data: "<link=Site,page>" shows "Site" and carries "page". A
            // further comma inside the data makes three pieces, and the whole tag is then shown as
            // text.
            if (p.size() != 2)
                return false;
            Link(StartsWith(tag, "<cb=") ? LINK_KIND_COMMAND : LINK_KIND_WEB, p[0], p[1], LINK_COLOUR_PLACE);
            return true;
        }
        if (StartsWith(tag, "<img="))
            return Picture(value);
        return false;
    }

private:
    // The next description, cleared to the style on top of the stacks.
    KChatElementDesc &Styled(KChatElementDesc::Kind kind) {
        // Descriptions left from an earlier text are reused, so every field has to be set again
        // below; a field added to the struct needs its reset here too. The returned reference
        // holds only until the next call, since emplace_back can move the elements.
        if (m_pOut->size() <= m_nOut)
            m_pOut->emplace_back();
        KChatElementDesc &d = (*m_pOut)[m_nOut++];
        d.kind = kind;
        d.text.clear();
        d.colour = m_Colours.back();
        d.font = m_Fonts.back();
        d.size = m_Sizes.back();
        d.codePoint = 0;
        d.linkKind = 0;
        d.linkData.clear();
        d.colourCode = 0;
        d.sprPath.clear();
        return d;
    }
    template <class T> static bool Pop(std::vector<T> &stack) {
        // The bottom entry stays, so surplus closing tags fall back to the line's defaults and
        // back() is valid at all times after Reset.
        if (stack.size() > 1)
            stack.pop_back();
        return true;
    }

    bool Colour(const std::string &tag, const std::string &value) {
        // The whole tag is split, not the value: "<c=10,20,300>" gives "<c=10", "20" and "300>".
        // That is why the first piece is cut after its "=" and the last loses its final character
        // below; the result is 10, 20, 44.
        const std::vector<std::string> p = Pieces(tag);
        if (p.size() == 1) {
            for (const KNamedColour &c : kColourNames)
                if (EqualNoCase(value, c.name)) {
                    m_Colours.push_back(eng::Color3B(c.r, c.g, c.b));
                    return true;
                }
            // A single value that is no known name is converted by TEncodeColor and read as red,
            // green and blue from the high byte down, so a one-piece colour tag is accepted
            // whatever it holds.
            const uint32_t v = static_cast<uint32_t>(TEncodeColor(value.c_str()));
            m_Colours.push_back(eng::Color3B((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
            return true;
        }
        if (p.size() != 3 || p[2].empty())
            return false;
        int r = 0, g = 0, b = 0;
        const size_t eq = p[0].find('=');
        if (eq == std::string::npos || !ParseInt(p[0].substr(eq + 1), &r) || !ParseInt(p[1], &g) ||
            !ParseInt(p[2].substr(0, p[2].size() - 1), &b))
            return false;
        m_Colours.push_back(eng::Color3B(Mod256(r), Mod256(g), Mod256(b)));
        return true;
    }

    bool Position(const std::string &value) {
        const std::vector<std::string> p = Pieces(value);
        int nMap = 0, nX = 0, nY = 0;
        char label[::Emoji::MAP_NAME_SIZE + 48];
        // Three numbers are map, x and y, and the map's name is looked up; with four pieces the
        // first is the name to show. The label has x divided by 8 and y by 16, while the link data
        // keeps the undivided numbers: x 1600 and y 3200 show as 200,200.
        if (p.size() == 3) {
            if (!ParseInt(p[0], &nMap) || !ParseInt(p[1], &nX) || !ParseInt(p[2], &nY))
                return false;
            static constexpr auto kNoName = g_MakeTcvn("Bản đồ không tên");
            char name[::Emoji::MAP_NAME_SIZE] = {};
            if (!g_SubWorldSet.GetWorldNameFromID(static_cast<unsigned>(nMap), name, sizeof(name)) || !name[0])
                std::snprintf(name, sizeof(name), "%s", kNoName.c_str());
            std::snprintf(label, sizeof(label), "%s,%d,%d", name, nX / 8, nY / 16);
            // The label is put together in TCVN3, as the fallback name is, and converted once as a
            // whole. The four-piece form below uses its name as it came, without conversion.
            Link(LINK_KIND_POSITION, tcvn2utf8(label, 1), value, LINK_COLOUR_PLACE);
            return true;
        }
        if (p.size() == 4) {
            if (!ParseInt(p[1], &nMap) || !ParseInt(p[2], &nX) || !ParseInt(p[3], &nY))
                return false;
            Link(LINK_KIND_POSITION, p[0] + "," + std::to_string(nX / 8) + "," + std::to_string(nY / 16),
                 Data(nMap, nX, nY), LINK_COLOUR_PLACE);
            return true;
        }
        return false;
    }

    bool NpcPosition(const std::string &value) {
        const std::vector<std::string> p = Pieces(value);
        int nMap = 0, nX = 0, nY = 0;
        if (p.size() != 4 || !ParseInt(p[1], &nMap) || !ParseInt(p[2], &nX) || !ParseInt(p[3], &nY))
            return false;
        // Only the name is shown, cut to the limit in bytes; the coordinates go into the data
        // alone, in the same "map,x,y" form as for other positions.
        Link(LINK_KIND_POSITION, p[0].substr(0, ::Emoji::NPC_NAME_MAX), Data(nMap, nX, nY), LINK_COLOUR_PLACE);
        return true;
    }

    static std::string Data(int nMap, int nX, int nY) {
        return std::to_string(nMap) + "," + std::to_string(nX) + "," + std::to_string(nY);
    }

    bool Picture(const std::string &value) {
        // The path ends with the first ".spr" and what follows is the item data: "a.spr123" gives
        // the path "a.spr" and the data "123". The check comes before Styled, so a refused tag
        // leaves no half-filled description behind.
        const size_t at = value.find(".spr");
        if (at == std::string::npos)
            return false;
        KChatElementDesc &d = Styled(KChatElementDesc::PICTURE);
        d.sprPath = value.substr(0, at + 4);
        d.linkKind = LINK_KIND_ITEM;
        d.linkData = value.substr(at + 4);
        return true;
    }

    // The top of each stack is the style given to the next description.
    std::vector<eng::Color3B> m_Colours;
    std::vector<int> m_Sizes;
    std::vector<std::string> m_Fonts;
    std::vector<KChatElementDesc> *m_pOut = nullptr;
    // Number of descriptions written for the current text; the vector may hold older ones beyond
    // it.
    size_t m_nOut = 0;
};

// Each occurrence of the code becomes the code point; ":" and a letter only between non-words.
void ReplaceShortCode(U32 &text, const U32 &code, uint32_t cp) {
    const size_t m = code.size();
    // The empty code has to be turned away here, because code[0] is read below.
    if (m == 0 || text.size() < m)
        return;
    const bool bWordCode = m == 2 && code[0] == ':' && code[1] < 128 && std::isalpha(static_cast<int>(code[1]));
    // Most codes are not in a given line: nothing is copied until the first occurrence.
    const auto first = std::search(text.begin(), text.end(), code.begin(), code.end());
    if (first == text.end())
        return;
    const size_t n = text.size();
    size_t i = static_cast<size_t>(first - text.begin());
    U32 out;
    out.reserve(n);
    out.assign(text.begin(), first);
    while (i < n) {
        // The length test must come before std::equal, which would otherwise read past the end of
        // the text.
        if (text[i] != code[0] || i + m > n ||
            !std::equal(code.begin(), code.end(), text.begin() + static_cast<long>(i))) {
            out.push_back(text[i++]);
            continue;
        }
        // Neighbours are looked up in the text as it was passed in, not in the output. When the
        // code is refused both characters are copied at once; no match can be skipped, since the
        // second is a letter and the code starts with ":".
        if (bWordCode && ((i > 0 && isWordByte(text[i - 1])) || (i + 2 < n && isWordByte(text[i + 2])))) {
            out.push_back(text[i]);
            out.push_back(text[i + 1]);
            i += 2;
            continue;
        }
        out.push_back(cp);
        i += m;
    }
    text.swap(out);
}

struct KSearchCode {
    U32 code;
    uint32_t codePoint;
};

// The catalogue's codes as code points, made again when the catalogue changes.
const std::vector<KSearchCode> &SearchCodes() {
    // Entries without a code point or short code are left out. The order is the catalogue's and it
    // matters: if ":)" comes before ":))", the longer one turns into the emoji and a ")".
    static std::vector<KSearchCode> s_codes;
    static unsigned s_nGeneration = ~0u;
    if (s_nGeneration != Emoji::catalogueGeneration()) {
        s_codes.clear();
        for (const EmojiItem &e : Emoji::catalogue())
            if (e.codePoint != 0 && !e.shortCode.empty())
                s_codes.push_back({eng::utf8Decode(e.shortCode), e.codePoint});
        s_nGeneration = Emoji::catalogueGeneration();
    }
    return s_codes;
}

} // namespace

std::vector<uint32_t> Emoji::utf8ToUtf32(const std::string &text) {
    return eng::utf8Decode(text);
}

std::string Emoji::utf32ToUtf8(const std::vector<uint32_t> &text) {
    std::string out;
    for (uint32_t cp : text)
        unicode2utf(out, cp);
    return out;
}

std::vector<std::vector<uint32_t>> Emoji::breakEmojiAndText(const std::string &text) {
    std::vector<U32> tokens;
    U32 cps;
    // The buffer can end with an empty spare token, so it is cut to the returned count.
    tokens.resize(breakEmojiAndTextInto(text, cps, tokens));
    return tokens;
}

// Returns how many tokens are valid; the vector may be longer, and what lies beyond the count is
// left over. "a<c=r>b" gives "a", "<c=r>" and "b".
size_t Emoji::breakEmojiAndTextInto(const std::string &text, std::vector<uint32_t> &cps,
                                    std::vector<std::vector<uint32_t>> &tokens) {
    eng::utf8DecodeInto(text.data(), text.size(), cps);
    // Replacing only ever removes characters, so what the text held at first bounds what to try.
    bool seen[128] = {};
    for (uint32_t c : cps)
        if (c < 128)
            seen[c] = true;
    // A code whose first character is ASCII and absent from the line is skipped without a search;
    // codes starting with another character are always tried.
    for (const KSearchCode &c : SearchCodes())
        if (c.code[0] >= 128 || seen[c.code[0]])
            ReplaceShortCode(cps, c.code, c.codePoint);
    size_t nTokens = 0;
    // The token being filled is tokens[nTokens]; its room is kept from earlier texts.
    auto run = [&]() -> U32 & {
        if (tokens.size() <= nTokens)
            tokens.emplace_back();
        return tokens[nTokens];
    };
    run().clear();
    // Closes the current token if it holds anything and empties the next slot, which may still
    // contain characters from an earlier text.
    auto emit = [&] {
        if (!run().empty()) {
            ++nTokens;
            run().clear();
        }
    };
    bool bInTag = false;
    for (size_t i = 0; i < cps.size(); ++i) {
        const uint32_t c = cps[i];
        if (itemOf(c)) {
            emit();
            run().push_back(c);
            emit();
            // A presentation selector or joiner after an emoji belongs to it.
            while (i + 1 < cps.size() && (cps[i + 1] == kVariationSelector || cps[i + 1] == kZeroWidthJoiner))
                ++i;
        } else if (c == '<') {
            // A new "<" closes whatever came before, even an open tag: "<a<b>" gives "<a" and
            // "<b>". A ">" with no tag open is ordinary text.
            emit();
            run().push_back(c);
            bInTag = true;
        } else if (c == '>' && bInTag) {
            run().push_back(c);
            emit();
            bInTag = false;
        } else {
            run().push_back(c);
        }
    }
    // The last run has no delimiter after it; without this call the end of the line would be lost.
    emit();
    return nTokens;
}

std::vector<KChatElementDesc> Emoji::parseRichText(bool bMarkup, const std::string &text, const char *pExtra,
                                                   const eng::Color3B &colour, const std::string &font, float fSize) {
    std::vector<KChatElementDesc> out;
    out.resize(parseRichTextInto(bMarkup, text, pExtra, colour, font, fSize, out));
    return out;
}

size_t Emoji::parseRichTextInto(bool bMarkup, const std::string &text, const char *pExtra, const eng::Color3B &colour,
                                const std::string &font, float fSize, std::vector<KChatElementDesc> &out) {
    // Kept between texts (main thread only): their room serves the next line.
    static KMarkupParser s_parser;
    static U32 s_cps;
    static std::vector<U32> s_tokens;
    static std::string s_token;
    KMarkupParser &parser = s_parser;
    parser.Reset(colour, font, fSize, &out);
    const bool bExtra = pExtra && pExtra[0];
    const size_t nTokens = breakEmojiAndTextInto(text, s_cps, s_tokens);
    for (size_t k = 0; k < nTokens; ++k) {
        const U32 &token = s_tokens[k];
        if (token.size() == 1 && itemOf(token[0])) {
            parser.Emoji(token[0]);
            continue;
        }
        std::string &t = s_token;
        t.clear();
        for (uint32_t cp : token)
            unicode2utf(t, cp);
        // An unclosed "<abc" fails this test and so stays text, as do the two halves of a tag that
        // an emoji has split.
        const bool bTag = token.size() >= 2 && token.front() == '<' && token.back() == '>';
        if (!bTag) {
            parser.Text(t);
            continue;
        }
        if (bExtra && pExtra[0] == '#') {
            // Only a clip this client received and wrote itself plays.
            const std::string path = pExtra + 1;
            if (KVoiceClipStore::instance().IsClip(path))
                parser.Link(LINK_KIND_VOICE, t, path, 0);
            else
                parser.Text(t);
            continue;
        }
        if (bExtra) {
            // A real item is built from the data for each tag, just to learn its name and quality,
            // and has to be removed again before moving on, whether or not a link was made.
            const int n = createItemByBuff(pExtra);
            bool bLinked = false;
            if (n > 0) {
                // strnlen stops at the end of the array should the name have no terminator.
                const std::string name =
                    tcvn2utf8(Item[n].m_szName, strnlen(Item[n].m_szName, sizeof(Item[n].m_szName)), 1);
                if (!name.empty() && t.find(name) != std::string::npos) {
                    // The tag must contain the item's own name, so the label cannot announce a
                    // different item. The whole token, brackets included, becomes the label. The
                    // quality is read here because the item is gone after Remove.
                    parser.Link(LINK_KIND_ITEM, t, pExtra, Item[n].GetQuality());
                    bLinked = true;
                }
                ItemSet.Remove(n);
            }
            if (!bLinked)
                parser.Text(t);
            continue;
        }
        // Tag runs only with markup on; when it returns false it has added no description, so the
        // token appears once, as text.
        if (!bMarkup || !parser.Tag(t))
            parser.Text(t);
    }
    return parser.Count();
}
