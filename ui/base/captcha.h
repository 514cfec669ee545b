#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/engine/fwd.h"
#include "platform/engine/layer.h"

// The pictures of "gamedata.dat": picture k (1..PICTURE_COUNT) is the bytes
// [kFileOffset[k], kFileOffset[k + 1]); the first range is never shown.
struct KCaptchaPictures {
    enum { PICTURE_COUNT = 28 };
    static constexpr int32_t kFileOffset[PICTURE_COUNT + 2] = {
        0,       65536,   285957,  449512,  871563,  1420157, 1799669, 2043073, 2290881, 2638133,
        2936610, 3297816, 3584657, 3849495, 4229412, 4587117, 4870989, 5217384, 5477616, 5885702,
        6165801, 6551512, 6804942, 7084803, 7384423, 7693388, 7951012, 8394182, 8687200, 8976092};
    static constexpr const char *kFile = "gamedata.dat";

    // The byte range of picture k within a file of nFileSize bytes; false when k is outside
    // 1..PICTURE_COUNT or the file does not hold the whole range.
    static bool Range(size_t nFileSize, int k, size_t *pBegin, size_t *pLength);
    // Picture k decoded from the file's bytes, or null (one log line) when the file is too short or
    // the range does not decode.
    static eng::Texture *Decode(const unsigned char *pData, size_t nSize, int k);
};

// The drag puzzle: the player drags an 80 x 80 piece showing part of a full-screen picture onto the
// blinking square over that part, within 10 s, among decoys. It reports success or failure to the
// game server and removes itself. It takes every touch. It draws from its own generator, seeded
// once from the time at creation. Nothing opens it in the game; it is built with this interface.
class uiCaptcha : public eng::Layer {
public:
    enum {
        SQUARE = 80,
        DROP_DISTANCE_SQ = 25,
        HOLD_DISTANCE_SQ = 10000,
        SECONDS = 10,
        TOUCH_PRIORITY = -128000,
        MARGIN = 20,
        TARGET_DRAWS_MAX = 1000,
    };
    static constexpr const char *kLayoutFile = "ui_panels.ini";

    static uiCaptcha *create(int nDecoys);
    virtual bool init(int nDecoys);

    void setPictureByID(int nId);
    void setPicture(const char *pPath);
    void setMaxStep(int n);
    void reset();
    bool checkCaptcha() const;
    static bool validateHoldPosition(const eng::Vec2 &a, const eng::Vec2 &b);
    void resetPos();
    // A pop-up's counter: above 1 it counts down in the steps label; at 1 or below the prompt
    // and the steps come back and the captcha fails.
    void onPopCall(eng::Node *pSender, int *pCounter);
    void onCountDown();
    void onReset();

    bool ccTouchBegan(eng::Touch *touch, eng::TouchEvent *event) override;
    void ccTouchMoved(eng::Touch *touch, eng::TouchEvent *event) override;
    void ccTouchEnded(eng::Touch *touch, eng::TouchEvent *event) override;

    // The picture last asked for (0: none shown).
    int pictureNumber() const { return m_nPicture; }
    eng::Sprite *picture() const { return m_pPicture; }
    eng::Sprite *piece() const { return m_pPiece; }
    eng::Sprite *target() const { return m_pTarget; }
    const std::vector<eng::Sprite *> &decoys() const { return m_Decoys; }
    const eng::Vec2 &targetPoint() const { return m_TargetPoint; }
    eng::Label *stepsLabel() const { return m_pSteps; }
    eng::Label *countdownLabel() const { return m_pCountdown; }
    bool isDragging() const { return m_bDragging; }
    int secondsLeft() const { return m_nSeconds; }

private:
    uint32_t Next();
    void showTexture(eng::Texture *pTexture, float fPieceY);
    void finish(bool bSuccess);
    void startCountdown();

    uint32_t m_uRandom = 1;
    eng::Sprite *m_pPicture = nullptr;
    eng::Sprite *m_pPiece = nullptr;
    eng::Sprite *m_pTarget = nullptr;
    std::vector<eng::Sprite *> m_Decoys;
    eng::Vec2 m_TargetPoint;
    eng::Vec2 m_TouchStart;
    eng::Vec2 m_GrabOffset;
    bool m_bDragging = false;
    bool m_bHasPicture = false;
    int m_nPicture = 0;
    int m_nRequired = 1;
    int m_nDone = 0;
    eng::Label *m_pPrompt = nullptr;
    eng::Label *m_pSteps = nullptr;
    eng::Label *m_pCountdown = nullptr;
    int m_nSeconds = SECONDS;
};
