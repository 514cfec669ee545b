#pragma once

#include "app/native_place_list.h"
#include "platform/engine/geometry.h"
#include "platform/engine/layer.h"

namespace eng {
class Label;
class MenuItem;
class Node;
class Sprite;
} // namespace eng

// The native place of a new role: rows of the list's villages on a panel, the selected one's
// picture and description; confirm keeps the choice in nNativePlaceId and opens the creation
// scene, cancel drops both connections and goes back to the login. Sends nothing. Main thread.
class KuiSelNativePlace : public eng::Layer {
public:
    enum {
        Z_BACKGROUND = 0,
        Z_PANEL = 1,
        Z_LEAF = 2,
        Z_CONTENT = 2,
        Z_ROW = 1,
        Z_ROW_LABEL = 0,
        TAG_PICTURE = 1,
        DEFAULT_PANEL_WIDTH = 550,
        DEFAULT_PANEL_HEIGHT = 350,
        ROW_TOP_GAP = 100,
        HIT_X_OFFSET = 130,
        HIT_Y_OFFSET = 30,
    };
    static constexpr float FRAME_SECONDS = 0.1f;
    static constexpr float ROW_X = 10;
    static constexpr float ROW_LABEL_Y = -7;
    static constexpr const char *kLayoutFile = "scene_native_place.ini";
    static constexpr const char *kPanelSprite = "\\Spr\\Ui3\\登入界面\\登陆界面_8_选择新手村.spr";
    static constexpr const char *kConfirmSprite = "\\Spr\\Ui3\\登入界面\\选存档角色按钮\\登陆界面_8_确定.spr";
    static constexpr const char *kCancelSprite = "\\Spr\\Ui3\\登入界面\\选存档角色按钮\\登陆界面_8_取消.spr";
    static constexpr const char *kRowPicture = "ui/textbg_1.png";

    static eng::Scene *scene();
    static KuiSelNativePlace *create();

    bool init() override;
    void update(float) override {}
    void draw() override {}
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override { return true; }
    void ccTouchesBegan(eng::TouchSet *pTouches, eng::TouchEvent *pEvent) override;

    bool LoadList(int nPreferredId);
    // The touch rectangle of a row, in window coordinates.
    eng::Rect getRect(const eng::Node *pRow) const;
    void mainEnterCallback(eng::Ref *pSender);
    void mExit(eng::Ref *pSender);
    void finish() {}

    const KNativePlaceList &list() const { return m_List; }
    int selectedIndex() const { return m_nSelected; }
    eng::Sprite *panel() const { return m_pPanel; }
    eng::Sprite *picture() const { return m_pPicture; }
    eng::Label *description() const { return m_pDesc; }
    eng::Node *rows() const { return m_pRows; }
    eng::Node *row(int nIndex) const;
    eng::Label *rowLabel(int nIndex) const;
    eng::MenuItem *confirmItem() const { return m_pConfirm; }
    eng::MenuItem *cancelItem() const { return m_pCancel; }

    KuiSelNativePlace() = default;

private:
    void buildRows();
    void showSelected(int nIndex);
    void placeInPanel(eng::Node *pNode, const char *pSection);

    KNativePlaceList m_List;
    int m_nSelected = 0;
    eng::Size m_panelSize;
    eng::Sprite *m_pPanel = nullptr;
    eng::Sprite *m_pPicture = nullptr;
    eng::Label *m_pDesc = nullptr;
    eng::Node *m_pRows = nullptr;
    eng::MenuItem *m_pConfirm = nullptr;
    eng::MenuItem *m_pCancel = nullptr;
};
