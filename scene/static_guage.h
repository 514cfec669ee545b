#pragma once

// The timer gauge record lives beside the server commands that fill it.
#include "ui/chat/static_guage.h"
