#pragma once

#include "platform/engine/node.h"

// A dialog's completion callback: a member of the target, called with the dialog's node (or null).
using KuiCallbackN = void (eng::Ref::*)(eng::Node *);

template <class T> KuiCallbackN KuiCallback(void (T::*fn)(eng::Node *)) {
    return static_cast<KuiCallbackN>(fn);
}
