/*
 * Fills a RichText with engine elements made from the descriptions of the chat parser.
 * setRichElements writes from a given index on, so a caller can append or can replace an older
 * line in place; genRichElement is the appending form. Emoji become looping sprites whose actions
 * start only after the final layout. g_RegisterChatServices hands the renderer and the host their
 * entry points into this code.
 */
#include <algorithm>
#include <vector>

#include "base/get_ini_data.h"
#include "platform/engine/action.h"
#include "platform/engine/animation.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/sprite.h"
#include "platform/host/host.h"
#include "render/chat_rich_text.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/emoji_request.h"
#include "ui/base/layout.h"
#include "ui/chat/emoji.h"
#include "ui/chat/link_element_node.h"

namespace {

// Holds one reference to both the sprite and its action from MakeEmoji until setRichElements has
// started the loop; whoever takes an entry out has to release both.
struct KPendingAnimation {
    eng::Sprite *sprite;
    eng::Action *action;
};

// The looping sprite of an emoji in a holder of its largest frame; null when frame 0 does not load.
eng::Node *MakeEmoji(const EmojiItem &e, std::vector<KPendingAnimation> &pending) {
    const std::string path = e.sprPath.substr(0, Emoji::SPR_PATH_MAX);
    int w = 0, h = 0, frames = 0;
    eng::Texture *pFirst = _getinidata.getinidata_one(path.c_str(), 0, &w, &h, &frames, nullptr, 0, 0);
    if (!pFirst)
        return nullptr;
    eng::Animation *pAnim = eng::Animation::create();
    if (!pAnim)
        return nullptr;
    // Frames can differ in size, so the holder takes the largest width and height found: 20x30 and
    // 24x28 give 24x30. A frame that does not load is left out of the animation and of this
    // measure.
    int nMaxW = 0, nMaxH = 0;
    for (int f = 0; f < frames; ++f) {
        int fw = 0, fh = 0, n = 0;
        eng::Texture *t = _getinidata.getinidata_one(path.c_str(), f, &fw, &fh, &n, nullptr, 0, 0);
        if (!t)
            continue;
        pAnim->addSpriteFrameWithTexture(t, eng::Rect(0, 0, static_cast<float>(fw), static_cast<float>(fh)));
        nMaxW = std::max(nMaxW, fw);
        nMaxH = std::max(nMaxH, fh);
    }
    pAnim->setDelayPerUnit(Emoji::kEmojiFrameSeconds);
    eng::Sprite *pSprite = eng::Sprite::createWithTexture(pFirst);
    eng::Animate *pAnimate = eng::Animate::create(pAnim);
    eng::RepeatForever *pLoop = pAnimate ? eng::RepeatForever::create(pAnimate) : nullptr;
    eng::Node *pHolder = eng::Node::create();
    if (!pSprite || !pLoop || !pHolder)
        return nullptr;
    pHolder->setContentSize(eng::Size(static_cast<float>(nMaxW), static_cast<float>(nMaxH)));
    // The sprite's place in the holder depends on the largest frame and on two numbers of this
    // layout section, so it can be changed without touching the code.
    const char *kSection = "Emoji.AutoLayout.PositionExpr.1265.0";
    pSprite->setPosition(
        static_cast<float>(KuiLayout::Div(nMaxW, KuiLayout::Float(kPanelsLayoutFile, kSection, "N0"))),
        static_cast<float>(KuiLayout::Div(nMaxH, KuiLayout::Float(kPanelsLayoutFile, kSection, "N1"))));
    pHolder->addChild(pSprite);
    // Retained only now, past the last early return, so that a failure above leaves no reference
    // behind.
    pSprite->retain();
    pLoop->retain();
    pending.push_back({pSprite, pLoop});
    return pHolder;
}

// The renderer's chat texts (bubbles over heads): tags stay text.
class KChatRichTextBuilder : public iChatRichTextBuilder {
public:
    // With markup off and no extra data no link or style change can come out of the text, but
    // emoji codes still become sprites. The result is added after the elements already there.
    void Append(eng::RichText *pRich, const std::string &text, const eng::Color3B &colour, const std::string &font,
                float fSize) override {
        Emoji::genRichElement(false, pRich, text, nullptr, colour, font, fSize);
    }
};

} // namespace

void Emoji::genRichElement(bool bMarkup, eng::RichText *pRich, const std::string &text, const char *pExtra,
                           const eng::Color3B &colour, const std::string &font, float fSize) {
    if (pRich)
        setRichElements(bMarkup, pRich, pRich->elementCount(), text, pExtra, colour, font, fSize);
}

// Elements before nFirst stay as they are. nFirst may equal the element count, which appends;
// anything beyond is refused without a change. The function must not be entered again while it
// runs, because the descriptions are static.
void Emoji::setRichElements(bool bMarkup, eng::RichText *pRich, int nFirst, const std::string &text, const char *pExtra,
                            const eng::Color3B &colour, const std::string &font, float fSize) {
    if (!pRich || nFirst < 0 || nFirst > pRich->elementCount())
        return;
    // Kept between texts (main thread only); a text with emoji adds its pending animations.
    static std::vector<KChatElementDesc> s_descs;
    std::vector<KPendingAnimation> pending;
    // nAt moves on only when an element was really set, so an emoji or picture that fails to load
    // leaves no gap. nEmoji is the tag of the emoji's element and starts from 0 for each text.
    int nAt = nFirst, nEmoji = 0;
    const size_t nDescs = parseRichTextInto(bMarkup, text, pExtra, colour, font, fSize, s_descs);
    // Bounded by the returned count, since the vector may still hold descriptions of a longer,
    // earlier text.
    for (size_t k = 0; k < nDescs; ++k) {
        const KChatElementDesc &d = s_descs[k];
        switch (d.kind) {
        case KChatElementDesc::TEXT:
            pRich->setTextElement(nAt++, TEXT_ELEMENT_TAG, d.colour, 255, d.text, d.font.c_str(),
                                  static_cast<float>(d.size));
            break;
        case KChatElementDesc::EMOJI: {
            const EmojiItem *pItem = itemOf(d.codePoint);
            eng::Node *pHolder = pItem ? MakeEmoji(*pItem, pending) : nullptr;
            if (!pHolder)
                break;
            if (eng::RichElementCustomNode *e = eng::RichElementCustomNode::create(nEmoji, d.colour, 255, pHolder))
                pRich->setElement(nAt++, e);
            ++nEmoji;
            break;
        }
        case KChatElementDesc::LINK:
            if (LinkElementNode *e = LinkElementNode::create(d.linkKind, d.text, d.linkData, d.colourCode, d.font,
                                                             static_cast<float>(d.size), 255)) {
                pRich->setElement(nAt++, e);
                pRich->formatText();
            }
            break;
        case KChatElementDesc::PICTURE: {
            int w = 0, h = 0, frames = 0;
            eng::Texture *t = _getinidata.getinidata_one(d.sprPath.c_str(), 0, &w, &h, &frames, nullptr, 0, 0);
            // Without its first frame the picture is dropped together with its link, and the rest
            // of the line goes on.
            if (!t)
                break;
            if (LinkElementNode *e =
                    LinkElementNode::create(d.linkKind, t, d.linkData, static_cast<float>(w), static_cast<float>(h))) {
                pRich->setElement(nAt++, e);
                pRich->formatText();
            }
            break;
        }
        }
    }
    // Removes what is left of a longer earlier line: writing two elements from index 1 over a list
    // of five ends with nAt at 3, and the last two go. When appending there is nothing to remove.
    pRich->truncateElements(nAt);
    pRich->formatText();
    // Each sprite keeps its running action itself, so the references taken in MakeEmoji can be
    // given up here. A return added before this loop would leak them.
    for (const KPendingAnimation &a : pending) {
        a.sprite->runAction(a.action);
        a.action->release();
        a.sprite->release();
    }
}

void g_RegisterChatServices() {
    // Static, so the pointer handed over stays valid after the return, and a second call passes
    // the same object again.
    static KChatRichTextBuilder s_builder;
    g_SetChatRichTextBuilder(&s_builder);
    g_SetEmojiCatalogueLoader([] { Emoji::getEmojList(); });
    host::handlers().emojiList = [] { return Emoji::hostEmojiList(); };
}
