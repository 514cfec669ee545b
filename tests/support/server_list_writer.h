#pragma once

#include <climits>
#include <string>
#include <vector>

namespace testsupport {

struct ServerListEntry {
    std::string title;
    std::string address;
    std::string image; // empty: no "%d_Image" key
};

// A count of kServerListAuto writes the number of entries (or regions).
constexpr int kServerListAuto = INT_MIN;

struct ServerListRegion {
    std::vector<ServerListEntry> entries;
    int count = kServerListAuto; // "Count" written
};

// "\Settings\ServerList.ini" text: [Info] (when the address is not empty), [List] with
// "RegionCount", then one "Region_%d" section per region.
std::string ServerListText(const std::vector<ServerListRegion> &regions, const std::string &accountApiUrl = "",
                           int regionCount = kServerListAuto);

} // namespace testsupport
