#pragma once

#include <map>
#include <string>
#include <vector>

#include "ui/base/kui_callback.h"
#include "ui/base/modal_panel.h"
#include "ui/items/item_records.h"

class KItem;

namespace eng {
class DrawNode;
class Label;
class MenuItem;
class Sprite;
struct Color4F;
} // namespace eng
class KTabFile;

// The hand-in panel: the items a server script asks for, chosen from the bag through the
// description popup and sent as a list of ids on confirmation; the server decides what happens.
// Items stay in the bag (hidden there while they lie in the grid). A title naming the weapon swap
// selects the weapon-swap mode, whose timed effect answers a progress bar handed over to it.
// The main scene keeps it under tag 44 (modal). Main thread only.
class KuiExchangeItem : public KuiModalPanel {
public:
    enum {
        BUTTON_CONFIRM = 1,
        BUTTON_CANCEL = 2,
        TOUCH_PRIORITY = -128,
        LABEL_FONT_SIZE = 14,
        TINT_ALPHA = 150,
        // What one hand-in message carries; a larger capacity from the server is cut to it.
        MAX_IDS = 52,
    };
    static constexpr const char *kBackground = "ui/exchange.png";
    static constexpr const char *kConfirmButton = "\\Spr\\Ui3\\给予界面\\确定.spr";
    static constexpr const char *kCancelButton = "\\Spr\\Ui3\\给予界面\\取消.spr";
    static constexpr const char *kFont = "SanFranciscoText-RegularG2.ttf";
    static constexpr const char *kWeaponSwapTitle = "Hoán Binh Vũ Khí";
    static constexpr const char *kWeaponSwapFrame = "ui/hoan_binh_weapon_frame.png";
    static constexpr const char *kMeleeWeapons = "\\settings\\item\\MeleeWeapon.txt";
    static constexpr const char *kRangeWeapons = "\\settings\\item\\RangeWeapon.txt";
    static constexpr const char *kPlainFont = "sans-serif";
    enum {
        // The workshop frame and what lies in it, in its own 600 x 500 units.
        SWAP_FRAME_WIDTH = 600,
        SWAP_FRAME_HEIGHT = 500,
        SWAP_MENU_PRIORITY = -130,
        SWAP_BAR_WIDTH = 444,
        SWAP_BAR_HEIGHT = 10,
        SWAP_STONE_GENRE = 6,
        SWAP_STONE_DETAIL = 1490,
        WEAPON_DETAIL_MELEE = 0,
        WEAPON_DETAIL_RANGE = 1,
        LOOPS_PER_SECOND = 18,
    };

    // pTitle is UTF-8. Null when the layer or a button frame cannot be made.
    static KuiExchangeItem *create(const char *pTitle, int nCount, eng::Ref *pTarget, KuiCallbackN pCallback);
    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    // True when the item went into the grid (the caller then hides its bag cell).
    bool addItem(const KUiItemdObject *pRecord);
    void removeItem(const KUiItemdObject *pRecord);
    void updateItem();
    void buttonCallBackFunc(eng::Ref *pSender);
    eng::Rect getRect(const eng::Node *pNode) const;

    // The weapon-swap effect takes over a timed bar: true when it runs it in place of one.
    bool startHoanBinhEffect(const std::string &text, int nDuration);
    bool IsWeaponSwapMode() const { return m_bWeaponSwapMode; }
    void buildHoanBinhFrame();
    void setHoanBinhStatus(const std::string &text, const eng::Color3B &colour);
    void updateHoanBinhItems();
    // A weapon of class 0, genre 0, detail 0 or 1 found in its table.
    bool IsListedWeapon(const KItem &item);
    static bool IsSwapStone(const KItem &item);
    static eng::DrawNode *makeDashedRing(const eng::Color4F &colour, int nPhase, float fRadius);
    eng::MenuItem *makeTextButtonItem(const char *pText, const eng::Size &size, int nTag, int nFontSize);
    static eng::Label *addPlainLabel(eng::Node *pParent, const std::string &text, const eng::Vec2 &at,
                                     const eng::Color3B &colour, const eng::Vec2 &anchor, const eng::Size &box,
                                     int nFontSize);
    // The frame's scale for a window of W x H.
    static float HoanBinhScale(float fWidth, float fHeight);

    // The callback, then the removal.
    void closePopLayer(eng::Node *pNode);

    // State (tests).
    const std::map<std::string, KUiItemdObject> &entries() const { return m_Entries; }
    int capacity() const { return m_nCapacity; }
    eng::Label *countLabel() const { return m_pCount; }
    eng::Sprite *background() const { return m_pBackground; }
    eng::Node *frame() const { return m_pFrame; }
    eng::Label *status() const { return m_pCount; }
    eng::Label *progressText() const { return m_pProgressText; }
    eng::Node *progressBar() const { return m_pProgressBar; }
    eng::Node *ring(int n) const { return n == 0 ? m_pOuterRing : m_pInnerRing; }
    eng::MenuItem *swapButton(int nTag) const { return nTag == BUTTON_CONFIRM ? m_pConfirmItem : m_pCloseItem; }
    bool effectRunning() const { return m_bEffectRunning; }

    std::string m_Title;
    int m_nCount = 0;
    bool m_bWeaponSwapMode = false;
    KuiExchangeItem() = default;
    ~KuiExchangeItem() override;

private:
    void addDialogData(const char *pTitle, int nCapacity);
    void RemoveCellNodes();
    eng::Node *MakePicture(int nIndex) const;

    int m_nCapacity = 0;
    std::map<std::string, KUiItemdObject> m_Entries;
    eng::Sprite *m_pBackground = nullptr;
    eng::Label *m_pCount = nullptr;
    eng::Vec2 m_GridOrigin;
    eng::Size m_BgSize;
    eng::Vec2 m_BgOrigin;

    // The weapon swap.
    KTabFile *WeaponTable(int nDetail);
    eng::Node *m_pFrame = nullptr;
    eng::MenuItem *m_pConfirmItem = nullptr;
    eng::MenuItem *m_pCloseItem = nullptr;
    eng::Label *m_pProgressText = nullptr;
    eng::Node *m_pProgressBar = nullptr;
    eng::Node *m_pOuterRing = nullptr;
    eng::Node *m_pInnerRing = nullptr;
    bool m_bEffectRunning = false;
    int m_nTotalLoops = 0;
    int m_nEndLoop = 0;
    // Read once per window, at the first check.
    KTabFile *m_pTables[2] = {};
    bool m_bTablesTried[2] = {};
};
