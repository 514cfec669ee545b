#include "core/player/item.h"

KItem *Item = nullptr;
