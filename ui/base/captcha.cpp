#include "ui/base/captcha.h"

#include <cstdio>

#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "net/client_commands.h"
#include "platform/engine/action.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/label.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "platform/engine/time_of_day.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"

// Before C++17 a static constexpr array indexed at run time needs this definition outside the
// class, or the link fails.
constexpr int32_t KCaptchaPictures::kFileOffset[];

// The table has PICTURE_COUNT + 2 entries, so k + 1 is a valid index even for the last picture.
// Picture 1 begins at 65536 and ends before 285957, a length of 220421. On false the outputs are
// left untouched.
bool KCaptchaPictures::Range(size_t nFileSize, int k, size_t *pBegin, size_t *pLength) {
    if (k < 1 || k > PICTURE_COUNT)
        return false;
    const size_t nBegin = static_cast<size_t>(kFileOffset[k]);
    const size_t nEnd = static_cast<size_t>(kFileOffset[k + 1]);
    // The offsets ascend, so a file that reaches the end of the range also holds its beginning.
    if (nFileSize < nEnd)
        return false;
    *pBegin = nBegin;
    *pLength = nEnd - nBegin;
    return true;
}

// nSize is the size of the whole file, not of one picture. Null data, a bad k, a short file and a
// failed decode all end in the same log line.
eng::Texture *KCaptchaPictures::Decode(const unsigned char *pData, size_t nSize, int k) {
    size_t nBegin = 0, nLength = 0;
    eng::Texture *pTexture = nullptr;
    if (pData && Range(nSize, k, &nBegin, &nLength))
        pTexture = eng::Texture::createWithEncoded(pData + nBegin, nLength);
    if (!pTexture)
        eng::log("captcha: picture %d of %zu bytes of pictures does not decode", k, nSize);
    return pTexture;
}

namespace {

const char *const kFont = ".Arial";
using namespace KuiColour;

float F(const char *pSection, const char *pKey) {
    return static_cast<float>(KuiLayout::Float(uiCaptcha::kLayoutFile, pSection, pKey));
}
eng::Vec2 Anchor(const char *pSection) {
    return KuiLayout::Point(uiCaptcha::kLayoutFile, pSection, "AnchorPoint");
}
// The layout keeps the offset as a point: x becomes the width and y the height.
eng::Size ShadowOffset(const char *pSection) {
    eng::Vec2 p = KuiLayout::Point(uiCaptcha::kLayoutFile, pSection, "Size");
    return eng::Size(p.x, p.y);
}
const char kPrompt[] = "Di chuyển ô vuông viền đỏ vào ô vuông nhấp nháy: ";

// The longest result, "(-2147483648)", takes 14 bytes with its terminator, so the buffer cannot
// truncate it.
std::string Count(int n) {
    char sz[24];
    std::snprintf(sz, sizeof(sz), "(%d)", n);
    return sz;
}

eng::Vec2 Sub(const eng::Vec2 &a, const eng::Vec2 &b) {
    return eng::Vec2(a.x - b.x, a.y - b.y);
}

// A random draw in [0, range), or 0 for an empty range (the caller places at the margin).
int Mod(uint32_t r, int nRange) {
    // The modulo is unsigned, so the result stays within 0..nRange - 1 and fits an int.
    return nRange > 0 ? static_cast<int>(r % static_cast<uint32_t>(nRange)) : 0;
}

} // namespace

// On success the layer is only autoreleased: the caller must add it to a parent or retain it to
// keep it.
uiCaptcha *uiCaptcha::create(int nDecoys) {
    uiCaptcha *p = new uiCaptcha();
    if (!p->init(nDecoys)) {
        p->release();
        return nullptr;
    }
    p->autorelease();
    return p;
}

uint32_t uiCaptcha::Next() {
    // xorshift32: the process generator is shared with other threads and never reseeded here.
    uint32_t x = m_uRandom;
    // The state must not be 0, which these shifts would map to 0 for ever; seed turns 0 into 1.
    // From state 1 the three steps give 8193, 8193 and 270369, and the call returns 135184.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    m_uRandom = x;
    // Dropping the lowest bit keeps the result below 2^31, so it also fits a signed int.
    return x >> 1;
}

bool uiCaptcha::init(int nDecoys) {
    if (!eng::Layer::init())
        return false;
    // Seeded with the wall clock's seconds; zero would stick the generator at zero.
    m_uRandom = static_cast<uint32_t>(eng::timeOfDayMs() / 1000);
    if (m_uRandom == 0)
        m_uRandom = 1;
    m_nRequired = 1;
    m_nDone = 0;
    const float W = visibleSize.width, H = visibleSize.height;

    m_pPicture = eng::Sprite::create();
    m_pPicture->setAnchorPoint(Anchor("uiCaptcha.AutoLayout.Anchor.47.0"));
    setContentSize(visibleSize);
    m_pPicture->setContentSize(visibleSize);
    addChild(m_pPicture);

    m_pPrompt = eng::Label::create(kPrompt, kFont, 24);
    m_pPrompt->setAnchorPoint(Anchor("uiCaptcha.AutoLayout.Anchor.57.0"));
    m_pPrompt->setPosition(eng::Vec2(static_cast<float>(KuiLayout::Div(W, F("uiCaptcha.Generated.A", "A"))),
                                     H - F("uiCaptcha.Generated.A", "B")));
    m_pPrompt->setColor(kWhite);
    m_pPrompt->enableShadow(ShadowOffset("uiCaptcha.AutoLayout.Size.60.0"), 1, 1);
    addChild(m_pPrompt);
    const eng::Vec2 promptAt = m_pPrompt->position();
    const eng::Size promptSize = m_pPrompt->contentSize();

    m_pCountdown = eng::Label::create("10", kFont, 24);
    m_pCountdown->setAnchorPoint(Anchor("uiCaptcha.AutoLayout.Anchor.67.0"));
    m_pCountdown->setPosition(eng::Vec2(static_cast<float>(KuiLayout::Div(W, F("uiCaptcha.Generated.B", "A"))),
                                        promptAt.y - promptSize.height - F("uiCaptcha.Generated.B", "B")));
    m_pCountdown->setColor(kWhite);
    m_pCountdown->enableShadow(ShadowOffset("uiCaptcha.AutoLayout.Size.70.0"), 1, 1);
    addChild(m_pCountdown);

    m_pSteps = eng::Label::create(Count(m_nRequired - m_nDone), kFont, 24);
    m_pSteps->setAnchorPoint(Anchor("uiCaptcha.AutoLayout.Anchor.75.0"));
    m_pSteps->setPosition(
        eng::Vec2(promptAt.x + static_cast<float>(KuiLayout::Div(promptSize.width, F("uiCaptcha.Generated.C", "A"))) +
                      F("uiCaptcha.Generated.C", "B"),
                  H - F("uiCaptcha.Generated.C", "C")));
    m_pSteps->setColor(kWhite);
    m_pSteps->enableShadow(ShadowOffset("uiCaptcha.AutoLayout.Size.78.0"), 1, 1);
    addChild(m_pSteps);

    const eng::Size square(SQUARE, SQUARE);
    for (int i = 0; i < nDecoys; ++i) {
        eng::Sprite *pDecoy = eng::Sprite::create("ui/captcha/square3.png");
        if (!pDecoy)
            pDecoy = eng::Sprite::create();
        pDecoy->setAnchorPoint(Anchor("uiCaptcha.AutoLayout.Anchor.84.0"));
        pDecoy->setContentSize(square);
        addChild(pDecoy);
        m_Decoys.push_back(pDecoy);
    }

    m_pTarget = eng::Sprite::create("ui/captcha/square3.png");
    if (!m_pTarget)
        m_pTarget = eng::Sprite::create();
    m_pTarget->setAnchorPoint(Anchor("uiCaptcha.AutoLayout.Anchor.91.0"));
    m_pTarget->setContentSize(square);
    if (eng::Sprite *pBlink = eng::Sprite::create("ui/captcha/square2.png")) {
        pBlink->setAnchorPoint(Anchor("uiCaptcha.AutoLayout.Anchor.95.0"));
        pBlink->setContentSize(square);
        pBlink->runAction(eng::RepeatForever::create(eng::Sequence::create(
            {eng::FadeOut::create(0.5f), eng::FadeIn::create(0.5f), eng::DelayTime::create(0.2f)})));
        m_pTarget->addChild(pBlink);
    }
    addChild(m_pTarget);

    m_pPiece = eng::Sprite::create();
    m_pPiece->setAnchorPoint(Anchor("uiCaptcha.AutoLayout.Anchor.103.0"));
    m_pPiece->setContentSize(square);
    if (eng::Sprite *pFrame = eng::Sprite::create("ui/captcha/square2.png")) {
        pFrame->setAnchorPoint(Anchor("uiCaptcha.AutoLayout.Anchor.108.0"));
        pFrame->setContentSize(square);
        pFrame->setPosition(eng::Vec2(F("uiCaptcha.Generated.D", "A"), F("uiCaptcha.Generated.D", "B")));
        m_pPiece->addChild(pFrame);
    }
    addChild(m_pPiece);

    setTouchMode(eng::TouchMode::OneByOne);
    setTouchPriority(TOUCH_PRIORITY);
    setTouchEnabled(true);

    m_nSeconds = SECONDS;
    startCountdown();
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, 0, 0);
    return true;
}

// Any running clock is stopped first; two at once would subtract twice a second and time out
// early. Ten waits of one second show 9 down to 0, then onReset fails the captcha.
void uiCaptcha::startCountdown() {
    m_pCountdown->stopAllActions();
    m_pCountdown->runAction(eng::Sequence::create(
        {eng::Repeat::create(
             eng::Sequence::create({eng::DelayTime::create(1), eng::CallFunc::create([this] { onCountDown(); })}),
             SECONDS),
         eng::CallFunc::create([this] { onReset(); })}));
}

// Restarts only the clock; the piece, the target and the steps done stay as they are.
void uiCaptcha::reset() {
    m_nSeconds = SECONDS;
    m_pCountdown->setString(std::to_string(m_nSeconds));
    startCountdown();
}

// The order matters: resetPos reads m_bHasPicture to decide whether to cut the piece, and the
// piece's position to keep the target away from it. With a null texture both sprites keep what
// they had, and the squares are still placed.
void uiCaptcha::showTexture(eng::Texture *pTexture, float fPieceY) {
    m_bHasPicture = pTexture != nullptr;
    if (pTexture) {
        m_pPicture->setTexture(pTexture);
        m_pPicture->setTextureRect(eng::Rect(0, 0, visibleSize.width, visibleSize.height));
        m_pPiece->setTexture(pTexture);
    }
    m_pPiece->setPosition(eng::Vec2(MARGIN, fPieceY));
    resetPos();
    // A drag begun on the previous picture must not go on with the new one.
    m_bDragging = false;
}

// Ids 0 to 26 choose pictures 1 to 27. Any other id, negative ones included, draws one of 1 to 28
// at random.
void uiCaptcha::setPictureByID(int nId) {
    const int k = nId >= 0 && nId <= KCaptchaPictures::PICTURE_COUNT - 2
                      ? nId + 1
                      : static_cast<int>(Next() % KCaptchaPictures::PICTURE_COUNT) + 1;
    m_nPicture = k;
    std::vector<unsigned char> bytes;
    eng::FileUtils::instance().getFileData(KCaptchaPictures::kFile, bytes);
    eng::Texture *pTexture = KCaptchaPictures::Decode(bytes.data(), bytes.size(), k);
    showTexture(pTexture, static_cast<float>(KuiLayout::Div(visibleSize.height, F("uiCaptcha.Generated.E", "A"))));
}

// 0 marks a picture that does not come from the numbered set. A null path is handled like a file
// that fails to load.
void uiCaptcha::setPicture(const char *pPath) {
    m_nPicture = 0;
    eng::Texture *pTexture = pPath ? eng::Texture::createWithFile(pPath) : nullptr;
    if (!pTexture)
        eng::log("captcha: picture %s does not load", pPath ? pPath : "-");
    showTexture(pTexture, static_cast<float>(KuiLayout::Div(visibleSize.height, F("uiCaptcha.Generated.F", "A"))));
}

// Steps already done still count: with 3 required and 1 done the label shows (2). The new number
// is compared with m_nDone only at the next correct drop.
void uiCaptcha::setMaxStep(int n) {
    m_nRequired = n;
    m_pSteps->setString(Count(m_nRequired - m_nDone));
    m_pSteps->setPosition(eng::Vec2(
        m_pPrompt->position().x +
            static_cast<float>(KuiLayout::Div(m_pPrompt->contentSize().width, F("uiCaptcha.Generated.G", "A"))) +
            F("uiCaptcha.Generated.G", "B"),
        m_pSteps->position().y));
}

// Squared distances avoid a root: the piece may be up to 5 units off, limit included. An offset of
// (3, 4) gives 25 and passes, (4, 4) gives 32 and fails.
bool uiCaptcha::checkCaptcha() const {
    const eng::Vec2 d = Sub(m_pPiece->position(), m_TargetPoint);
    return d.x * d.x + d.y * d.y <= DROP_DISTANCE_SQ;
}

// True when the points are more than 100 units apart; an offset of (60, 80) gives exactly 10000
// and is refused. resetPos uses it to space the squares.
bool uiCaptcha::validateHoldPosition(const eng::Vec2 &a, const eng::Vec2 &b) {
    const eng::Vec2 d = Sub(a, b);
    return d.x * d.x + d.y * d.y > HOLD_DISTANCE_SQ;
}

// Draws a new target and new decoy places around the piece, which itself is not moved, then cuts
// the piece's image to match.
void uiCaptcha::resetPos() {
    const int W = KuiLayout::ToInt(visibleSize.width), H = KuiLayout::ToInt(visibleSize.height);
    const eng::Vec2 piece = m_pPiece->position();
    // With W = 960 the range is 840, so x runs from 20 to 859 and the square ends at 939 at most,
    // inside the margin.
    const int nRangeX = W - (SQUARE + 2 * MARGIN), nRangeY = H - (SQUARE + 2 * MARGIN);
    eng::Vec2 target(MARGIN, MARGIN);
    if (nRangeX > 0 && nRangeY > 0) {
        // The limit ends the search even when no point is far enough from the piece; the last draw
        // is then used.
        for (int i = 0; i < TARGET_DRAWS_MAX; ++i) {
            const int x = Mod(Next(), nRangeX) + MARGIN;
            const int y = Mod(Next(), nRangeY) + MARGIN;
            target = eng::Vec2(static_cast<float>(x), static_cast<float>(y));
            if (validateHoldPosition(target, piece))
                break;
        }
    }
    m_TargetPoint = target;

    const int N0 = KuiLayout::ToInt(F("uiCaptcha.AutoLayout.PointExpr.263.0", "N0"));
    const int N1 = KuiLayout::ToInt(F("uiCaptcha.AutoLayout.PointExpr.263.0", "N1"));
    // Computed in 64 bits so that a large layout number cannot overflow, and checked against
    // INT32_MAX before it is narrowed. With W = 960 and N0 = 2 the range is 960 - 80 - 40 = 840.
    const long long nDecoyX = static_cast<long long>(W) - SQUARE - 20LL * N0;
    const long long nDecoyY = static_cast<long long>(H) - SQUARE - 20LL * N1;
    for (size_t i = 0; i < m_Decoys.size(); ++i) {
        eng::Vec2 p(MARGIN, MARGIN);
        if (nDecoyX > 0 && nDecoyY > 0 && nDecoyX <= INT32_MAX && nDecoyY <= INT32_MAX) {
            const int x = Mod(Next(), static_cast<int>(nDecoyX)) + MARGIN;
            const int y = Mod(Next(), static_cast<int>(nDecoyY)) + MARGIN;
            p = eng::Vec2(static_cast<float>(x), static_cast<float>(y));
        } else {
            // With no room to draw, the decoys all go to the margin corner without a distance
            // test.
            m_Decoys[i]->setPosition(p);
            continue;
        }
        // Each decoy gets one draw, tested against the piece, the target and the decoys before it.
        // When the draw is too close the decoy stays where it was.
        bool bFree = validateHoldPosition(p, piece) && validateHoldPosition(p, target);
        for (size_t j = 0; bFree && j < i; ++j)
            bFree = validateHoldPosition(p, m_Decoys[j]->position());
        if (bFree)
            m_Decoys[i]->setPosition(p);
    }
    m_pTarget->setPosition(target);
    // Positions count up from the bottom, texture rows down from the top, hence the flip. With H =
    // 640 and target.y = 100 the cut starts at row 460 and ends at 540, which is 100 to 180 above
    // the bottom.
    if (m_bHasPicture)
        m_pPiece->setTextureRect(eng::Rect(target.x, static_cast<float>(H - SQUARE) - target.y, SQUARE, SQUARE));
}

bool uiCaptcha::ccTouchBegan(eng::Touch *touch, eng::TouchEvent *) {
    const eng::Vec2 p = touch->location();
    const eng::Vec2 at = m_pPiece->position();
    const eng::Size &s = m_pPiece->contentSize();
    // Takes the position as the lower-left corner, so the piece's anchor in the layout has to be
    // (0, 0).
    if (p.x >= at.x && p.x <= at.x + s.width && p.y >= at.y && p.y <= at.y + s.height) {
        m_bDragging = true;
        m_TouchStart = p;
        // Keeps the piece from jumping to the finger: grabbed at (130, 150) while at (100, 100),
        // the offset is (30, 50), and a move to (230, 150) puts it at (200, 100).
        m_GrabOffset = Sub(p, at);
    }
    // Claimed even outside the piece, so that nothing below the puzzle reacts.
    return true;
}

void uiCaptcha::ccTouchMoved(eng::Touch *touch, eng::TouchEvent *) {
    if (m_bDragging)
        m_pPiece->setPosition(Sub(touch->location(), m_GrabOffset));
}

void uiCaptcha::ccTouchEnded(eng::Touch *touch, eng::TouchEvent *) {
    if (!m_bDragging)
        return;
    // The release point can differ from the last move, so the piece is placed once more before it
    // is judged.
    m_pPiece->setPosition(Sub(touch->location(), m_GrabOffset));
    m_bDragging = false;
    // A single miss fails the whole captcha, whatever steps were done before.
    if (!checkCaptcha()) {
        finish(false);
        return;
    }
    ++m_nDone;
    m_pSteps->setString(Count(m_nRequired - m_nDone));
    m_pSteps->stopAllActions();
    m_pSteps->runAction(eng::Sequence::create({eng::ScaleTo::create(0.2f, 1.2f), eng::ScaleTo::create(0.2f, 1)}));
    // The piece stays where it was dropped, so the next target is drawn away from that spot.
    resetPos();
    if (m_nDone >= m_nRequired)
        finish(true);
}

// The counter belongs to the caller and is changed in place. Starting at 3, the calls show (2),
// then (1), and the third fails the captcha. A null counter does nothing.
void uiCaptcha::onPopCall(eng::Node *, int *pCounter) {
    if (!pCounter)
        return;
    if (*pCounter >= 2) {
        --*pCounter;
        m_pSteps->setString(Count(*pCounter));
        return;
    }
    // The last pop: the prompt and the steps as they were, then the captcha fails as on time-out.
    m_pPrompt->setString(kPrompt);
    m_pSteps->setString(Count(m_nRequired - m_nDone));
    m_pSteps->setPosition(eng::Vec2(
        m_pPrompt->position().x +
            static_cast<float>(KuiLayout::Div(m_pPrompt->contentSize().width, F("uiCaptcha.Generated.I", "A"))) +
            F("uiCaptcha.Generated.I", "B"),
        m_pSteps->position().y));
    m_pCountdown->setVisible(true);
    onReset();
}

void uiCaptcha::onCountDown() {
    --m_nSeconds;
    m_pCountdown->setString(std::to_string(m_nSeconds));
}

void uiCaptcha::onReset() {
    finish(false);
}

void uiCaptcha::finish(bool bSuccess) {
    retain();
    removeFromParent(true);
    if (bSuccess)
        onCaptchaSuccess();
    else
        onCaptchaFailed();
    release();
}
