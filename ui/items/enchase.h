#pragma once

#include <map>
#include <string>

#include "platform/engine/fwd.h"
#include "platform/engine/widget.h"
#include "ui/base/kui_callback.h"
#include "ui/base/modal_panel.h"
#include "ui/items/item_records.h"

class KuiShowSprite;

// The upgrade and crafting window beside the bag: five work pages with their captions and rules,
// three material slots (container 14) and the compound grid (container 15). Items move only
// through the server; the start button plays an effect and then sends the page, and the server
// does the work and checks the materials. The main scene keeps it under tag 46 (modal). Main
// thread only.
class KuiEnchase : public KuiModalPanel {
public:
    enum {
        PAGES = 4 + 1,
        SLOTS = 3,
        CAPTIONS = 4,
        BUTTON_START = 100,
        BUTTON_CANCEL = 101,
        TOUCH_PRIORITY = -128,
        TITLE_FONT_SIZE = 16,
        CAPTION_FONT_SIZE = 14,
        RULES_FONT_SIZE = 12,
        TINT_ALPHA = 150,
        GRID_PITCH = 42,
        GRID_CELL = 38,
        GRID_X0 = 249,
        GRID_Y0 = 145,
        EFFECT_WIDTH = 180,
        EFFECT_HEIGHT = 300,
        // Children of the background: the effect players remove themselves, so they are
        // looked up rather than held.
        TAG_EFFECT_FIRST = 1000,
        TAG_EFFECT_SECOND = 1001,
    };
    static constexpr const char *kBackground = "ui/create.png";
    static constexpr const char *kCloseButton = "\\spr\\Ui3\\铸造装备\\关闭.spr";
    static constexpr const char *kEffect = "\\spr\\Ui3\\铸造装备\\合成特效2.spr";
    static constexpr const char *kStartSound = "sound/sound_i017.wav";
    static constexpr const char *kDoneSound = "sound/sound_i016.wav";
    static constexpr const char *kFont = "fonts/SanFranciscoText-BoldG2.otf";

    // Null when the layer, the background or a frame of the close button cannot be made: a modal
    // window without its close button would keep the scene's touch.
    static KuiEnchase *create(eng::Ref *pTarget, KuiCallbackN pCallback);
    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    // A pushed change of container 14 or 15; null redraws everything.
    void UpdateItem(const KUiObjAtRegion *pRecord, int bPlaced, int nContainer);
    void UpdateData();
    int AddObject(const KUiDraggedObject *pRecord, int nCount, int nContainer);
    void setPage(int nPage);
    void touchOtherBtnEvent(eng::Ref *pSender, eng::TouchEventType type);
    void playEffectCallback(eng::Node *pNode);
    eng::Rect getRect(const eng::Node *pNode) const;
    void closePopLayer(eng::Ref *pSender);

    // State (tests).
    int page() const { return m_nPage; }
    bool effectPlaying() const { return m_bEffect; }
    const std::map<std::string, KUiItemdObject> &cells() const { return m_Cells; }
    eng::Sprite *background() const { return m_pBackground; }
    eng::Label *caption(int n) const { return n >= 0 && n < CAPTIONS ? m_pCaptions[n] : nullptr; }
    eng::Label *enhanceTitle() const { return m_pTitle; }
    eng::Button *pageButton(int n) const { return n >= 0 && n < PAGES ? m_pPageButtons[n] : nullptr; }
    eng::Button *button(int nTag) const;
    eng::Node *pageGroup(int n) const;
    // The start effect's two players while they play, else null.
    KuiShowSprite *effect(int n) const;

    KuiEnchase() = default;
    ~KuiEnchase() override;

private:
    bool addDialogData();
    void RemoveCellNodes(const std::string &key);
    void Refresh();
    void StopEffect();
    void PlaySound(const char *pFile);

    eng::Size m_screen;
    eng::Sprite *m_pBackground = nullptr;
    eng::Vec2 m_BgOrigin;
    eng::Size m_BgSize;
    eng::WidgetLayer *m_pPageGroups[PAGES] = {};
    eng::WidgetLayer *m_pButtons = nullptr;
    eng::Button *m_pPageButtons[PAGES] = {};
    eng::Button *m_pStart = nullptr;
    eng::Button *m_pCancel = nullptr;
    std::map<std::string, KUiItemdObject> m_Cells;
    int m_nPage = 0;
    bool m_bEffect = false;
    eng::Label *m_pTitle = nullptr;
    eng::Label *m_pCaptions[CAPTIONS] = {};
};
