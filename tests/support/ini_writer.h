#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct IniSection {
    std::string name; // written as given: "[Name]" makes "[Name]", "Name" makes "[Name]"
    std::vector<std::pair<std::string, std::string>> keys;
};

// Sections and keys as ini text, every line ended by CR LF, one empty line after
// each section.
std::string IniText(const std::vector<IniSection> &sections);

// The packed form of a text: "PACK", text length (plus nTextLenDelta), packed
// length, codec id, then the text packed with that codec (0 copy, 2 LZO1X;
// any other id packs as a copy but records the id given).
std::vector<unsigned char> IniPacked(const std::string &text, uint32_t codec, int nTextLenDelta = 0);

} // namespace testsupport
