#pragma once

#include <cstdint>

#include "platform/engine/fwd.h"
#include "platform/engine/layer.h"
#include "ui/base/kui_callback.h"
#include "ui/base/modal_panel.h"

// One sprite frame's texture and drawing position. Null for a null path or a frame that does not
// load. Screen flag 0 takes (x, y, z) as map coordinates and converts them to screen ones; unless
// bit 1 (value 2) of the flags is set, the frame's offset in the canvas is added. The canvas size
// goes to the width and height outputs. A path is looked up exactly as given (after lower-casing).
eng::Texture *ccgetTxtData_s(const char *pPath, int nFrame, int nX, int nY, int nZ, int *pOutX, int *pOutY, int nFlags,
                             int nScreen, int *pCanvasWidth, int *pCanvasHeight, int nLoaderFlag = 0,
                             unsigned uColor = 0);

// Frame 0 of a sprite over the whole window until any touch, which closes it (callback with no
// sender) and is swallowed.
class KuiShowPic : public KuiModalPanel {
public:
    enum { PATH_MAX_LEN = 127, TOUCH_PRIORITY = -128 };
    static constexpr const char *kLayoutFile = "ui_panels.ini";

    static KuiShowPic *create(const char *pPath, eng::Ref *pTarget, KuiCallbackN pCallback);

    bool init() override;
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override;
    void closePopLayer(eng::Node *pSender);

    eng::Sprite *picture() const { return m_pPicture; }
    bool isOpen() const { return m_bOpen; }

private:
    void addDialogData(const char *pPath);

    eng::Sprite *m_pPicture = nullptr;
};

// Plays a sprite file at a place: scaled to a size, clipped to a band of canvas rows (counted from
// the top; 0 is no limit on that side), looping or once. A one-shot player calls back with no node
// and removes itself when it reaches the last frame, which it does not show.
class KuiShowSprite : public eng::Layer {
public:
    enum { PATH_SIZE = 128, MIN_INTERVAL_MS = 50 };
    static constexpr const char *kLayoutFile = "ui_panels.ini";

    // Target and callback may be null.
    static KuiShowSprite *create(eng::Ref *pTarget, KuiCallbackN pCallback);
    ~KuiShowSprite() override;

    bool init() override;
    void initWithFilePath(const char *pPath, int nX, int nY, int nWidth, int nHeight, bool bLoop, int nClipTop,
                          int nClipEnd);
    void applyFrameTexture(eng::Texture *pTexture, int nOffsetX, int nOffsetY);
    void removeShowSprite();
    void update(float dt) override;
    void draw() override;

    eng::Sprite *frameSprite() const { return m_pFrame; }
    int frameCount() const { return m_nFrames; }
    int currentFrame() const { return m_nFrame; }
    uint32_t interval() const { return m_uInterval; }
    const char *path() const { return m_szPath; }

private:
    bool m_bActive = false;
    eng::Ref *m_pTarget = nullptr;
    KuiCallbackN m_pCallback = nullptr;
    char m_szPath[PATH_SIZE] = {};
    eng::Sprite *m_pFrame = nullptr;
    eng::Texture *m_pTexture = nullptr;
    int m_nFrames = 0;
    int m_nFrame = 0;
    uint32_t m_uInterval = MIN_INTERVAL_MS;
    uint32_t m_uLastChange = 0;
    int m_nCanvasWidth = 0;
    int m_nCanvasHeight = 0;
    bool m_bLoop = false;
    int m_nClipTop = 0;
    int m_nClipEnd = 0;
};
