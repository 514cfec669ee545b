/*
 * Joins cells into tab-separated text without quoting, so a tab or line end inside a cell reads
 * back as an extra cell or row.
 */
#include "support/tab_writer.h"

namespace testsupport {

std::string TabText(const std::vector<std::vector<std::string>> &rows, TabLineEnd end, bool bFinalEnd) {
    const char *eol = end == TabLineEnd::CR ? "\r" : end == TabLineEnd::LF ? "\n" : "\r\n";
    std::string out;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            if (c)
                out += '\t';
            out += rows[r][c];
        }
        // A row without cells still gets its line end and shows as a blank line.
        if (r + 1 < rows.size() || bFinalEnd)
            out += eol;
    }
    return out;
}

} // namespace testsupport
