#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/pak_writer.h"

namespace testsupport {

// Real paks for the pak list, built with PakWriter and written under the engine's
// writable folder when the list opens them, seen through an opener that counts the
// element searches the list makes and records what it opened.
class TestPaks {
public:
    // Installs the counting opener and forgets every pak, count and open record.
    static void Install();
    // Restores the pak list's own opener.
    static void Uninstall();
    // Declares a pak that can be opened as path ("data/<name>"). Every pak holds a
    // filler element of id kFillerId, so that one declared without elements opens.
    static void AddPak(const std::string &path);
    // Adds a stored element under an id to a pak (declaring the pak).
    static void AddElem(const std::string &path, uint32_t id, const std::vector<unsigned char> &data);
    static void AddElem(const std::string &path, uint32_t id, const std::string &data);
    // The writer of a pak (declaring it), for path entries, NRV2B and sprites.
    static PakWriter &Writer(const std::string &path);
    static int FindCalls();
    // Element reads through the list (ElemFileRead).
    static int ReadCalls();
    // Paths asked of the opener, in order, and whether they opened.
    static const std::vector<std::pair<std::string, bool>> &Opened();

    static constexpr uint32_t kFillerId = 0xFFFFFFFEu;
};

} // namespace testsupport
