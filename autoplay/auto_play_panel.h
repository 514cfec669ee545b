#pragma once

#include "ui/base/recording_panel.h"

class KIniFile;

// The automatic-play settings panel under the main scene's tag 31; it is kept once made and
// hidden while closed.
class KuiAutoPlay : public KuiRecordingPanel {
public:
    static KuiAutoPlay *create(eng::Ref *pTarget, KuiCallbackN pCallback);
    void LoadPrivateSetting(KIniFile *pFile);
    void SavePrivateSetting(KIniFile *pFile);
    void _removeDelegate(bool bOn);
    // Built, its settings loaded, its pages, buttons and lock-code box there.
    bool IsReady() const { return m_bReady; }

    bool m_bReady = false;
    // Tests: create gives null while set.
    static bool s_bRefuseCreate;
};
