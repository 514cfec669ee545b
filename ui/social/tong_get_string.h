#pragma once

#include "platform/engine/edit_box.h"
#include "platform/engine/fwd.h"
#include "ui/base/kui_callback.h"
#include "ui/base/modal_panel.h"

// The guild text input: a title, one field and confirm / cancel. The result travels in the field:
// its tag becomes the kind on confirm and -1 on cancel, and the field goes to the callback. Modal:
// it claims every touch. Main thread only.
class KuiTongGetString : public KuiModalPanel, public eng::EditBoxDelegate {
public:
    enum { TOUCH_PRIORITY = -128, CANCELLED = -1 };
    static constexpr const char *kBackground = "\\spr\\Ui3\\特殊对话条\\输入文字条2.spr";
    static constexpr const char *kOkSprite = "\\Spr\\Ui3\\特殊对话条\\输入文字条－确定.spr";
    static constexpr const char *kCancelSprite = "\\Spr\\Ui3\\特殊对话条\\输入文字条－取消.spr";

    // Title and placeholder are TCVN3. Null without the background or the button frames, since
    // nothing could close it then.
    static KuiTongGetString *create(bool bEditable, const char *pTitle, const char *pPlaceholder, int nMinLen,
                                    int nMaxLen, int nKind, eng::Ref *pTarget, KuiCallbackN pCallback);

    bool init() override;
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override { return true; }

    void confirmCallBackFunc(eng::Ref *pSender);
    void cancelCallBackFunc(eng::Ref *pSender);
    void closePopLayer(eng::Node *pSender);

    eng::EditBox *edit() const { return m_pEdit; }
    eng::Label *title() const { return m_pTitle; }
    eng::Sprite *background() const { return m_pBackground; }
    int minLength() const { return m_nMinLen; }

private:
    bool addDialogData(bool bEditable, const char *pTitle, const char *pPlaceholder, int nMinLen, int nMaxLen,
                       int nKind);

    eng::Sprite *m_pBackground = nullptr;
    eng::Label *m_pTitle = nullptr;
    eng::EditBox *m_pEdit = nullptr;
    eng::Menu *m_pMenu = nullptr;
    int m_nMinLen = 0, m_nMaxLen = 0, m_nKind = 0;
};
