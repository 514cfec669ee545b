#pragma once

#include <cstddef>

// Android system properties ("debug.g1.frame_profile"). On Linux a property is read from the
// environment, upper case with dots as underscores: DEBUG_G1_FRAME_PROFILE.
namespace host {

constexpr size_t kPropValueMax = 92; // the buffer; at most 91 bytes of value

// Fills value (kPropValueMax bytes, zeroed first) and returns the value's length; an absent
// property, or a name with characters other than letters, digits, '.' and '_', gives "" and 0.
// A longer value is cut to 91 bytes.
int getSystemProperty(const char *name, char value[kPropValueMax]);

} // namespace host
