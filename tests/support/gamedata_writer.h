#pragma once

#include <cstddef>
#include <vector>

#include "support/picture_writers.h"

namespace testsupport {

// The captcha's pictures file: picture k (1..28) a PNG of w x h with its own colour pattern at its
// table offset, zeros elsewhere (the first 65,536 bytes too), 8,976,092 bytes in all; cut to
// nLength bytes when that is smaller.
std::vector<unsigned char> BuildGamedata(int w, int h, size_t nLength = static_cast<size_t>(-1));
// Picture k of that file.
Picture GamedataPicture(int k, int w, int h);

} // namespace testsupport
