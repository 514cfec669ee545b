/*
 * Builds the server list's ini text by collecting sections in order and handing them to IniText.
 * The written counts can differ from the real numbers, so a test can make a list whose counts
 * disagree with its contents.
 */
#include "support/server_list_writer.h"

#include "support/ini_writer.h"

namespace testsupport {

std::string ServerListText(const std::vector<ServerListRegion> &regions, const std::string &accountApiUrl,
                           int regionCount) {
    std::vector<IniSection> sections;
    if (!accountApiUrl.empty())
        sections.push_back({"Info", {{"AccountApiUrl", accountApiUrl}}});
    // Only the written number changes: two regions with a regionCount of 5 give "RegionCount" 5,
    // but still just Region_0 and Region_1. The count of each region works the same way.
    int rc = regionCount != kServerListAuto ? regionCount : static_cast<int>(regions.size());
    sections.push_back({"List", {{"RegionCount", std::to_string(rc)}}});
    for (size_t r = 0; r < regions.size(); ++r) {
        const ServerListRegion &region = regions[r];
        IniSection s{"Region_" + std::to_string(r), {}};
        int count = region.count != kServerListAuto ? region.count : static_cast<int>(region.entries.size());
        s.keys.push_back({"Count", std::to_string(count)});
        for (size_t i = 0; i < region.entries.size(); ++i) {
            const ServerListEntry &e = region.entries[i];
            std::string n = std::to_string(i);
            if (!e.image.empty())
                s.keys.push_back({n + "_Image", e.image});
            s.keys.push_back({n + "_Title", e.title});
            s.keys.push_back({n + "_Address", e.address});
        }
        sections.push_back(std::move(s));
    }
    return IniText(sections);
}

} // namespace testsupport
