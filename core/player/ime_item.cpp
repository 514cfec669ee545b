#include "core/player/ime_item.h"

KImeItem g_cImeItem;
