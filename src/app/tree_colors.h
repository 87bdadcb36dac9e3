// The hand-over of the settings' Style colours to the tree control: each of the thirty light and
// dark keys goes to the property of the same name plus "Color" (the four type colours without
// their trailing underscore, the dark ones plus "ColorDark"). BrandPrimary and BrandSecondary go
// nowhere. Main thread only.
#pragma once

#include "app/settings_sections.h"
#include "core/tree/viewer.h"

namespace app {

void ApplyStyleColors(const TVantrelViewerStyleSettings& style, core::TVViewer& viewer);

}  // namespace app
