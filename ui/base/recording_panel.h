#pragma once

#include <string>
#include <vector>

#include "platform/engine/layer.h"
#include "ui/base/kui_callback.h"

// A panel whose content is built elsewhere: it keeps every call it gets as a text ("Name arg
// ..."), in order, and can close itself as a dialog does (callback with itself, then removal
// from its parent with clean-up). Main thread only.
class KuiRecordingPanel : public eng::Layer {
public:
    const std::vector<std::string> &calls() const { return m_Calls; }
    void clearCalls() { m_Calls.clear(); }
    eng::Ref *target() const { return m_pTarget; }
    KuiCallbackN callback() const { return m_pCallback; }
    // Closing: the callback on the target (when both are set) with this panel, then removal.
    void closeSelf();
    bool initPanel(eng::Ref *pTarget, KuiCallbackN pCallback, const std::string &createCall);

protected:
    void record(const std::string &call) { m_Calls.push_back(call); }

    eng::Ref *m_pTarget = nullptr;
    KuiCallbackN m_pCallback = nullptr;

private:
    std::vector<std::string> m_Calls;
};

// Makes T through its init and its initPanel; null when T::s_bRefuseCreate is set.
template <class T> T *KuiMakeRecordingPanel(eng::Ref *pTarget, KuiCallbackN pCallback, const std::string &createCall) {
    if (T::s_bRefuseCreate)
        return nullptr;
    T *p = new T();
    if (!p->init() || !p->initPanel(pTarget, pCallback, createCall)) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}
