#pragma once

#include "ui/base/recording_panel.h"

// A news ticker of the main scene.
class KuiNewsMessage : public KuiRecordingPanel {
public:
    static KuiNewsMessage *create(bool bStyle, eng::Ref *pTarget, KuiCallbackN pCallback);
    static bool s_bRefuseCreate;
};
