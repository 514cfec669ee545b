#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/geometry.h"
#include "platform/host/host.h"

namespace eng {
class RichText;
}

// One catalogue entry: hint, short code, animation and code point.
struct EmojiItem {
    std::string tip;       // UTF-8
    std::string shortCode; // ASCII
    std::string sprPath;
    uint32_t codePoint = 0; // 0: its short code is not in the fixed table
};

// What one piece of a chat text becomes: a text run, an emoji, a link or a picture link, each in
// the style that was on top of the stacks.
struct KChatElementDesc {
    enum Kind { TEXT, EMOJI, LINK, PICTURE };
    Kind kind = TEXT;
    std::string text; // the run, or the link's label
    eng::Color3B colour;
    std::string font;
    int size = 0;
    uint32_t codePoint = 0; // EMOJI
    int linkKind = 0;       // LINK, PICTURE (KChatLinkKind)
    std::string linkData;
    int colourCode = 0;  // LINK (KChatLinkColour)
    std::string sprPath; // PICTURE
};

// The emoji catalogue, short codes, and chat texts as rich-text elements. Main thread only,
// except hostEmojiList.
class Emoji {
public:
    // The item description text of an item link is read up to this many bytes (the longest text
    // an item writes).
    enum { ITEM_TEXT_MAX = 565, ITEM_TEXT_FIELDS = 15, ITEM_TEXT_NO_DURABILITY = -2 };
    enum { CATALOGUE_VALUE_SIZE = 128, SPR_PATH_MAX = 127, MAP_NAME_SIZE = 80, NPC_NAME_MAX = 79 };
    enum { TEXT_ELEMENT_TAG = 2, FONT_SIZE_MIN = 1, FONT_SIZE_MAX = 72 };
    static constexpr const char *kCatalogueFile = "\\Ui\\表情大全.ini";
    static constexpr float kEmojiFrameSeconds = 0.3f;

    // A temporary pool item rebuilt from an item description text (the fields in the order
    // KItem::GetPropString writes them): its pool index, or 0 for a null or empty text or when
    // the pool refuses it. The caller removes the item (ItemSet.Remove).
    static int createItemByBuff(const char *pText);

    // ---- The catalogue
    // The fixed short-code table into the code map (a repeated call changes nothing).
    static void initEmojiCodeMap();
    // Reads the catalogue file; rebuilds the list, overwrites map entries, caches each frame 0
    // and rebuilds the host's copy.
    static void loadEmoji();
    // The catalogue, loaded first when it was never loaded or is empty.
    static const std::vector<EmojiItem> &getEmojList();
    // Emoji past U+FFFE that the catalogue knows become their short codes.
    static std::string replaceEmojToShortCode(const std::string &text);
    // The code point of a fixed short code, 0 when it has none.
    static uint32_t codePointOf(const std::string &shortCode);
    // The catalogue entry that draws a code point, null when it is no emoji.
    static const EmojiItem *itemOf(uint32_t codePoint);
    // The host's copy of the catalogue (any thread): what the last load made, empty before it.
    static std::vector<host::EmojiEntry> hostEmojiList();
    // The list as it stands (no load), and a number that changes whenever it may have changed.
    static const std::vector<EmojiItem> &catalogue() { return mEmojList; }
    static unsigned catalogueGeneration() { return s_nGeneration; }
    // The list, the maps and the host's copy emptied and the loaded flag cleared: the next use
    // reads the catalogue again (from a package list opened since).
    static void unloadEmoji();

    // ---- Chat texts
    static std::vector<uint32_t> utf8ToUtf32(const std::string &text);
    static std::string utf32ToUtf8(const std::vector<uint32_t> &text);
    // Emoji code points, tags and runs of other text.
    static std::vector<std::vector<uint32_t>> breakEmojiAndText(const std::string &text);
    // The same into tokens (its first n, returned), the code points decoded into cps; every
    // buffer keeps its room for the next text.
    static size_t breakEmojiAndTextInto(const std::string &text, std::vector<uint32_t> &cps,
                                        std::vector<std::vector<uint32_t>> &tokens);
    // The pieces of a text: with markup the tags style and link, without it they are text; an
    // extra text ("#" and a clip path, or an item description text) turns a tag token into a
    // voice or item link.
    static std::vector<KChatElementDesc> parseRichText(bool bMarkup, const std::string &text, const char *pExtra,
                                                       const eng::Color3B &colour, const std::string &font,
                                                       float fSize);
    // The same into out (its first n, returned), keeping the room of every description.
    static size_t parseRichTextInto(bool bMarkup, const std::string &text, const char *pExtra,
                                    const eng::Color3B &colour, const std::string &font, float fSize,
                                    std::vector<KChatElementDesc> &out);
    // Appends the elements of a text to the rich text, lays it out and starts the emoji.
    static void genRichElement(bool bMarkup, eng::RichText *pRich, const std::string &text, const char *pExtra,
                               const eng::Color3B &colour, const std::string &font, float fSize);
    // The elements from nFirst on become those of a text (the ones past it go), laid out, the
    // emoji started: a row shown again for a new line reuses its text elements and labels, and a
    // plain line allocates nothing once they have grown.
    static void setRichElements(bool bMarkup, eng::RichText *pRich, int nFirst, const std::string &text,
                                const char *pExtra, const eng::Color3B &colour, const std::string &font, float fSize);

private:
    static std::vector<EmojiItem> mEmojList;
    static bool s_bLoaded;
    static unsigned s_nGeneration;
};

// At start-up: the rich-text builder of the renderer, the start scene's catalogue request and the
// host's emoji list.
void g_RegisterChatServices();
