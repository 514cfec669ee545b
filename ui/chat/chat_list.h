#pragma once

#include <string>

#include "platform/engine/fwd.h"
#include "platform/engine/geometry.h"
#include "ui/base/closing_layer.h"

class KuiPlayerFun;

// The compact chat list of the main scene's chat bar: the newest three lines over a faint
// background. Main thread only.
class KuiChatList : public KuiClosingLayer {
public:
    enum {
        TOUCH_PRIORITY = -127,
        ROWS_KEPT = 3,
        ROW_HEIGHT = 20,
        FONT_SIZE = 12,
        BACKGROUND_OPACITY = 10,
        FRAME_OPACITY = 150
    };
    // Row kinds: the colours of a line.
    enum {
        KIND_SYSTEM = -1,
        KIND_WORLD = 4,
        KIND_LOCAL = 5,
        KIND_TONG = 6,
        KIND_TEAM = 7,
        KIND_FACTION = 8,
        KIND_DEFAULT = 9,
        KIND_NEARBY = 10,
        KIND_OTHER = 11,
        KIND_PRIVATE = 12,
        KIND_MISSION = 13,
    };
    static constexpr const char *kFrameImage = "ui/btn_sel.png";
    static constexpr const char *kFont = "fonts/SanFranciscoText-BoldG2.otf";

    static KuiChatList *create(eng::Ref *pTarget, KuiCallbackN pCallback);
    bool init() override;
    // Appends one row (texts TCVN3, or UTF-8 after a 0x12): the picture, the name prefix and the
    // text, in the colours of the kind; the oldest rows beyond three go.
    void MessageArrival(int nIcon, const char *pSender, const char *pText, const char *pLink, int nChannel, int nFlag);
    // One row with its picture and name prefix (texts TCVN3); private rows are of ROW_KIND_PRIVATE.
    void MessageArrival(const char *pPicture, const char *pPrefix, const char *pText, const char *pLink, int nKind,
                        int nValue);
    enum { ROW_KIND_PRIVATE = 12 };
    // A channel line: 0 without the channel panel, 1 otherwise (nothing shown for a channel that
    // is not activated). The row's picture and kind follow the channel's position in the table.
    int NewChannelMessageArrival(int nChannelId, const char *pSender, const char *pText, int nLength,
                                 const char *pAttachment, int nFlags);
    // The name prefix of a line: coin agent and governor titles by flags, then "sender: " (TCVN3).
    static std::string NamePrefix(const char *pSender, int nFlags);
    // The same into out, whose room is kept.
    static void NamePrefixInto(std::string &out, const char *pSender, int nFlags);
    enum { NAME_PREFIX_MAX = 127, FLAG_COIN_AGENT = 0x40, FLAG_GUILD_MASTER = 0x20, FLAG_GOVERNOR_MASK = 0x0F };
    // A row of the list is a layout holding its rich text under this tag.
    enum { ROW_TEXT_TAG = 2 };
    // The channel panel it works with (held by the scene, not retained here).
    void SetPlayerFun(KuiPlayerFun *pPanel);
    KuiPlayerFun *playerFun() const { return m_pPlayerFun; }

    // The name and text colours of a row kind and value.
    static void KindColours(int nKind, int nValue, eng::Color3B *pName, eng::Color3B *pText);

    // Shown: the list scrolls and the layer claims touches on the background; hidden: neither.
    void _removeDelegate(bool bShow);
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    // The stored callback with the sender, then removal from the parent.
    void closePopLayer(eng::Ref *pSender);
    // Set by create, cleared when the strip goes.
    static bool IsOpen() { return s_bOpen; }
    ~KuiChatList() override;

    eng::ColorLayer *background() const { return m_pBackground; }
    eng::ListView *list() const { return m_pList; }

private:
    static bool s_bOpen;
    KuiPlayerFun *m_pPlayerFun = nullptr;
    // The prefix in UTF-8, the text as it came. Once three rows stand, the oldest is set again
    // as the newest.
    void AddRow(const char *pPicture, const std::string &prefix, const std::string &text, const char *pLink, int nKind,
                int nValue);

    eng::ColorLayer *m_pBackground = nullptr;
    eng::Layout *m_pFrame = nullptr;
    eng::ListView *m_pList = nullptr;
};
