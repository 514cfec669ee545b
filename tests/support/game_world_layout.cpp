#include "support/game_world_layout.h"

namespace testsupport {

std::vector<IniSection> GameWorldLayoutSections() {
    return {
        {"Render_OriginAnchor", {{"AnchorPoint", "0,0"}}},
        {"Render_Origin", {{"Position", "0,0"}}},
    };
}

std::string GameWorldLayoutText(const std::vector<IniSection> &extra) {
    std::vector<IniSection> all = GameWorldLayoutSections();
    all.insert(all.end(), extra.begin(), extra.end());
    for (IniSection &s : all)
        s.name = kLayoutSectionPrefix + s.name;
    return IniText(all);
}

} // namespace testsupport
