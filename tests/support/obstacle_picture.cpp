/*
 * Splits a character picture into regions and encodes the obstacle values and traps of each as
 * section bytes. Cells are first gathered in a map keyed by region, because one picture row can
 * cross several regions; encoding starts once the whole picture has been read.
 */
#include "support/obstacle_picture.h"

namespace testsupport {

namespace {
enum { CELLS_X = 16, CELLS_Y = 32 };
} // namespace

uint32_t PictureCellValue(char c) {
    switch (c) {
    case '#':
        return 0x11;
    case 'L':
        return 0x13;
    case 'X':
        return 0x17;
    case '/':
        return 0x21;
    case '\\':
        return 0x51;
    default:
        return 0;
    }
}

std::map<std::pair<int, int>, PictureSections> PictureToSections(int rx0, int ry0,
                                                                 const std::vector<std::string> &rows) {
    struct Region {
        ObstacleCells cells;
        std::vector<TrapRecord> traps;
    };
    std::map<std::pair<int, int>, Region> regions;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            // With rx0 5 and ry0 7, row 33, column 20 is cell (4, 1) of region (6, 8).
            const std::pair<int, int> key{rx0 + static_cast<int>(c / CELLS_X), ry0 + static_cast<int>(r / CELLS_Y)};
            // Creates the region on first touch, so one covered only by free cells still gets an
            // entry.
            Region &region = regions[key];
            const int cx = static_cast<int>(c % CELLS_X), cy = static_cast<int>(r % CELLS_Y);
            region.cells.cells[cx][cy] = PictureCellValue(rows[r][c]);
            if (rows[r][c] == 'T')
                region.traps.push_back(TrapRecord{static_cast<uint8_t>(cx), static_cast<uint8_t>(cy), 1, 1});
        }
    }
    std::map<std::pair<int, int>, PictureSections> out;
    for (auto &[key, region] : regions)
        out[key] = PictureSections{ObstacleSection(region.cells), TrapSection(region.traps)};
    return out;
}

} // namespace testsupport
