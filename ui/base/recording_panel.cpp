/*
 * Stores a recording panel's target and callback, logs its creation, and runs its closing
 * sequence.
 */
#include "ui/base/recording_panel.h"

bool KuiRecordingPanel::initPanel(eng::Ref *pTarget, KuiCallbackN pCallback, const std::string &createCall) {
    m_pTarget = pTarget;
    m_pCallback = pCallback;
    record(createCall);
    return true;
}

void KuiRecordingPanel::closeSelf() {
    // The callback may drop the last other reference, and removal still needs the panel.
    retain();
    if (m_pTarget && m_pCallback)
        (m_pTarget->*m_pCallback)(this);
    removeFromParent(true);
    release();
}
