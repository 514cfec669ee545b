#pragma once

#include "ui/base/recording_panel.h"

// The channel panel, a permanent child of the main scene under tag 32.
class KuiPlayerFun : public KuiRecordingPanel {
public:
    // The third argument is unused by the main scene (null).
    static KuiPlayerFun *create(eng::Ref *pTarget, KuiCallbackN pCallback, void *pUnused);
    // Drops the activated channels and asks the server for them again.
    void QueryAllChannel();
    // True shows it with its touch on; false slides it out, without sound.
    void _removeDelegate(bool bOn);
    // Non-zero with the first queued outgoing channel message that is due.
    int GetChannelData(int &nChannelId, unsigned char &cOption1, unsigned char &cOption2, char *pText, int &nLength);
    void PopChannelData(int nChannelId);

    static bool s_bRefuseCreate;
};
