/*
 * Returns one in-memory ui_panels.ini whose generated sections hold short numeric strings under
 * lettered keys, followed by two anchor sections at 0,0. A new table is built on each call, so a
 * caller may change its copy.
 */
#include "support/stall_layouts.h"

namespace testsupport {

namespace {

// Key C is added only when a third value is passed; a section built from two values has no C at
// all, not an empty one.
LayoutSection AB(const std::string &name, const char *a, const char *b, const char *c = nullptr) {
    LayoutSection s{name, {{"A", a}, {"B", b}}};
    if (c)
        s.keys.push_back({"C", c});
    return s;
}

} // namespace

LayoutTable StallLayouts() {
    return {
        {"ui_panels.ini",
         {
             // (1280 / 1 - 340, 720 / 2).
             AB("KuiPlayerShop.Generated.A", "1", "340", "2"),
             AB("KuiPlayerShop.Generated.B", "2", "30"),
             AB("KuiPlayerShop.Generated.C", "10", "0"),
             AB("KuiPlayerShop.Generated.D", "-80", "0"),
             AB("KuiPlayerShop.Generated.E", "2", "2"),
             AB("KuiPlayerShop.Generated.F", "80", "0"),
             AB("KuiPlayerShop.Generated.G", "2", "2"),
             AB("KuiPlayerShop.Generated.H", "2", "30"),
             AB("KuiPlayerShop.Generated.I", "0", "0"),
             AB("KuiPlayerShop.Generated.J", "2", "30"),
             AB("KuiPlayerShop.Generated.N", "2", "2"),
             {"KuiPlayerShop.AutoLayout.Anchor.739.0", {{"AnchorPoint", "0,0"}}},
             {"KuiPlayerShop.AutoLayout.Anchor.781.0", {{"AnchorPoint", "0,0"}}},
         }},
    };
}

} // namespace testsupport
