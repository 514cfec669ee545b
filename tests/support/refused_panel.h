#pragma once

// While it lives, every creation of a panel of type T gives null, as for a panel that cannot be
// made; the panel's own making is back after it.

#include "ui/base/panel_maker.h"

namespace testsupport {

template <class T> class RefusedPanel {
public:
    RefusedPanel() {
        KuiPanelMaker<T>::Set([]() -> T * { return nullptr; });
    }
    ~RefusedPanel() { KuiPanelMaker<T>::Set(nullptr); }
    RefusedPanel(const RefusedPanel &) = delete;
    RefusedPanel &operator=(const RefusedPanel &) = delete;
};

} // namespace testsupport
