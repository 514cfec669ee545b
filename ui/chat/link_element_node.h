#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/rich_text.h"

namespace eng {
class Texture;
}

// What a chat link does when tapped; the element's tag is its kind.
enum KChatLinkKind {
    LINK_KIND_ITEM = 0,     // an item description text: opens the item's description
    LINK_KIND_VOICE = 1,    // a received clip's path: plays it
    LINK_KIND_POSITION = 2, // "map,x,y": walks there
    LINK_KIND_COMMAND = 3,  // a text command for the game server
    LINK_KIND_WEB = 4,      // a web address: opens after the player agrees
    LINK_KIND_LAST = LINK_KIND_WEB,
};

// Colour codes of text links: item qualities 1..5 and the links of places and commands.
enum KChatLinkColour {
    LINK_COLOUR_QUALITY_1 = 1,
    LINK_COLOUR_QUALITY_2 = 2,
    LINK_COLOUR_QUALITY_3 = 3,
    LINK_COLOUR_QUALITY_4 = 4,
    LINK_COLOUR_QUALITY_5 = 5,
    LINK_COLOUR_PLACE = 1000,
};

// A tappable element of a chat rich text: a one-item menu (a label with an underline, or a
// picture) carrying the link's kind and data. The layout comes from "ui_panels.ini".
class LinkElementNode : public eng::RichElementCustomNode {
public:
    enum { UNDERLINE_HEIGHT = 2, WEB_ADDRESS_MAX = 255, WEB_TITLE_SIZE = 16, WEB_BUTTON_FONT_SIZE = 14 };
    enum { WEB_BUTTON_REFUSE = 0, WEB_BUTTON_AGREE = 1 };

    // The text form; null when it cannot be built.
    static LinkElementNode *create(int nKind, const std::string &label, const std::string &data, int nColourCode,
                                   const std::string &fontName, float fFontSize, uint8_t opacity);
    // The picture form (item pictures): white, opaque.
    static LinkElementNode *create(int nKind, eng::Texture *pTexture, const std::string &data, float fWidth,
                                   float fHeight);

    bool init(int nKind, const std::string &label, const std::string &data, int nColourCode,
              const std::string &fontName, float fFontSize, uint8_t opacity);
    bool init(int nKind, eng::Texture *pTexture, const std::string &data, float fWidth, float fHeight);

    // The menu item's tap.
    void onLinkSelected(eng::Ref *pSender);

    int linkKind() const { return m_nLinkKind; }
    const std::string &linkData() const { return m_sLinkData; }

    // The label colour of a colour code.
    static eng::Color3B ColourOf(int nColourCode);
    static eng::Color3B PressedColour() { return eng::Color3B(255, 101, 156); }

    // What a tap of that kind and data does (the menu keeps copies, not the element).
    static void Activate(int nKind, const std::string &data);

    LinkElementNode();
    ~LinkElementNode() override;

private:
    int32_t m_nLinkKind = 0;
    std::string m_sLinkData;
};

// "map,x,y" of a position link; false when map <= 0 or x or y lies outside 1..65535.
bool ChatLinkReadPosition(const char *pData, int *pMap, int *pX, int *pY);
// An address a web link may open: "http://" or "https://" (any case), then 1 or more bytes, at
// most 255 bytes in all, only the bytes 0x21..0x7E.
bool ChatLinkIsWebAddress(const std::string &address);
