#pragma once

#include "platform/engine/fwd.h"
#include "ui/base/kui_callback.h"
#include "ui/base/modal_panel.h"

struct KRUImage;

// The colour chooser: a preview of the player's character in a hue, a slider over 0..360 and two
// buttons, "Thay đổi" (sends the hue) and "Đóng lại". The facade draws the preview every frame and
// hands each character part back to DrawPrimitives.
class KuiSelColor : public KuiModalPanel {
public:
    enum { TOUCH_PRIORITY = -128, HUE_MAX = 360, BUTTON_CHANGE = 1001, BUTTON_CLOSE = 1002 };
    static constexpr const char *kLayoutFile = "ui_panels.ini";
    // The check-box sprite whose loading enables the controls (UTF-8; looked up in GBK).
    static constexpr const char *kGateSprite = "\\Spr\\Ui3\\系统选项\\订阅打勾按钮.spr";

    // The opening parameter is nine digits SSSSKKHHH: style id, preview kind, hue.
    static KuiSelColor *create(int nParam, eng::Ref *pTarget, KuiCallbackN pCallback);

    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *touch, eng::TouchEvent *event) override;
    void closePopLayer(eng::Node *pSender);
    // One character part of the preview: (record index, records, paint kind, part number, sort position).
    void DrawPrimitives(int nIndex, KRUImage *pImages, int nKind, int nPart, int nOrder);
    // The child tag of a part in the preview node, or -1 for a part the preview does not show.
    static int PartTag(int nKind, int nPart);

    int styleId() const { return m_nStyle; }
    int previewKind() const { return m_nKind; }
    int hue() const { return m_nHue; }
    eng::Slider *slider() const { return m_pSlider; }
    eng::Node *preview() const { return m_pPreview; }
    eng::Sprite *panel() const { return m_pPanel; }
    eng::WidgetLayer *widgets() const { return m_pWidgets; }

    // The slider's and the buttons' listeners (nType an eng::TouchEventType).
    void sliderEvent(eng::Ref *pSender);
    void oktouchEvent(eng::Ref *pSender, int nType);

private:
    void addDialogData(int nParam);

    eng::Sprite *m_pPanel = nullptr;
    eng::Node *m_pPreview = nullptr;
    eng::WidgetLayer *m_pWidgets = nullptr;
    eng::Slider *m_pSlider = nullptr;
    int m_nStyle = 0;
    int m_nKind = 0;
    int m_nHue = 0;
};
