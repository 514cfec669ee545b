#pragma once

#include <type_traits>

#include "platform/engine/layer.h"
#include "platform/engine/ref.h"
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

    // Makes T through its init, has build(p) make its content and opens it for pTarget (with the
    // open sound when bSound). Null, held by nothing, when init fails or build gives false: a
    // panel without what it needs to be closed is not opened.
    template <class T, class Build>
    static T *Open(eng::Ref *pTarget, DialogCallback pCallback, bool bSound, Build build) {
        T *p = eng::createObject<T>();
        if (!p)
            return nullptr;
        if constexpr (std::is_void_v<decltype(build(p))>)
            build(p);
        else if (!build(p))
            return nullptr;
        static_cast<KuiModalPanel *>(p)->Opened(pTarget, pCallback, bSound);
        return p;
    }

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
