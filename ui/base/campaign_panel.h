#pragma once

#include "platform/engine/fwd.h"
#include "ui/base/kui_callback.h"
#include "ui/base/modal_panel.h"

// The battle report: the picture of m_CampaignInfo with one label per entry of m_mapCampainChild
// (children of the picture under the tags 0, 1, ... by rank in key order), and a loading label
// while there are no entries. The core's globals are filled by the chat commands; the panel only
// shows them. Any touch closes it.
class KuiCampaign : public KuiModalPanel {
public:
    enum { PATH_MAX_LEN = 127, TOUCH_PRIORITY = -128, LOADING_TAG = 10000, LOADING_Z = 1000 };
    static constexpr const char *kLayoutFile = "ui_panels.ini";

    // Null when the picture does not load.
    static KuiCampaign *create(eng::Ref *pTarget, KuiCallbackN pCallback);

    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override;
    void closePopLayer(eng::Node *pSender);

    eng::Sprite *picture() const { return m_pPicture; }
    eng::Label *loadingLabel() const { return m_pLoading; }

private:
    void addDialogData();

    eng::Sprite *m_pPicture = nullptr;
    eng::Label *m_pLoading = nullptr;
};
