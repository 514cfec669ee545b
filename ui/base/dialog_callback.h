#pragma once

#include "platform/engine/fwd.h"

// The opener's member callback of a dialog: called once when the dialog closes, with the node
// that closed it or with nothing. Openers pass static_cast<DialogCallback>(&Owner::onClosed).
using DialogCallback = void (eng::Ref::*)(eng::Node *);

// The layout file of the common dialogs.
constexpr const char *kPanelsLayoutFile = "ui_panels.ini";
