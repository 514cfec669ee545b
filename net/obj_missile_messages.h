#pragma once

// The ground-object request table lives with the other world-message helpers.
#include "net/world_messages.h"
