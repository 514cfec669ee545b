/*
 * Builds two modal panels on a shared frame: a question with answers to tap, and a speech that
 * moves on one record per tap. The question's text is prepared by npc_dialog_text, split into an
 * optional picture and the body, and its answers become sprites on the background named
 * "answer_N"; colouring and hit testing find them again by that name. A touch notes the answer
 * under it, and only a release on that same answer sends the index to the core and closes the
 * panel. The speech keeps its own copy of the records and rewrites a single label until they run
 * out.
 */
#include "ui/character/npc_dialog.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/code_page.h"
#include "core/npc/npc.h"
#include "core/npc/npc_res.h"
#include "core/npc/npc_res_list.h"
#include "core/player/player.h"
#include "core/player/script_action.h"
#include "core/world/auto_play.h"
#include "core/world/core_init.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/button.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/layout.h"
#include "platform/engine/list_view.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"
#include "ui/base/panel_frame.h"
#include "ui/base/panel_layout.h"
#include "ui/base/popup_layer.h"
#include "ui/base/sprite_viewer.h"
#include "ui/chat/emoji.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
using namespace KuiColour;

constexpr auto F = &KuiPanelLayout::G;
// The layout value narrowed to float for the engine's setters. The answer grid keeps F's own value
// and narrows only the finished sum.
float Ff(const char *pSection, const char *pKey) {
    return static_cast<float>(F(pSection, pKey));
}
using KuiPanelLayout::Anchor;
using KuiPanelLayout::SizeOf;

// Frame 0 of an archive sprite named in UTF-8 (its GBK name in the archive).
eng::Sprite *ArchiveFrame(const char *pUtf8Path) {
    const std::string path = utf2gbk(pUtf8Path);
    eng::Texture *pTexture = ccgetTxtData_s(path.c_str(), 0, 0, 0, 0, nullptr, nullptr, 2, 1, nullptr, nullptr);
    return pTexture ? eng::Sprite::createWithTexture(pTexture) : nullptr;
}

// The background placed and scaled by its sections; its unscaled size and position are kept.
eng::Sprite *PlaceBackground(const char *pUtf8Path, const char *pPlace, const char *pScale) {
    eng::Sprite *p = ArchiveFrame(pUtf8Path);
    if (!p)
        return nullptr;
    const eng::Size win = eng::Director::instance().winSize();
    p->setPosition(static_cast<float>(KuiLayout::Div(win.width, F(pPlace, "A"))),
                   static_cast<float>(KuiLayout::Div(win.height, F(pPlace, "B"))));
    p->setScale(Ff(pScale, "A"));
    return p;
}

// A trace coordinate: the point truncated, -32768 outside -32767..32767.
int TraceCoordinate(float f) {
    // Written as a negated range test so that NaN, which fails both comparisons, also gives -32768
    // and never reaches the cast. 12.9 becomes 12, -12.9 becomes -12 and 40000 becomes -32768.
    if (!(f >= -32767.0f && f <= 32767.0f))
        return -32768;
    return static_cast<int>(std::trunc(f));
}

} // namespace

// ---- the frame

bool KuiNpcDialogFrame::initFrame(const char *pBackgroundUtf8, const char *pPlace, const char *pScale, int nPriority) {
    if (!eng::Layer::init())
        return false;
    m_pBackground = PlaceBackground(pBackgroundUtf8, pPlace, pScale);
    if (!m_pBackground)
        return false;
    addChild(m_pBackground);
    m_BackgroundSize = m_pBackground->contentSize();
    m_BackgroundPos = m_pBackground->position();
    // Touches are claimed last, so a frame whose background failed to load has claimed none.
    TakeTouches(nPriority);
    return true;
}

// ---- question dialog

KuiDialog *KuiDialog::create(KUiQuestionAndAnswer *pQuestion, eng::Ref *pTarget, KuiCallbackN pCallback) {
    return Open<KuiDialog>(pTarget, pCallback, true, [&](KuiDialog *p) {
        p->addDialogData(pQuestion);
        return true;
    });
}

bool KuiDialog::init() {
    return initFrame(kBackgroundUtf8, "KuiDialog.Generated.A", "KuiDialog.GeneratedScale.A", TOUCH_PRIORITY);
}

// Fills the panel in one pass: picture, question, then answers. The origin is set first because
// addAnswer places every button from it.
void KuiDialog::addDialogData(KUiQuestionAndAnswer *pQuestion) {
    if (!g_pCoreShell)
        return;
    m_nAnswerX = ANSWER_ORIGIN_X;
    m_nAnswerYOffset = ANSWER_ORIGIN_Y_OFFSET;
    if (!pQuestion)
        return;

    char szText[npc_dialog_text::QUESTION_SIZE];
    bool bRich = false;
    const int nLen = npc_dialog_text::PrepareQuestion(pQuestion, szText, &bRich);
    bool bTalkNpc = false;
    int nTemplate = 0;
    if (Player && Npc) {
        // Index 0 and anything from MAX_NPC up count as no dialog partner, which also keeps the
        // array access below in range. ParsePicture then has no template to resolve "<targetnpc>"
        // with.
        const int nTalk = Player[CLIENT_PLAYER_INDEX].m_nTalkNpc;
        if (nTalk >= 1 && nTalk < MAX_NPC) {
            bTalkNpc = true;
            nTemplate = Npc[nTalk].m_TemplateIndex;
        }
    }
    npc_dialog_text::Picture picture =
        npc_dialog_text::ParsePicture(szText, static_cast<size_t>(nLen), bTalkNpc, nTemplate, &g_NpcSetting);
    if (picture.bTag)
        addPicture(picture);
    // The start is 0 when no complete tag leads the text. It can lie past a tag even when bTag is
    // false, because a tag with too long a name is cut off without being drawn.
    const char *pQuestionText = szText + picture.nQuestionStart;
    const std::string utf8 = tcvn2utf8(pQuestionText, 1);
    if (bRich)
        addRichQuestion(utf8, picture.bTag);
    else
        addPlainQuestion(utf8, picture.bTag);

    const int nCount = npc_dialog_text::AnswerCount(pQuestion);
    for (int i = 0; i < nCount; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "answer_%d", i);
        // A name already on the background keeps its button, so no second sprite is laid over it
        // under the same key.
        if (m_pBackground->childByName(key))
            continue;
        char szAnswer[npc_dialog_text::ANSWER_TEXT_SIZE];
        npc_dialog_text::AnswerText(pQuestion, i, szAnswer);
        addAnswer(i, tcvn2utf8(szAnswer, 1), false);
    }
    // This is the record's count, not the number of sprites made. A button whose picture failed to
    // load leaves a gap, which the touch code skips when answerButton returns null.
    m_nAnswerCount = nCount;
    // With no answers a single closing entry takes index 0. Choosing it sends 0 to the core like
    // an ordinary first answer, then closes the dialog.
    if (nCount == 0) {
        addAnswer(0, kEndDialog, true);
        m_nAnswerCount = 1;
    }
}

void KuiDialog::addPicture(const npc_dialog_text::Picture &picture) {
    char szPath[npc_dialog_text::PICTURE_PATH_SIZE];
    std::memcpy(szPath, picture.szPath, sizeof szPath);
    // For an NPC type szPath is reused as the output buffer of the resource lookup for action 0.
    // It is emptied first, so an empty type leaves an empty path instead of stale text.
    if (picture.bNpcType) {
        szPath[0] = 0;
        if (picture.szNpcType[0])
            KNpcRes::GetNormalNpcActionSpr(picture.szNpcType, 0, szPath, sizeof szPath, &g_NpcResList);
    }
    KuiShowSprite *pSprite = KuiShowSprite::create(nullptr, nullptr);
    if (!pSprite)
        return;
    pSprite->initWithFilePath(szPath, 0, 0, 0, 0, true, 0, 0);
    pSprite->setAnchorPoint(Anchor("KuiDialog.AutoLayout.Anchor.188.0"));
    const char *pPlace = picture.bNpcType ? "KuiDialog.Generated.C" : "KuiDialog.Generated.D";
    pSprite->setPosition(Ff(pPlace, "A"), Ff(pPlace, "B"));
    m_pBackground->addChild(pSprite);
}

void KuiDialog::addPlainQuestion(const std::string &utf8, bool bPicture) {
    // The box here and the place below are chosen by the same flag and belong together; changing
    // one layout section without the other shifts the text against the picture.
    const eng::Size box = SizeOf(bPicture ? "KuiDialog.AutoLayout.Size.200.0" : "KuiDialog.AutoLayout.Size.205.0");
    eng::Label *pLabel = eng::Label::create(utf8, kFont, TEXT_FONT_SIZE, box, eng::TextHAlignment::Left);
    if (!pLabel)
        return;
    const char *pPlace = bPicture ? "KuiDialog.Generated.E" : "KuiDialog.Generated.F";
    pLabel->setAnchorPoint(Anchor("KuiDialog.AutoLayout.Anchor.208.0"));
    pLabel->setPosition(Ff(pPlace, "A"), Ff(pPlace, "B"));
    m_pBackground->addChild(pLabel);
}

void KuiDialog::addRichQuestion(const std::string &utf8, bool bPicture) {
    // The widgets sit at -131, one before the dialog's -130. The dialog claims every touch, so at
    // a later priority the list would get none to scroll with.
    eng::WidgetLayer *pWidgets = KuiAddWidgetLayer(m_pBackground, TOUCH_PRIORITY - 1);
    if (!pWidgets)
        return;

    eng::ListView *pList = eng::ListView::create();
    pList->setDirection(1);
    pList->setTouchEnabled(true);
    pList->setBounceEnabled(true);
    pList->setGravity(eng::ListViewGravity::Left);
    pList->setContentSize(SizeOf(bPicture ? "KuiDialog.AutoLayout.Size.223.0" : "KuiDialog.AutoLayout.Size.228.0"));
    const char *pPlace = bPicture ? "KuiDialog.Generated.G" : "KuiDialog.Generated.H";
    pList->setPosition(Ff(pPlace, "A"), Ff(pPlace, "B"));
    pWidgets->addWidget(pList);
    pList->refreshView();
    pList->jumpToBottom();

    eng::RichText *pRich = eng::RichText::create();
    // Only the width matters at this point: it is where the text wraps, 10 less than the list. The
    // height is provisional until the elements have been generated.
    pRich->setContentSize(eng::Size(pList->contentSize().width - 10, TEXT_FONT_SIZE));
    pRich->ignoreContentAdaptWithSize(false);
    pRich->setAnchorPoint(Anchor("KuiDialog.AutoLayout.Anchor.245.0"));
    // The texts of NPC dialogs are markup texts.
    Emoji::genRichElement(true, pRich, utf8, nullptr, kWhite, kFont, TEXT_FONT_SIZE);
    // The real size is known only after genRichElement has added the text. The item, the text's
    // position and the button below all derive from it, so this order must stay.
    const eng::Size size = pRich->renderedSize();
    pRich->setContentSize(size);
    const int nRows = pRich->rowCount();

    eng::Layout *pItem = eng::Layout::create();
    pItem->setContentSize(size);
    pRich->setPosition(Ff("KuiDialog.Generated.I", "A"), size.height - Ff("KuiDialog.Generated.I", "B"));
    pItem->addChild(pRich, 2, TAG_ITEM_TEXT);

    // The button lies behind the text, at order 1 against 2, and gets no listener here.
    eng::Button *pButton = eng::Button::create();
    pButton->setName("TextButton");
    pButton->setScale9Enabled(true);
    pButton->setContentSize(eng::Size(size.width - 50, size.height));
    pButton->setTitleFontSize(TEXT_FONT_SIZE);
    pButton->setAnchorPoint(Anchor("KuiDialog.AutoLayout.Anchor.255.0"));
    const float y = pRich->position().y;
    if (nRows <= 1) {
        pButton->setPosition(Ff("KuiDialog.Generated.K", "A"), y - Ff("KuiDialog.Generated.K", "B"));
    } else {
        // Moves the button down by whole row heights, size.height / nRows being one row. With 4
        // rows, a height of 80 and a C of 1 the shift is (4 - 1) * 80 / 4 = 60. The branch above
        // keeps a row count of 0 out of the division.
        const float fShift =
            (static_cast<float>(nRows) - Ff("KuiDialog.Generated.J", "C")) * size.height / static_cast<float>(nRows);
        pButton->setPosition(Ff("KuiDialog.Generated.J", "A"), y - Ff("KuiDialog.Generated.J", "B") - fShift);
    }
    pItem->addChild(pButton, 1, TAG_ITEM_BUTTON);
    pList->pushBackCustomItem(pItem);
}

// Adds one answer sprite with its centred label. The closing entry (bEnd) uses its own layout
// sections and stays at the origin, while the others are spread over a grid.
void KuiDialog::addAnswer(int i, const std::string &utf8, bool bEnd) {
    eng::Sprite *pButton = eng::Sprite::create(kAnswerPicture);
    if (!pButton)
        return;
    char key[32];
    std::snprintf(key, sizeof key, "answer_%d", i);
    pButton->setAnchorPoint(Anchor(bEnd ? "KuiDialog.AutoLayout.Anchor.315.0" : "KuiDialog.AutoLayout.Anchor.292.0"));
    const eng::Size s = pButton->contentSize();
    const char *pBox = bEnd ? "KuiDialog.AutoLayout.Size.318.0" : "KuiDialog.AutoLayout.Size.295.0";
    const eng::Size box(s.width - Ff(pBox, "W0"), s.height + Ff(pBox, "H0"));
    eng::Label *pLabel = eng::Label::create(utf8, kFont, ANSWER_FONT_SIZE, box, eng::TextHAlignment::Center,
                                            eng::TextVAlignment::Center);
    if (pLabel) {
        const char *pPlace = bEnd ? "KuiDialog.Generated.N" : "KuiDialog.Generated.L";
        pLabel->setPosition(static_cast<float>(KuiLayout::Div(s.width, F(pPlace, "A"))),
                            static_cast<float>(KuiLayout::Div(s.height, F(pPlace, "B"))));
        pButton->addChild(pLabel, 0, TAG_ANSWER_LABEL);
    }
    float x = static_cast<float>(m_nAnswerX);
    // The offset counts from the background's top while y grows upwards, so it is subtracted: a
    // height of 400 gives 400 - 242 = 158.
    float y = m_BackgroundSize.height - static_cast<float>(m_nAnswerYOffset);
    if (!bEnd) {
        const char *g = "KuiDialog.Generated.M";
        const double fColumnGap = F(g, "A"), fRowGap = F(g, "C");
        const int nColumns = KuiLayout::ToInt(F(g, "B"));
        const int nRowDivisor = KuiLayout::ToInt(F(g, "D"));
        // Column and row come from two separate settings, which have to agree. With both at 2,
        // answer 3 lands in column 1, row 1; with 2 columns and a divisor of 3, answer 2 would get
        // column 0, row 0 and cover answer 0. A setting of 0 is kept out of the division.
        const int nColumn = nColumns != 0 ? i % nColumns : i;
        const int nRow = nRowDivisor != 0 ? i / nRowDivisor : 0;
        x = static_cast<float>(m_nAnswerX + nColumn * (s.width + fColumnGap));
        y = static_cast<float>(m_BackgroundSize.height - (m_nAnswerYOffset + nRow * (s.height + fRowGap)));
    }
    pButton->setPosition(x, y);
    // The key must keep the format that answerButton rebuilds, or the button is drawn but can
    // never be pressed.
    m_pBackground->addChild(pButton, 1, key);
}

eng::Sprite *KuiDialog::answerButton(int i) const {
    char key[32];
    std::snprintf(key, sizeof key, "answer_%d", i);
    return dynamic_cast<eng::Sprite *>(m_pBackground ? m_pBackground->childByName(key) : nullptr);
}

eng::Rect KuiDialog::getRect(eng::Node *pButton) const {
    if (!pButton)
        return eng::Rect();
    const eng::Size s = pButton->contentSize();
    // The transform takes in the background's place and scale, so the result compares directly
    // with a touch location. Under a background scaled by 1.5, a button 100 wide is hit over 150.
    return pButton->nodeToWorldTransform().applyToRect(eng::Rect(0, 0, s.width, s.height));
}

void KuiDialog::colourAnswer(int i, bool bYellow) {
    eng::Sprite *p = answerButton(i);
    if (!p)
        return;
    const eng::Color3B &c = bYellow ? kYellow : kWhite;
    p->setColor(c);
    // The label is a child with its own colour, so it is tinted along with the sprite.
    if (eng::Node *pLabel = p->childByTag(TAG_ANSWER_LABEL))
        pLabel->setColor(c);
}

bool KuiDialog::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    // Every touch starts without a pressed answer, so an earlier touch's press cannot be chosen.
    m_nPressed = -1;
    if (m_nAnswerCount <= 0 || !pTouch)
        return true;
    const eng::Vec2 p = pTouch->location();
    // The loop runs to the end so that every button is recoloured. Where two answers overlap, the
    // later one keeps the press.
    for (int i = 0; i < m_nAnswerCount; ++i) {
        eng::Sprite *pButton = answerButton(i);
        if (!pButton)
            continue;
        const bool bIn = getRect(pButton).contains(p);
        if (bIn)
            m_nPressed = i;
        colourAnswer(i, bIn);
    }
    return true;
}

void KuiDialog::ccTouchMoved(eng::Touch *pTouch, eng::TouchEvent *) {
    if (!pTouch)
        return;
    const eng::Vec2 p = pTouch->location();
    // Moving changes the highlight only, never m_nPressed. A touch that starts on answer 0 and
    // slides to answer 1 lights up 1, but releasing there chooses nothing; sliding back to 0 and
    // releasing chooses 0.
    for (int i = 0; i < m_nAnswerCount; ++i)
        if (eng::Sprite *pButton = answerButton(i))
            colourAnswer(i, getRect(pButton).contains(p));
}

void KuiDialog::ccTouchEnded(eng::Touch *pTouch, eng::TouchEvent *) {
    if (!pTouch)
        return;
    const eng::Vec2 p = pTouch->location();
    int nChosen = -1;
    for (int i = 0; i < m_nAnswerCount; ++i) {
        eng::Sprite *pButton = answerButton(i);
        if (!pButton)
            continue;
        // Each highlight is cleared whether or not an answer is chosen, which is why the loop does
        // not stop at the first match.
        colourAnswer(i, false);
        if (nChosen < 0 && i == m_nPressed && getRect(pButton).contains(p))
            nChosen = i;
    }
    // A release off the pressed answer leaves the dialog open for another try.
    if (nChosen < 0)
        return;
    if (g_pCoreShell) {
        if (g_bUISelIntelActiveWithServer && g_pAutoPlay)
            g_pAutoPlay->AutoTownTraceEvent(AUTO_TOWN_TRACE_DIALOG_ANSWER, nChosen, TraceCoordinate(p.x),
                                            TraceCoordinate(p.y));
        g_pCoreShell->OperationRequest(CORE_OP_DIALOG_SELECT, 0, nChosen);
    }
    // The close comes after the request and happens without a core shell too. No member is used
    // after it.
    closePopLayer(nullptr);
}

// ---- speech dialog

KuiDialog2 *KuiDialog2::create(KUiInformationParam *pParams, int nCount, eng::Ref *pTarget, KuiCallbackN pCallback) {
    return Open<KuiDialog2>(pTarget, pCallback, true, [&](KuiDialog2 *q) {
        // The label has to exist before SpeakWords, which may show the first record at once.
        q->addDialogData();
        q->SpeakWords(pParams, nCount);
    });
}

KuiDialog2::~KuiDialog2() {
    releaseQueue();
}

bool KuiDialog2::init() {
    return initFrame(kBackgroundUtf8, "KuiDialog2.Generated.A", "KuiDialog2.GeneratedScale.A", TOUCH_PRIORITY);
}

void KuiDialog2::addDialogData() {
    const eng::Size box = SizeOf("KuiDialog2.AutoLayout.Size.84.0");
    m_pLabel = eng::Label::create("", kFont, TEXT_FONT_SIZE, box, eng::TextHAlignment::Left);
    if (!m_pLabel)
        return;
    m_pLabel->setAnchorPoint(Anchor("KuiDialog2.AutoLayout.Anchor.88.0"));
    const char *pPlace = "KuiDialog2.AutoLayout.PointExpr.85.0";
    m_pLabel->setPosition(Ff(pPlace, "N0"), Ff(pPlace, "N1"));
    m_pBackground->addChild(m_pLabel, 1);
}

// The null left behind also serves as a sign: hidePoplayer takes a null queue to mean that no
// speech is pending.
void KuiDialog2::releaseQueue() {
    delete[] m_pQueue;
    m_pQueue = nullptr;
}

// Replaces whatever was queued, unread records included. The old queue is freed before the copy,
// so pParams must not point into it, and the records are copied as raw bytes. With 3 records on a
// panel not yet open, record 0 shows at once, two taps show 1 and 2, and a third ends the speech.
// On an open panel the current text stays until the next tap brings record 0.
void KuiDialog2::SpeakWords(const KUiInformationParam *pParams, int nCount) {
    if (!g_pCoreShell || !pParams || nCount < 1)
        return;
    releaseQueue();
    m_pQueue = new KUiInformationParam[static_cast<size_t>(nCount)];
    std::memcpy(m_pQueue, pParams, sizeof(KUiInformationParam) * static_cast<size_t>(nCount));
    m_nCount = nCount;
    m_nNext = 0;
    if (!m_bOpen) {
        Show(m_pQueue[0]);
        m_nNext = 1;
    }
}

void KuiDialog2::Show(const KUiInformationParam &record) {
    char szText[npc_dialog_text::SPEECH_SIZE];
    npc_dialog_text::PrepareSpeech(&record, szText);
    if (m_pLabel)
        m_pLabel->setString(tcvn2utf8(szText, 1));
}

void KuiDialog2::hidePoplayer() {
    if (m_nNext < m_nCount) {
        Show(m_pQueue[m_nNext]);
        ++m_nNext;
        return;
    }
    // The end was already handled or nothing was queued, so a further tap neither notifies the
    // core nor closes again.
    if (!m_pQueue)
        return;
    // Only the last record's flag decides whether the core is told, and it has to be read before
    // the queue is freed.
    if (m_nCount > 0 && m_pQueue[m_nCount - 1].bNeedConfirmNewLine != 0 && g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_DIALOG_SPEAK_DONE, 0, 0);
    // The state is cleared before the close, so a call coming back in from the opener's callback
    // finds no queue and returns.
    m_nCount = m_nNext = 0;
    releaseQueue();
    closePopLayer(nullptr);
}

bool KuiDialog2::ccTouchBegan(eng::Touch *, eng::TouchEvent *) {
    // The speech advances when the finger goes down, wherever it lands; the release plays no part.
    hidePoplayer();
    return true;
}
