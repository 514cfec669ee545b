#pragma once

// Client messages: id byte first, little-endian, packed, fixed totals. Ids and layouts are
// shared with the core.
#include "core/world/client_protocol.h"
