#pragma once

#include "platform/engine/menu.h"

namespace eng {
class MenuItem;
}

// The skill bar's menu with the drag-to-aim pad.
class KuiMyMenu : public eng::Menu {
public:
    // The item may be null: an empty menu.
    static KuiMyMenu *menuWithItem(eng::MenuItem *pItem);
};
