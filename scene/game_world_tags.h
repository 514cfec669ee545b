#pragma once

// The main scene's child tags live beside the panels that carry them.
#include "ui/base/panel_tags.h"
