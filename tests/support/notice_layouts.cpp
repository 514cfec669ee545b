/*
 * Builds the layout table for the information popup and the news ticker in memory, as one
 * "ui_panels.ini" whose sections are appended one after another. Each section is a name with key
 * and value strings, so numbers, pairs and anchors stay text here, and a changed key or section
 * name would no longer match a lookup by the old one.
 */
#include "support/notice_layouts.h"

namespace testsupport {

LayoutTable NoticeLayouts() {
    LayoutFile f{"ui_panels.ini", {}};
    f.sections.push_back({"Information.Root", {{"Position", "640,360"}, {"Scale", "1"}, {"ContentAlign", "0,0"}}});
    f.sections.push_back(
        {"Information.Text", {{"Position", "20,120"}, {"FontSize", "16"}, {"WidthPadding", "2"}, {"Height", "80"}}});
    f.sections.push_back({"KuiInformation.AutoLayout.Size.83.0", {{"W0", "20"}}});
    f.sections.push_back({"KuiInformation.AutoLayout.Anchor.85.0", {{"AnchorPoint", "0,0.5"}}});
    f.sections.push_back({"Information.Button", {{"Scale", "1"}}});
    // The three buttons share y 40 and stand 120 apart: left 180, centre 300, right 420.
    f.sections.push_back({"Information.ButtonCenter", {{"Position", "300,40"}}});
    f.sections.push_back({"Information.ButtonLeft", {{"Position", "180,40"}}});
    f.sections.push_back({"Information.ButtonRight", {{"Position", "420,40"}}});

    // The ticker's sections hold separate terms under short keys instead of finished positions; H1
    // carries the strip's height of 24.
    f.sections.push_back({"KuiNewsMessage.AutoLayout.Size.112.0", {{"W0", "2"}, {"W1", "0"}, {"H1", "24"}}});
    f.sections.push_back({"KuiNewsMessage.AutoLayout.Anchor.131.0", {{"AnchorPoint", "0,0"}}});
    f.sections.push_back({"KuiNewsMessage.AutoLayout.Anchor.139.0", {{"AnchorPoint", "0.5,0.5"}}});
    f.sections.push_back({"KuiNewsMessage.AutoLayout.Anchor.154.0", {{"AnchorPoint", "0,0.5"}}});
    f.sections.push_back({"KuiNewsMessage.Generated.A", {{"A", "0"}, {"B", "0"}}});
    f.sections.push_back({"KuiNewsMessage.Generated.C", {{"A", "1"}, {"B", "1"}, {"C", "1"}, {"D", "1"}}});
    f.sections.push_back({"KuiNewsMessage.Generated.D", {{"A", "2"}, {"B", "2"}}});
    f.sections.push_back({"KuiNewsMessage.Generated.E", {{"A", "0"}, {"B", "12"}}});
    f.sections.push_back({"KuiNewsMessage.Generated.F", {{"A", "1"}, {"B", "0"}}});
    f.sections.push_back({"KuiNewsMessage.Generated.G", {{"A", "0"}, {"B", "0"}}});
    f.sections.push_back({"KuiNewsMessage.Generated.H", {{"A", "12"}}});
    return {f};
}

} // namespace testsupport
