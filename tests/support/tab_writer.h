#pragma once

#include <string>
#include <vector>

namespace testsupport {

enum class TabLineEnd { CR, LF, CRLF };

// Rows of cells joined by tabs; every line ends with the chosen line end, the
// last one only when bFinalEnd is set.
std::string TabText(const std::vector<std::vector<std::string>> &rows, TabLineEnd end = TabLineEnd::CRLF,
                    bool bFinalEnd = true);

} // namespace testsupport
