#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/edit_box.h"
#include "platform/engine/fwd.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/modal_panel.h"

// The text-input dialog: asks for a number, a text, a hidden text or a timed captcha string, and
// hands its edit box back to the opener, tagged 1 (confirmed within the limits) or 0 (cancelled,
// or the captcha time ran out). Main thread only.
class KuiGetString : public KuiModalPanel, public eng::EditBoxDelegate {
public:
    enum {
        TOUCH_PRIORITY = -128,
        LIMIT_TEXT = -1,        // text input
        LIMIT_HIDDEN_TEXT = -2, // text input; the opener asks for hidden input with it
        TAG_CONFIRMED = 1,
        TAG_CANCELLED = 0,
        TEXT_MAX = 96,
    };
    static constexpr const char *kFont = "fonts/SanFranciscoText-BoldG2.otf";
    // The GBK paths of the system's sprites, as UTF-8 (converted and lower-cased on use).
    static constexpr const char *kInputBar = "\\spr\\Ui3\\特殊对话条\\输入文字条2.spr";
    static constexpr const char *kInputOk = "\\Spr\\Ui3\\特殊对话条\\输入文字条－确定.spr";
    static constexpr const char *kInputCancel = "\\Spr\\Ui3\\特殊对话条\\输入文字条－取消.spr";
    static constexpr const char *kCaptchaOk = "\\Spr\\Ui3\\小游戏\\老虎机\\老虎机－下注.spr";
    static constexpr const char *kCaptchaClose = "\\Spr\\Ui3\\小游戏\\老虎机\\老虎机－关闭.spr";
    static constexpr const char *kCaptchaBox = "ui/captcha/box.png";

    // Texts are TCVN3 (UTF-8 passes unchanged). Null when the layer cannot be set up, or when
    // the edit box or either button could not be built: openers check it.
    static KuiGetString *create(const char *pTitle, const char *pHint, const char *pInitial, int nMinLen, int nMaxLen,
                                int nLimit, bool bHide, eng::Ref *pTarget, DialogCallback pCallback);

    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override { return true; }

    void confirmCallBackFunc(eng::Ref *pSender);
    void cancelCallBackFunc(eng::Ref *pSender);
    void closePopLayer(eng::Node *pNode);
    void editBoxEditingDidEnd(eng::EditBox *pBox) override;

    eng::EditBox *editBox() const { return m_pEdit; }
    eng::Label *timeLabel() const { return m_pTimeLabel; }
    bool isTimed() const { return m_bTimed; }
    bool isExpired() const { return m_bExpired; }
    const std::string &noisePicture() const { return m_noise; }

    KuiGetString() = default;

private:
    bool addDialogData(const char *pTitle, const char *pHint, const char *pInitial, int nMinLen, int nMaxLen,
                       int nLimit, bool bHide);
    bool buildInputBar(const char *pTitle, const char *pHint, const char *pInitial, bool bHide);
    bool buildCaptcha(const std::string &str);

    int m_nMinLen = 0;
    int m_nMaxLen = 0;
    int m_nLimit = LIMIT_TEXT;
    uint32_t m_uDeadline = 0;
    bool m_bTimed = false;
    bool m_bExpired = false;
    eng::Node *m_pBackground = nullptr; // a child
    eng::EditBox *m_pEdit = nullptr;    // a descendant
    eng::Label *m_pTimeLabel = nullptr; // a descendant
    int m_nButtons = 0;
    std::string m_noise;
};
