/*
 * Holds one constant layout table for the loading screen and the dialog panels, split by the ini
 * file each section would come from. It is built on the first call and shared by every later one,
 * so callers only read it.
 */
#include "support/dialog_layouts.h"

namespace testsupport {

// The reference stays valid until the static objects are destroyed at exit. A test that needs
// another value has to copy the table and change the copy.
const LayoutTable &DialogLayouts() {
    // A function-local static is initialised once, even with several threads calling, and does not
    // depend on the order in which other files' globals are built. Section names must match the
    // looked-up names exactly, including the trailing ".0" of the AutoLayout ones. The first
    // entry's 640,360 is the middle of the 1280 x 720 design.
    static const LayoutTable s_layouts = {
        {"scene_trans.ini",
         {{"Background", {{"Position", "640,360"}, {"ScaleToScreen", "1,1"}}},
          {"Loading_Label", {{"Position", "640,120"}}},
          {"Loading_Bar", {{"Position", "340,80"}, {"ContentAlign", "0,0.5"}, {"ScaleY", "1"}}}}},
        {"ui_panels.ini",
         {{"KuiShowSprite.Generated.AN", {{"A", "2"}, {"B", "2"}}},
          {"KuiShowSprite.AutoLayout.Anchor.121.0", {{"AnchorPoint", "0,0"}}},
          {"KuiShowSprite.AutoLayout.Anchor.127.0", {{"AnchorPoint", "0,0"}}},
          {"KuiCampaign.AutoLayout.Anchor.62.0", {{"AnchorPoint", "0,0"}}},
          {"KuiCampaign.AutoLayout.Anchor.122.0", {{"AnchorPoint", "0,0"}}},
          {"KuiShowSprite.Generated.D", {{"A", "2"}, {"B", "2"}}},
          {"KuiShowSprite.Generated.E", {{"A", "100"}, {"B", "50"}}},
          {"KuiShowSprite.GeneratedScale.FinalNode", {{"A", "1"}}},
          {"KuiShowSprite.Generated.F", {{"A", "60"}, {"B", "240"}}},
          {"KuiShowSprite.Generated.G", {{"A", "200"}, {"B", "200"}}},
          {"KuiShowSprite.Generated.AQ", {{"A", "1"}}},
          {"KuiShowSprite.Generated.I", {{"A", "100"}, {"B", "60"}}},
          {"KuiShowSprite.Generated.J", {{"A", "300"}, {"B", "60"}}},
          {"KuiShowSprite.AutoLayout.Anchor.270.0", {{"AnchorPoint", "0,0.5"}}},
          {"SpritePart.OriginAnchor", {{"AnchorPoint", "0,0"}}},
          {"uiCaptcha.Generated.A", {{"A", "2"}, {"B", "20"}}},
          {"uiCaptcha.Generated.B", {{"A", "2"}, {"B", "4"}}},
          {"uiCaptcha.Generated.C", {{"A", "1"}, {"B", "4"}, {"C", "20"}}},
          {"uiCaptcha.Generated.E", {{"A", "2"}}},
          {"uiCaptcha.Generated.F", {{"A", "2"}}},
          {"uiCaptcha.Generated.G", {{"A", "1"}, {"B", "4"}}},
          {"uiCaptcha.Generated.I", {{"A", "2"}, {"B", "6"}}},
          {"uiCaptcha.AutoLayout.PointExpr.263.0", {{"N0", "1"}, {"N1", "1"}}},
          {"uiCaptcha.AutoLayout.Anchor.47.0", {{"AnchorPoint", "0,0"}}},
          {"uiCaptcha.AutoLayout.Anchor.84.0", {{"AnchorPoint", "0,0"}}},
          {"uiCaptcha.AutoLayout.Anchor.91.0", {{"AnchorPoint", "0,0"}}},
          {"uiCaptcha.AutoLayout.Anchor.95.0", {{"AnchorPoint", "0,0"}}},
          {"uiCaptcha.AutoLayout.Anchor.103.0", {{"AnchorPoint", "0,0"}}},
          {"uiCaptcha.AutoLayout.Anchor.108.0", {{"AnchorPoint", "0,0"}}}}},
    };
    return s_layouts;
}

} // namespace testsupport
