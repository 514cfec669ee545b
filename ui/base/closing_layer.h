#pragma once

#include "platform/engine/layer.h"
#include "ui/base/kui_callback.h"
#include "ui/base/panel_maker.h"

// A layer that closes itself as a dialog does: the callback on its target (when both are set)
// with itself, then removal from its parent with clean-up. Main thread only.
class KuiClosingLayer : public eng::Layer {
public:
    eng::Ref *target() const { return m_pTarget; }
    KuiCallbackN callback() const { return m_pCallback; }
    void closeSelf();

protected:
    eng::Ref *m_pTarget = nullptr;
    KuiCallbackN m_pCallback = nullptr;

    template <class T> friend T *KuiMakeClosingLayer(eng::Ref *pTarget, KuiCallbackN pCallback);
};

// Makes T through its init with its target and callback; what the maker gives while one is set for T.
template <class T> T *KuiMakeClosingLayer(eng::Ref *pTarget, KuiCallbackN pCallback) {
    if (KuiPanelMaker<T>::IsSet())
        return KuiPanelMaker<T>::Make();
    T *p = new T();
    if (!p->init()) {
        delete p;
        return nullptr;
    }
    p->m_pTarget = pTarget;
    p->m_pCallback = pCallback;
    p->autorelease();
    return p;
}
