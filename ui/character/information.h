#pragma once

#include <string>

#include "ui/base/recording_panel.h"

struct KUiPlayerItem;

// The information popup (a text of a kind, optionally about a player).
class KuiInformation : public KuiRecordingPanel {
public:
    static KuiInformation *create(const char *pText, int nKind, const KUiPlayerItem *pPlayer, eng::Ref *pTarget,
                                  KuiCallbackN pCallback);
    const std::string &text() const { return m_Text; }
    int kind() const { return m_nKind; }

    static bool s_bRefuseCreate;

private:
    std::string m_Text;
    int m_nKind = 0;
};
