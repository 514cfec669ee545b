#pragma once

#include <string>

namespace testsupport {

// Points both the engine's writable folder and the path layer's data root at dir, as the
// start-up does once the permissions are granted; ClearDataRoot undoes both.
void UseDataRoot(const std::string &dir);
void ClearDataRoot();

} // namespace testsupport
