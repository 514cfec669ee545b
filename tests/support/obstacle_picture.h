#pragma once

// Obstacle pictures: a small text picture, one character per cell, turned into the obstacle
// (section 0) and trap (section 1) bytes of the regions it covers. A region is a block of
// 16 x 32 cells; row r, column c of the picture is cell (c % 16, r % 32) of region
// (rx0 + c / 16, ry0 + r / 32).
//   '.' free   '#' kind 1, whole cell (0x11)   'L' kind 3, whole cell (0x13)   'X' kind 7 (0x17)
//   'T' a trap of value 1   '/' kind 1, shape 2 (0x21)   '\' kind 1, shape 5 (0x51)
// Any other character is free.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/region_writer.h"

namespace testsupport {

struct PictureSections {
    Bytes obstacles; // section 0
    Bytes traps;     // section 1
};

// The cell value of a picture character, 0 for free cells and traps.
uint32_t PictureCellValue(char c);
// The sections of every region the picture touches, by (region x, region y).
std::map<std::pair<int, int>, PictureSections> PictureToSections(int rx0, int ry0,
                                                                 const std::vector<std::string> &rows);

} // namespace testsupport
