#pragma once

#include "ui/base/recording_panel.h"

// The main scene's permanent side panel (task tracker, team, battle score) under tag 37.
class KuiTeam2 : public KuiRecordingPanel {
public:
    static KuiTeam2 *create(eng::Ref *pTarget, KuiCallbackN pCallback);
    // Into or out of the battle-map mode.
    void SetTongKimMode(bool bOn);
    bool IsTongKimMode() const { return m_bTongKimMode; }
    // A server gauge text; the empty text clears it.
    void UpdateTextGuage(const char *pText);
    void UpdateTask(const char *pText);

    // Tests: create gives null while set.
    static bool s_bRefuseCreate;

private:
    bool m_bTongKimMode = false;
};
