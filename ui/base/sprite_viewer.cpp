/*
 * Looks up sprite frames in the shared _getinidata loader by lower-cased path and puts them on
 * screen, either as a still stretched over the window or as an animation. The animation is set up
 * in two steps: create() makes an idle layer, and initWithFilePath() loads frame 0 and the timing.
 * From then on each update() advances the frame counter and, when it has changed, fetches the new
 * frame and hands it to applyFrameTexture(), which clips and places it. Both viewers end by
 * removing themselves or closing, so callers should not rely on their pointers afterwards.
 */
#include "ui/base/sprite_viewer.h"

#include <cstring>

#include "base/get_ini_data.h"
#include "core/world/core_time.h"
#include "core/world/sub_world.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"

namespace {

// Copies at most nSize - 1 bytes of the path and lowers its ASCII letters.
void CopyLowered(const char *pPath, char *pOut, size_t nSize) {
    size_t n = 0;
    // The n + 1 test keeps one byte for the terminator, so nSize must be at least 1; a longer path
    // is cut, not refused.
    for (; pPath[n] && n + 1 < nSize; ++n) {
        char c = pPath[n];
        pOut[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    pOut[n] = '\0';
}

} // namespace

eng::Texture *ccgetTxtData_s(const char *pPath, int nFrame, int nX, int nY, int nZ, int *pOutX, int *pOutY, int nFlags,
                             int nScreen, int *pCanvasWidth, int *pCanvasHeight, int nLoaderFlag, unsigned uColor) {
    // On either null return none of the output pointers has been written, so callers must
    // initialise them or test the result first.
    if (!pPath)
        return nullptr;
    char szPath[256];
    CopyLowered(pPath, szPath, sizeof(szPath));
    SPRFRAMSINFO info{};
    int nWidth = 0, nHeight = 0, nFrames = 0;
    eng::Texture *pTexture =
        _getinidata.getinidata_one(szPath, nFrame, &nWidth, &nHeight, &nFrames, &info, nLoaderFlag, uColor);
    if (!pTexture)
        return nullptr;
    // This is the size of the whole canvas, which can be larger than the returned frame's own
    // texture.
    if (pCanvasWidth)
        *pCanvasWidth = info.nWidth;
    if (pCanvasHeight)
        *pCanvasHeight = info.nHeight;
    // The conversion rewrites the coordinates in place and has to come before the offset, which is
    // added to the converted position. Without a SubWorld the coordinates are used as given.
    if (nScreen == 0 && SubWorld)
        SubWorld[0].GetLocalPositionByMps(nX, nY, nZ);
    // Flags of 1 leave bit 1 clear, so the offset is added; flags of 2 set it, so the position
    // stays as it was.
    if (!(nFlags & 2)) {
        nX += info.nFrameOffsetX;
        nY += info.nFrameOffsetY;
    }
    if (pOutX)
        *pOutX = nX;
    if (pOutY)
        *pOutY = nY;
    return pTexture;
}

// ---- picture viewer

KuiShowPic *KuiShowPic::create(const char *pPath, eng::Ref *pTarget, KuiCallbackN pCallback) {
    return Open<KuiShowPic>(pTarget, pCallback, false, [&](KuiShowPic *q) { q->addDialogData(pPath); });
}

bool KuiShowPic::init() {
    if (!eng::Layer::init())
        return false;
    TakeTouches(TOUCH_PRIORITY);
    return true;
}

void KuiShowPic::addDialogData(const char *pPath) {
    // An absent path, or a picture that does not load, leaves the popup open but blank; a touch
    // still closes it.
    if (!pPath || !*pPath)
        return;
    const float fWindowW = visibleSize.width, fWindowH = visibleSize.height;
    char szPath[PATH_MAX_LEN + 1];
    CopyLowered(pPath, szPath, sizeof(szPath));
    int nWidth = 0, nHeight = 0, nFrames = 0;
    eng::Texture *pTexture = _getinidata.getinidata_one(szPath, 0, &nWidth, &nHeight, &nFrames, nullptr, 0, 0);
    if (!pTexture)
        return;
    m_pPicture = eng::Sprite::createWithTexture(pTexture);
    if (!m_pPicture)
        return;
    const char *pSection = "KuiShowSprite.Generated.AN";
    m_pPicture->setPosition(
        eng::Vec2(static_cast<float>(KuiLayout::Div(fWindowW, KuiLayout::Float(kLayoutFile, pSection, "A"))),
                  static_cast<float>(KuiLayout::Div(fWindowH, KuiLayout::Float(kLayoutFile, pSection, "B")))));
    // The two axes are scaled separately, so the picture fills the window without keeping its
    // proportions: 400x300 in a window of 800x900 is scaled by 2 across and 3 down.
    const eng::Size &size = m_pPicture->contentSize();
    m_pPicture->setScaleX(static_cast<float>(KuiLayout::Div(fWindowW, size.width)));
    m_pPicture->setScaleY(static_cast<float>(KuiLayout::Div(fWindowH, size.height)));
    addChild(m_pPicture);
}

bool KuiShowPic::ccTouchBegan(eng::Touch *, eng::TouchEvent *) {
    closePopLayer(nullptr);
    return true;
}

void KuiShowPic::closePopLayer(eng::Node *pSender) {
    m_bOpen = false;
    CloseModal(pSender);
}

// ---- sprite player

KuiShowSprite *KuiShowSprite::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    KuiShowSprite *p = eng::createObject<KuiShowSprite>();
    if (!p)
        return nullptr;
    p->m_pTarget = pTarget;
    p->m_pCallback = pCallback;
    // Being active is not enough to play: update() also needs a frame count above 0, which only a
    // successful load in initWithFilePath() sets.
    p->m_bActive = true;
    return p;
}

KuiShowSprite::~KuiShowSprite() {
    m_bActive = false;
}

bool KuiShowSprite::init() {
    if (!eng::Layer::init())
        return false;
    scheduleUpdate();
    return true;
}

void KuiShowSprite::initWithFilePath(const char *pPath, int nX, int nY, int nWidth, int nHeight, bool bLoop,
                                     int nClipTop, int nClipEnd) {
    // The clip limits are stored first because applyFrameTexture() reads them when it places frame
    // 0 below.
    m_nClipTop = nClipTop;
    m_nClipEnd = nClipEnd;
    if (!pPath)
        return;
    CopyLowered(pPath, m_szPath, sizeof(m_szPath));
    SPRFRAMSINFO info{};
    int nFrameW = 0, nFrameH = 0, nFrames = 0;
    eng::Texture *pTexture = _getinidata.getinidata_one(m_szPath, 0, &nFrameW, &nFrameH, &nFrames, &info, 0, 0);
    if (!pTexture)
        return;
    m_pTexture = pTexture;
    m_nFrames = nFrames;
    m_nFrame = 0;
    // A file interval under 50 ms, zero included, is raised to 50; one of 80 stays 80.
    m_uInterval = info.nInterval < int(MIN_INTERVAL_MS) ? int(MIN_INTERVAL_MS) : info.nInterval;
    // Frame 0 is timed from now, not from whenever the layer was created.
    m_uLastChange = IR_GetCurrentTime();
    m_bLoop = bLoop;
    m_nCanvasWidth = info.nWidth;
    m_nCanvasHeight = info.nHeight;
    // A zero in either dimension leaves the scale alone on both axes. Otherwise a 100x50 canvas
    // asked to fill 200x200 is scaled by 2 and 4.
    if (nWidth != 0 && nHeight != 0) {
        setScaleX(static_cast<float>(KuiLayout::Div(nWidth, m_nCanvasWidth)));
        setScaleY(static_cast<float>(KuiLayout::Div(nHeight, m_nCanvasHeight)));
    }
    setAnchorPoint(KuiLayout::Point(kLayoutFile, "KuiShowSprite.AutoLayout.Anchor.121.0", "AnchorPoint"));
    setContentSize(eng::Size(static_cast<float>(m_nCanvasWidth), static_cast<float>(m_nCanvasHeight)));
    setPosition(eng::Vec2(static_cast<float>(nX), static_cast<float>(nY)));

    m_pFrame = eng::Sprite::createWithTexture(pTexture);
    // The frame count is already set here, so a player without a sprite still counts frames and a
    // one-shot still reports its end.
    if (!m_pFrame)
        return;
    m_pFrame->setAnchorPoint(KuiLayout::Point(kLayoutFile, "KuiShowSprite.AutoLayout.Anchor.127.0", "AnchorPoint"));
    applyFrameTexture(pTexture, info.nFrameOffsetX, info.nFrameOffsetY);
    addChild(m_pFrame);
}

// Intersects the rows the frame covers on the canvas with the clip band and shows what is left.
// With a canvas 100 high, a frame 60 high at offset 20 covers rows 20 to 80; a band of 30 to 70
// gives a texture rectangle starting at row 10 and 40 high, placed at y = 100 - 70 = 30.
void KuiShowSprite::applyFrameTexture(eng::Texture *pTexture, int nOffsetX, int nOffsetY) {
    if (!m_pFrame || !pTexture)
        return;
    const int nW = static_cast<int>(pTexture->contentSize().width);
    const int nH = static_cast<int>(pTexture->contentSize().height);
    int nTop = nOffsetY;
    if (m_nClipTop >= 1 && m_nClipTop > nTop)
        nTop = m_nClipTop;
    int nEnd = nOffsetY + nH;
    if (m_nClipEnd >= 1 && m_nClipEnd < nEnd)
        nEnd = m_nClipEnd;
    // A frame wholly outside the band hides the sprite and keeps its old texture; a later frame
    // that overlaps the band makes it visible again.
    m_pFrame->setVisible(nTop < nEnd);
    if (nTop >= nEnd)
        return;
    m_pTexture = pTexture;
    m_pFrame->setTexture(pTexture);
    m_pFrame->setTextureRect(
        eng::Rect(0, static_cast<float>(nTop - nOffsetY), static_cast<float>(nW), static_cast<float>(nEnd - nTop)));
    m_pFrame->setPosition(eng::Vec2(static_cast<float>(nOffsetX), static_cast<float>(m_nCanvasHeight - nEnd)));
}

void KuiShowSprite::removeShowSprite() {
    removeFromParent(true);
}

void KuiShowSprite::update(float) {
    if (!m_bActive || m_nFrames <= 0)
        return;
    const int nBefore = m_nFrame;
    IR_NextFrame(m_nFrame, m_nFrames, m_uInterval, m_uLastChange);
    // Tested before the check for an unchanged frame, so a one-shot sprite with a single frame
    // ends on its first update.
    if (!m_bLoop && m_nFrame == m_nFrames - 1) {
        m_bActive = false;
        // The callback or the removal may drop the last other reference, so the player holds
        // itself until both are done.
        retain();
        if (m_pTarget && m_pCallback)
            (m_pTarget->*m_pCallback)(nullptr);
        removeFromParent(true);
        release();
        return;
    }
    if (m_nFrame == nBefore)
        return;
    int nX = 0, nY = 0;
    // Screen flag 1 with a zero position skips the map conversion, and flags of 1 add the frame
    // offset, so nX and nY come back as the offset alone. If the frame fails to load, the previous
    // one stays up.
    eng::Texture *pTexture = ccgetTxtData_s(m_szPath, m_nFrame, 0, 0, 0, &nX, &nY, 1, 1, nullptr, nullptr);
    if (pTexture)
        applyFrameTexture(pTexture, nX, nY);
}

void KuiShowSprite::draw() {
    if (m_bActive)
        IR_UpdateTime();
    eng::Layer::draw();
}
