#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// In-memory paks served to the pak list through its archive opener, with a count
// of the element searches the list makes.
class FakePaks {
public:
    // Installs the opener and forgets every pak, count and open record.
    static void Install();
    // Removes the opener.
    static void Uninstall();
    // Declares a pak that can be opened as path ("data/<name>").
    static void AddPak(const std::string &path);
    // Adds an element under an id to a pak (declaring the pak).
    static void AddElem(const std::string &path, uint32_t id, const std::vector<unsigned char> &data);
    static void AddElem(const std::string &path, uint32_t id, const std::string &data);
    static int FindCalls();
    // Paths asked of the opener, in order, and whether they opened.
    static const std::vector<std::pair<std::string, bool>> &Opened();
};

} // namespace testsupport
