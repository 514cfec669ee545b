#pragma once

#include "platform/engine/fwd.h"
#include "platform/engine/geometry.h"

// Readers of the common dialogs' layout file, by section and key, for the panels laid out there.
namespace KuiPanelLayout {

double G(const char *pSection, const char *pKey);
float F(const char *pSection, const char *pKey);
eng::Vec2 Point(const char *pSection, const char *pKey);
// The section's "AnchorPoint".
eng::Vec2 Anchor(const char *pSection);
// The section's "Size".
eng::Size SizeOf(const char *pSection);
// A vertical list, touched and bouncing, its rows centred, sized and placed by the section.
eng::ListView *CentredList(const char *pSection);

} // namespace KuiPanelLayout
