#pragma once

#include "platform/engine/layer.h"
#include "ui/base/dialog_callback.h"

// A modal panel: its layer takes touches one by one, swallowed, at the priority it sets, through
// the layer's own registration. The opener's target and callback are kept from the opening and
// handed the close exactly once.
class KuiModalPanel : public eng::Layer {
public:
    // Once: the opener's callback gets pSender (kept alive through the call), then the panel
    // leaves its parent. A later call does nothing.
    void CloseModal(eng::Node *pSender);
    bool isClosed() const { return m_bClosed; }

protected:
    KuiModalPanel();

    // The panel is open for pTarget: it keeps the opener for the close and plays the open sound
    // when bSound.
    void Opened(eng::Ref *pTarget, DialogCallback pCallback, bool bSound = true);
    // Touches at nPriority from now on, and the update each frame.
    void TakeTouches(int nPriority);
    // The opener's callback with pSender, for a panel that hides rather than closes.
    void NotifyOpener(eng::Node *pSender);

    bool m_bOpen = false;
    bool m_bClosed = false;

private:
    eng::Ref *m_pTarget = nullptr;
    DialogCallback m_pCallback = nullptr;
};
