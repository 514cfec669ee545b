#pragma once

#include "platform/engine/fwd.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/modal_panel.h"

// The in-game settings panel: check boxes and sliders over the core options, the volumes, the
// frame rate and the map zoom, each change applied and saved at once to "Options" of the common
// settings file; and four buttons (depute, log out, remove the skill-bar settings, close).
// Main thread only.
class KuiOptions : public KuiModalPanel {
public:
    enum {
        TOUCH_PRIORITY = -128,
        BUTTON_DEPUTE = 1000,
        BUTTON_LOGOUT = 1001,
        BUTTON_RESET_SKILL = 1002,
        BUTTON_CLOSE = 1003,
        TAG_CONFIRM = 1000, // the remove-skill confirmation box, a child of the panel
        CONFIRM_Z = 2,
        CONFIRM_YES = 1,
        LABEL_FONT_SIZE = 14,
        HINT_FONT_SIZE = 11,
        TEXT_MAX = 64,
    };
    static constexpr const char *kLabelFont = "fonts/SanFranciscoText-BoldG2.otf";
    // The check-box sprite as the system names it; looked up by its GBK bytes, lower-cased.
    static constexpr const char *kCheckBoxSprite = "\\Spr\\Ui3\\系统选项\\订阅打勾按钮.spr";

    // Null when the layer cannot be set up. Without the check-box sprite only the backdrop and
    // the four buttons are built, so the panel can always be closed.
    static KuiOptions *create(eng::Ref *pTarget, DialogCallback pCallback);

    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override { return true; }

    void closePopLayer(eng::Node *pNode);
    void checkBoxStateEvent(eng::Ref *pSender, eng::CheckBoxEventType type);
    void sliderEvent(eng::Ref *pSender, eng::SliderEventType type);
    void oktouchEvent(eng::Ref *pSender, eng::TouchEventType type);
    void removeSkillSetCallback(eng::Node *pNode);

    eng::ColorLayer *backdrop() const { return m_pBackdrop; }
    eng::WidgetLayer *widgetLayer() const { return m_pWidgets; }

    KuiOptions() = default;

private:
    void addDialogData();
    void setLabel(int nTag, const char *pText);
    void openConfirmation();

    eng::Size m_winSize;
    eng::ColorLayer *m_pBackdrop = nullptr;
    eng::WidgetLayer *m_pWidgets = nullptr;
    bool m_bConfirmOpen = false;
    int m_nShownRateKey = -1;
};

// Writes one integer of "Options" in the common settings file and saves it; nothing when the
// file does not open.
void WriteOptionsValue(const char *pKey, int nValue);
