#pragma once

#include "platform/engine/fwd.h"
#include "platform/engine/layer.h"
#include "ui/base/kui_callback.h"

// The loading screen over a map change: a picture, a text and a bar that advances in three
// stages (opened, the player has a position, the logic frames have caught up). It counts in
// frames, not time, and removes itself when done after calling the callback with itself. It
// takes no touches. Main thread only.
class KuiTransScene : public eng::Layer {
public:
    enum { COUNTER_MAX = 300, COUNTER_LIMIT = 999 };
    enum { STAGE_OPENED = 0, STAGE_WAIT_POSITION = 1, STAGE_WAIT_LOOP = 2, STAGE_DONE = 3 };
    static constexpr const char *kLayoutFile = "scene_trans.ini";

    // Null when the layer's own initialisation fails: the caller adds nothing then.
    static KuiTransScene *create(eng::Ref *pTarget, KuiCallbackN pCallback);

    bool init() override;
    void update(float dt) override;

    int stage() const { return m_nStage; }
    int counter() const { return m_nCounter; }
    float percent() const { return m_fPercent; }
    eng::ProgressTimer *bar() const { return m_pBar; }
    eng::Sprite *picture() const { return m_pPicture; }

private:
    void loadSuccess();
    static bool PlayerHasPosition();

    eng::Ref *m_pTarget = nullptr;
    KuiCallbackN m_pCallback = nullptr;
    eng::Sprite *m_pPicture = nullptr;
    eng::ProgressTimer *m_pBar = nullptr;
    int m_nCounter = 0;
    int m_nStage = STAGE_OPENED;
    float m_fPercent = 0;
    bool m_bNotified = false;
};
