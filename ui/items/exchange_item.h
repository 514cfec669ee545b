#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/engine/layer.h"
#include "ui/base/kui_callback.h"
#include "ui/items/item_records.h"

namespace eng {
class Label;
class Sprite;
} // namespace eng

// The hand-in panel: the items a server script asks for, chosen from the bag through the
// description popup and sent as a list of ids on confirmation; the server decides what happens.
// Items stay in the bag (hidden there while they lie in the grid). A title naming the weapon swap
// selects the weapon-swap mode, whose timed effect answers a progress bar handed over to it.
// The main scene keeps it under tag 44 (modal). Main thread only.
class KuiExchangeItem : public eng::Layer {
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

    // pTitle is UTF-8. Null when the layer or a button frame cannot be made, or when refused
    // (s_bRefuseCreate).
    static KuiExchangeItem *create(const char *pTitle, int nCount, eng::Ref *pTarget, KuiCallbackN pCallback);
    bool init() override;
    void update(float dt) override;
    void draw() override {}
    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void ccTouchMoved(eng::Touch *, eng::TouchEvent *) override {}
    void ccTouchEnded(eng::Touch *, eng::TouchEvent *) override {}

    // True when the item went into the grid (the caller then hides its bag cell).
    bool addItem(const KUiItemdObject *pRecord);
    void removeItem(const KUiItemdObject *pRecord);
    void updateItem();
    void buttonCallBackFunc(eng::Ref *pSender);
    eng::Rect getRect(const eng::Node *pNode) const;

    // The weapon-swap effect takes over a timed bar: true when it runs it in place of one.
    bool startHoanBinhEffect(const std::string &text, int nDuration);
    bool IsWeaponSwapMode() const { return m_bWeaponSwapMode; }

    // The callback, then the removal.
    void closePopLayer(eng::Node *pNode);

    // State (tests).
    const std::map<std::string, KUiItemdObject> &entries() const { return m_Entries; }
    int capacity() const { return m_nCapacity; }
    eng::Label *countLabel() const { return m_pCount; }
    eng::Sprite *background() const { return m_pBackground; }

    std::string m_Title;
    int m_nCount = 0;
    bool m_bWeaponSwapMode = false;
    // The weapon-swap effect's answer and its calls ("startHoanBinhEffect text duration").
    bool m_bEffectAccepts = true;
    std::vector<std::string> m_Calls;
    static bool s_bRefuseCreate;

    KuiExchangeItem() = default;
    ~KuiExchangeItem() override;

private:
    void addDialogData(const char *pTitle, int nCapacity);
    void RemoveCellNodes();
    eng::Node *MakePicture(int nIndex) const;

    eng::Ref *m_pTarget = nullptr;
    KuiCallbackN m_pCallback = nullptr;
    bool m_bOpen = false;
    bool m_bClosed = false;
    int m_nCapacity = 0;
    std::map<std::string, KUiItemdObject> m_Entries;
    eng::Sprite *m_pBackground = nullptr;
    eng::Label *m_pCount = nullptr;
    eng::Vec2 m_GridOrigin;
    eng::Size m_BgSize;
    eng::Vec2 m_BgOrigin;
};
