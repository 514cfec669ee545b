#include "support/dialog_layouts.h"

namespace testsupport {

const LayoutTable &DialogLayouts() {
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
          {"KuiCampaign.AutoLayout.Anchor.122.0", {{"AnchorPoint", "0,0"}}}}},
    };
    return s_layouts;
}

} // namespace testsupport
