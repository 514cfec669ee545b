#pragma once

#include "platform/engine/geometry.h"
#include "platform/engine/layer.h"

namespace eng {
class Button;
class Layer;
class ListView;
class Scene;
class Sprite;
class Widget;
} // namespace eng

// The server list: every server of the list file in one numbered grid inside a scrolling list,
// the last choice highlighted; confirming stores the choice and opens the login scene, cancel
// goes back to the start scene. Main thread only.
class KuiSelServer : public eng::Layer {
public:
    static constexpr const char *kLayoutFile = "scene_select_server.ini";
    static constexpr const char *kPanelsFile = "ui_panels.ini";
    static constexpr const char *kLeafSprite = "\\Spr\\Ui3\\登入界面\\界面小动画\\叶子飘过.spr";
    static constexpr const char *kBoldFont = "fonts/SanFranciscoText-BoldG2.otf";
    enum { TAG_BUTTON = 2, TITLE_FONT_SIZE = 16, LABEL_FONT_SIZE = 14 };

    static eng::Scene *scene();
    static KuiSelServer *create();

    bool init() override;
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override { return true; }

    void selectedItemEvent(eng::Ref *pSender, int nEventType);
    void mainLoginCallback(eng::Ref *pSender);
    void mainCancelCallback(eng::Ref *pSender);
    void finish() {}

    eng::ListView *list() const { return m_pList; }
    int selected() const { return m_nSelected; }
    int count() const { return m_nCount; }
    // The list item of a server number, or null.
    eng::Widget *itemOf(int nIndex) const;

    static const eng::Color3B kButtonColour, kTitleColour, kSelectedColour;

private:
    void Colour(eng::Widget *pItem, bool bSelected);

    eng::Size m_WinSize;
    eng::Layer *m_pRoot = nullptr;
    eng::Sprite *m_pPanel = nullptr;
    eng::ListView *m_pList = nullptr;
    eng::Widget *m_pPressedItem = nullptr; // held by the list
    int m_nCount = 0;
    int m_nSelected = 0;
    int m_nLeafWidth = 0;
    int m_nLeafHeight = 0;
};
