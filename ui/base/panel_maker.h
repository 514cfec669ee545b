#pragma once

#include <functional>

// A maker put in place of one panel type's own making: while it is set, that type's create hands
// back what the maker gives (null declines the panel, as a failed creation does) and makes
// nothing itself. A host that supplies its own panel, or needs one that cannot be made, sets it
// for as long as it needs it. Main thread only.
template <class T> class KuiPanelMaker {
public:
    using Maker = std::function<T *()>;

    static bool IsSet() { return static_cast<bool>(Slot()); }
    static T *Make() { return Slot()(); }
    static void Set(Maker maker) { Slot() = std::move(maker); }

private:
    static Maker &Slot() {
        static Maker s_maker;
        return s_maker;
    }
};
