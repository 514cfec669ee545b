/*
 * Opens a modal panel for a target, then passes the close back to that target once. The panel is
 * held alive while the callback runs and until it has left its parent.
 */
#include "ui/base/modal_panel.h"

#include "ui/base/popup_layer.h"

KuiModalPanel::KuiModalPanel() {
    setTouchMode(eng::TouchMode::OneByOne);
}

void KuiModalPanel::Opened(eng::Ref *pTarget, DialogCallback pCallback, bool bSound) {
    m_pTarget = pTarget;
    m_pCallback = pCallback;
    m_bOpen = true;
    if (bSound)
        PlayDialogOpenSound();
}

void KuiModalPanel::TakeTouches(int nPriority) {
    setTouchPriority(nPriority);
    setTouchEnabled(true);
    scheduleUpdate();
}

void KuiModalPanel::NotifyOpener(eng::Node *pSender) {
    if (m_pTarget && m_pCallback)
        (m_pTarget->*m_pCallback)(pSender);
}

void KuiModalPanel::CloseModal(eng::Node *pSender) {
    if (m_bClosed)
        return;
    // Set before the callback runs, so a callback that calls CloseModal again returns at the test
    // above.
    m_bClosed = true;
    // The callback may drop the opener's hold on this panel or on the sender.
    retain();
    if (pSender)
        pSender->retain();
    NotifyOpener(pSender);
    removeFromParent(true);
    if (pSender)
        pSender->release();
    release();
}
