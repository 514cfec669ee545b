#pragma once

#include <string>
#include <vector>

#include "platform/engine/layer.h"
#include "ui/base/kui_callback.h"

// The exchange panel as the main scene sees it until the panel itself is built: its title and
// count, the weapon-swap mode, and the answer its weapon-swap effect gives to a progress bar
// handed over to it. Main thread only.
class KuiExchangeItem : public eng::Layer {
public:
    // Null when the panel is refused (s_bRefuseCreate).
    static KuiExchangeItem *create(const char *pTitle, int nCount, eng::Ref *pTarget, KuiCallbackN pCallback);
    bool init() override;

    // The weapon-swap effect takes over a timed bar: true when it runs it in place of one.
    bool startHoanBinhEffect(const std::string &text, int nDuration);
    bool IsWeaponSwapMode() const { return m_bWeaponSwapMode; }

    // The callback, then the removal.
    void closePopLayer(eng::Node *pNode);

    std::string m_Title;
    int m_nCount = 0;
    bool m_bWeaponSwapMode = false;
    bool m_bEffectAccepts = true;
    // "startHoanBinhEffect text duration" per call.
    std::vector<std::string> m_Calls;
    static bool s_bRefuseCreate;

private:
    eng::Ref *m_pTarget = nullptr;
    KuiCallbackN m_pCallback = nullptr;
};
