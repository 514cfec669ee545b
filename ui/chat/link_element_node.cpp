/*
 * Builds the tappable parts of a chat text and carries out what a tap asks for. Each create runs
 * an init that wraps a label or picture in a one-item menu, kept in m_node, with a callback that
 * holds its own copies of the kind and data. A tap reaches Activate, which sends the data to the
 * handler of its kind. Positions and web addresses are checked there, at the tap, and not when the
 * link is built.
 */
#include "ui/chat/link_element_node.h"

#include <cctype>
#include <cstring>

#include "base/ini_file.h"
#include "core/player/item.h"
#include "core/player/item_set.h"
#include "core/player/player.h"
#include "core/world/client_protocol.h"
#include "core/world/game_world.h"
#include "core/world/scene_place_if.h"
#include "core/world/sub_world.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "platform/host/host.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/layout.h"
#include "ui/base/map_walk.h"
#include "ui/base/popup_layer.h"
#include "ui/chat/audio_message.h"
#include "ui/chat/emoji.h"
#include "ui/items/item_records.h"
#include "ui/items/item_window.h"

namespace {

// The item description popup of an item link: no place in a grid, a whole item of the pool.
enum { ITEM_LINK_CONTAINER = 5 };
enum { WEB_POPUP_Z = 1000 };
constexpr int kCoordMax = 65535;

// (0, 0) when the section or key is absent.
eng::Vec2 Anchor(const char *pSection) {
    return KuiLayout::Point(kPanelsLayoutFile, pSection, "AnchorPoint");
}

float Number(const char *pSection, const char *pKey) {
    return static_cast<float>(KuiLayout::Float(kPanelsLayoutFile, pSection, pKey));
}

// Holds the address while its confirmation is open: a child of the popup, which calls it
// before it goes.
class KuiWebLinkConfirm : public eng::Node {
public:
    static KuiWebLinkConfirm *create(const std::string &address) {
        KuiWebLinkConfirm *p = eng::createObject<KuiWebLinkConfirm>();
        if (p)
            p->m_sAddress = address;
        return p;
    }
    // Opens the address only for the agree button. A null button or any other tag closes the popup
    // with no further effect.
    void onClosed(eng::Node *pButton) {
        if (pButton && pButton->tag() == LinkElementNode::WEB_BUTTON_AGREE)
            host::current().openURL(m_sAddress.c_str());
    }

private:
    std::string m_sAddress;
};

void OpenWebConfirmation(const std::string &address) {
    eng::Scene *pScene = eng::Director::instance().runningScene();
    if (!pScene)
        return;
    PopupLayer *pBox = PopupLayer::create("ui/attribute_btn_1.png");
    KuiWebLinkConfirm *pHolder = KuiWebLinkConfirm::create(address);
    if (!pBox || !pHolder)
        return;
    // The title shows the complete address, so the player can read what will open before agreeing.
    pBox->setTitle(address.c_str(), LinkElementNode::WEB_TITLE_SIZE);
    pBox->addButton("ui/textbg2_1.png", "ui/textbg2_2.png", "Đồng ý", LinkElementNode::WEB_BUTTON_AGREE,
                    LinkElementNode::WEB_BUTTON_FONT_SIZE);
    pBox->addButton("ui/textbg2_1.png", "ui/textbg2_2.png", "Từ chối", LinkElementNode::WEB_BUTTON_REFUSE,
                    LinkElementNode::WEB_BUTTON_FONT_SIZE);
    pBox->addChild(pHolder);
    // The cast turns a member of KuiWebLinkConfirm into the general callback type. It holds only
    // because pHolder really is that class; pairing the callback with another node would be
    // undefined behaviour.
    pBox->setCallbackFunc(pHolder, static_cast<DialogCallback>(&KuiWebLinkConfirm::onClosed));
    pScene->addChild(pBox, WEB_POPUP_Z);
}

// Builds a temporary item from the link text, asks for its description and removes it again. An
// index of 0 or less means no item was made, so there is nothing to show or remove.
void OpenItemLink(const std::string &data) {
    const int n = Emoji::createItemByBuff(data.c_str());
    if (n <= 0)
        return;
    {
        KUiItemdObject o = {};
        o.nKind = 0;
        o.nIndex = n;
        o.nWidth = Item[n].m_btWidth;
        o.nHeight = Item[n].m_btHeight;
        o.nContainer = ITEM_LINK_CONTAINER;
        g_RequestItemDesc(DESC_KIND_ITEM, o, DESC_SOURCE_CHAT_LINK);
    }
    // Comes after the request, which is given the item's index and not a copy. Without it each
    // tapped item link would leave its item behind.
    ItemSet.Remove(n);
}

void WalkToLink(const std::string &data) {
    int nMap = 0, nX = 0, nY = 0;
    if (!ChatLinkReadPosition(data.c_str(), &nMap, &nX, &nY))
        return;
    // With a map walk object present it takes the whole job, other maps included, and gets x
    // undoubled.
    if (iMapWalk *pWorld = KMapWalkLink::Get()) {
        pWorld->RequestCrossMapPath(nMap, nX, nY);
        return;
    }
    // x in 16-unit steps, as the big map passes it.
    if (SubWorld && SubWorld[0].m_nMapID == nMap && g_pScenePlace)
        g_pScenePlace->SetPathFinder(2 * nX, nY);
}

} // namespace

// Reads three numbers with commas between them: "53,200,190" gives map 53, x 200, y 190, while
// "53,0,190" is refused for its x. The outputs are written only after all three pass, so on false
// the caller's variables are unchanged. Any of the output pointers may be null.
bool ChatLinkReadPosition(const char *pData, int *pMap, int *pX, int *pY) {
    if (!pData)
        return false;
    const char *p = pData;
    const int nMap = ZEF_StringGetInt(&p, 0);
    ZEF_StringSkipSymbol(&p, ',');
    const int nX = ZEF_StringGetInt(&p, 0);
    ZEF_StringSkipSymbol(&p, ',');
    const int nY = ZEF_StringGetInt(&p, 0);
    // Another player's numbers: the walk doubles x and packs both into 16 bits.
    if (nMap <= 0 || nX < 1 || nX > kCoordMax || nY < 1 || nY > kCoordMax)
        return false;
    if (pMap)
        *pMap = nMap;
    if (pX)
        *pX = nX;
    if (pY)
        *pY = nY;
    return true;
}

bool ChatLinkIsWebAddress(const std::string &address) {
    if (address.size() > LinkElementNode::WEB_ADDRESS_MAX)
        return false;
    auto startsWith = [&](const char *pPrefix) {
        const size_t n = std::strlen(pPrefix);
        if (address.size() <= n)
            return false;
        // Only the address is lowered, so pPrefix has to be given in lower case. The cast matters
        // because tolower is undefined for negative values other than EOF, which a plain char
        // above 0x7F may be.
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(address[i])) != pPrefix[i])
                return false;
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://"))
        return false;
    for (unsigned char c : address)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

// The base gets placeholders and no node; init puts in the real tag, colour, opacity and menu.
LinkElementNode::LinkElementNode() : eng::RichElementCustomNode(0, eng::Color3B(255, 255, 255), 255, nullptr) {}

LinkElementNode::~LinkElementNode() = default;

// Qualities 4 and 5 share one colour. A code without a case, such as 0, gives white.
eng::Color3B LinkElementNode::ColourOf(int nColourCode) {
    switch (nColourCode) {
    case LINK_COLOUR_QUALITY_1:
        return eng::Color3B(100, 100, 255);
    case LINK_COLOUR_QUALITY_2:
        return eng::Color3B(255, 0, 66);
    case LINK_COLOUR_QUALITY_3:
        return eng::Color3B(204, 51, 255);
    case LINK_COLOUR_QUALITY_4:
    case LINK_COLOUR_QUALITY_5:
        return eng::Color3B(255, 217, 78);
    case LINK_COLOUR_PLACE:
        return eng::Color3B(255, 255, 0);
    default:
        return eng::Color3B(255, 255, 255);
    }
}

LinkElementNode *LinkElementNode::create(int nKind, const std::string &label, const std::string &data, int nColourCode,
                                         const std::string &fontName, float fFontSize, uint8_t opacity) {
    // An element whose init fails was never given to autorelease, so it is deleted directly. A
    // successful one is returned autoreleased: a caller that wants to keep it must retain it or
    // hand it to an owner.
    LinkElementNode *p = new LinkElementNode();
    if (!p->init(nKind, label, data, nColourCode, fontName, fFontSize, opacity)) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

LinkElementNode *LinkElementNode::create(int nKind, eng::Texture *pTexture, const std::string &data, float fWidth,
                                         float fHeight) {
    LinkElementNode *p = new LinkElementNode();
    if (!p->init(nKind, pTexture, data, fWidth, fHeight)) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

bool LinkElementNode::init(int nKind, const std::string &label, const std::string &data, int nColourCode,
                           const std::string &fontName, float fFontSize, uint8_t opacity) {
    // m_node is set only at the end of a successful init, so a non-null value means the element is
    // already built. A second init would otherwise overwrite a retained menu without releasing it.
    if (m_node)
        return false;
    m_nLinkKind = nKind;
    m_sLinkData = data;
    const eng::Color3B colour = ColourOf(nColourCode);
    eng::Label *pNormal = eng::Label::create(label, fontName, fFontSize);
    eng::Label *pPressed = eng::Label::create(label, fontName, fFontSize);
    if (!pNormal || !pPressed)
        return false;
    pNormal->setFillColor(colour);
    pPressed->setFillColor(PressedColour());
    // Local copies for the callback: capturing this instead would leave a dangling pointer if the
    // menu outlived the element.
    const int nLinkKind = nKind;
    const std::string sData = data;
    eng::MenuItemSprite *pItem = eng::MenuItemSprite::create(
        pNormal, pPressed, nullptr, [nLinkKind, sData](eng::Ref *) { LinkElementNode::Activate(nLinkKind, sData); });
    if (!pItem)
        return false;
    pItem->setAnchorPoint(Anchor("Emoji.AutoLayout.Anchor.141.0"));
    eng::Menu *pMenu = eng::Menu::create({pItem});
    if (!pMenu)
        return false;
    pMenu->setAnchorPoint(Anchor("Emoji.AutoLayout.Anchor.143.0"));
    // Fits the item to the label's size by scaling the menu: a label 80 wide in an item 100 wide
    // gives an x scale of 0.8. The zero checks avoid a division by zero, which an empty label
    // could cause.
    const eng::Size labelSize = pPressed->contentSize();
    pMenu->setContentSize(labelSize);
    const eng::Size itemSize = pItem->contentSize();
    if (itemSize.width != 0)
        pMenu->setScaleX(labelSize.width / itemSize.width);
    if (itemSize.height != 0)
        pMenu->setScaleY(labelSize.height / itemSize.height);
    eng::Sprite *pUnderline = eng::Sprite::create();
    if (!pUnderline)
        return false;
    // Uses the unscaled item width because the strip is a child of the menu and shrinks or grows
    // with it: 100 wide at a scale of 0.8 shows as 80.
    pUnderline->setTextureRect(eng::Rect(0, 0, itemSize.width, UNDERLINE_HEIGHT));
    pUnderline->setColor(colour);
    pUnderline->setAnchorPoint(Anchor("Emoji.AutoLayout.Anchor.152.0"));
    pUnderline->setPosition(Number("Emoji.AutoLayout.PositionExpr.153.0", "N0"),
                            Number("Emoji.AutoLayout.PositionExpr.153.0", "N1"));
    // Added to the menu and not to the item, so the underline keeps the link's colour while the
    // pressed label is shown.
    pMenu->addChild(pUnderline);
    m_tag = nKind;
    m_color = colour;
    m_opacity = opacity;
    m_node = pMenu;
    // Takes the element's own reference, so the menu stays alive after its autoreleased one is
    // gone.
    m_node->retain();
    return true;
}

bool LinkElementNode::init(int nKind, eng::Texture *pTexture, const std::string &data, float fWidth, float fHeight) {
    if (m_node || !pTexture)
        return false;
    m_nLinkKind = nKind;
    m_sLinkData = data;
    eng::Sprite *pPicture = eng::Sprite::createWithTexture(pTexture);
    if (!pPicture)
        return false;
    const int nLinkKind = nKind;
    const std::string sData = data;
    // A picture has no pressed or disabled form, so only the normal sprite is given.
    eng::MenuItemSprite *pItem = eng::MenuItemSprite::create(
        pPicture, nullptr, nullptr, [nLinkKind, sData](eng::Ref *) { LinkElementNode::Activate(nLinkKind, sData); });
    if (!pItem)
        return false;
    pItem->setAnchorPoint(Anchor("Emoji.AutoLayout.Anchor.162.0"));
    pItem->setPosition(Number("Emoji.AutoLayout.PositionExpr.163.0", "N0"),
                       Number("Emoji.AutoLayout.PositionExpr.163.0", "N1"));
    eng::Menu *pMenu = eng::Menu::create({pItem});
    if (!pMenu)
        return false;
    // The layout file adds W0 to the width the caller asks for; the height is used as given.
    pMenu->setContentSize(eng::Size(fWidth + Number("Emoji.AutoLayout.Size.165.0", "W0"), fHeight));
    m_tag = nKind;
    m_color = eng::Color3B(255, 255, 255);
    m_opacity = 255;
    m_node = pMenu;
    m_node->retain();
    return true;
}

// Works from the element's own fields, while the menu callback works from its copies; both end in
// Activate.
void LinkElementNode::onLinkSelected(eng::Ref *) {
    Activate(m_nLinkKind, m_sLinkData);
}

// The common entry for all taps. Empty data and kinds outside 0 to LINK_KIND_LAST end here, so the
// handlers never see an empty text. A new kind needs a case below and a higher LINK_KIND_LAST.
void LinkElementNode::Activate(int nKind, const std::string &data) {
    if (data.empty() || nKind < 0 || nKind > LINK_KIND_LAST)
        return;
    switch (nKind) {
    case LINK_KIND_ITEM:
        OpenItemLink(data);
        break;
    case LINK_KIND_VOICE:
        AudioMessage::instance()->playRecording(data);
        break;
    case LINK_KIND_POSITION:
        WalkToLink(data);
        break;
    case LINK_KIND_COMMAND:
        if (Player)
            Player[CLIENT_PLAYER_INDEX].SendTextCmdToServer(TEXT_CMD_CHAT_LINK, data.c_str());
        break;
    case LINK_KIND_WEB:
        // An address that fails the check is dropped silently, without a popup.
        if (ChatLinkIsWebAddress(data))
            OpenWebConfirmation(data);
        break;
    default:
        break;
    }
}
