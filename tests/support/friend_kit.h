#pragma once

#include "support/layout_kit.h"

namespace testsupport {

class SpritePak;

// The "ui_panels.ini" sections of the channel panel and the friends panel inside a 1280 x 720
// design: the friends panel's background (400 x 300) shown with its lower left at (860, 210) and
// hidden far right; the channel panel shown at (400, 360) and hidden far left.
const LayoutTable &FriendLayouts();
// The friends panel's close sprite (three frames) in the pak.
void AddFriendSprites(SpritePak &pak);

} // namespace testsupport
