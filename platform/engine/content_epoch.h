#pragma once

#include <cstdint>

namespace eng {

// A count that moves on whenever the files a lookup can find may have changed (the pak list
// opened or closed, a file written into the writable folder). A remembered miss is good only
// while the count is the one it was taken at, so a file that the updater brings is found.
uint64_t contentEpoch();
void noteContentChanged();

} // namespace eng
