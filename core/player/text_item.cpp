#include "core/player/text_item.h"

KTextItem g_cTextItem;
