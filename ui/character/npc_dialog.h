#pragma once

#include "platform/engine/fwd.h"
#include "platform/engine/geometry.h"
#include "ui/base/kui_callback.h"
#include "ui/base/modal_panel.h"
#include "ui/character/npc_dialog_text.h"

struct KUiQuestionAndAnswer;
struct KUiInformationParam;

// What the NPC dialogs share: the archive background placed and scaled by its sections, touches
// at the dialog's priority, the opener's callback at the close.
class KuiNpcDialogFrame : public KuiModalPanel {
public:
    eng::Sprite *background() const { return m_pBackground; }
    bool isOpen() const { return m_bOpen; }
    void closePopLayer(eng::Node *pSender) { CloseModal(pSender); }

protected:
    // False, with nothing added, when the background does not load.
    bool initFrame(const char *pBackgroundUtf8, const char *pPlace, const char *pScale, int nPriority);

    eng::Vec2 m_BackgroundPos;
    eng::Size m_BackgroundSize;
    eng::Sprite *m_pBackground = nullptr; // a child
};

// A server script's question to the player, with its answers as buttons; the answer pressed and
// released goes back to the server and closes the dialog. It claims every touch while open.
// Main thread only.
class KuiDialog : public KuiNpcDialogFrame {
public:
    enum {
        TOUCH_PRIORITY = -130,
        ANSWER_ORIGIN_X = 42,
        ANSWER_ORIGIN_Y_OFFSET = 242,
        TEXT_FONT_SIZE = 16,
        ANSWER_FONT_SIZE = 13,
        TAG_ANSWER_LABEL = 0,
        TAG_ITEM_BUTTON = 1,
        TAG_ITEM_TEXT = 2,
        // The trace event of an answer chosen while the server waits.
        AUTO_TOWN_TRACE_DIALOG_ANSWER = 11,
    };
    static constexpr const char *kFont = "fonts/SanFranciscoText-BoldG2.otf";
    static constexpr const char *kAnswerPicture = "ui/textbg3_1.png";
    // The background's path as the archive names it, before the GBK conversion.
    static constexpr const char *kBackgroundUtf8 = "\\Spr\\Ui3\\npc对话条\\npc描述.spr";
    static constexpr const char *kEndDialog = "Kết thúc đối thoại";

    // Null when the background does not load. The record is read only during the call.
    static KuiDialog *create(KUiQuestionAndAnswer *pQuestion, eng::Ref *pTarget, KuiCallbackN pCallback);

    bool init() override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void ccTouchMoved(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void ccTouchEnded(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    // The hit area of an answer button: its bounding box in world space.
    eng::Rect getRect(eng::Node *pButton) const;

    eng::Sprite *answerButton(int i) const;
    int answerCount() const { return m_nAnswerCount; }
    int pressedAnswer() const { return m_nPressed; }

private:
    void addDialogData(KUiQuestionAndAnswer *pQuestion);
    void addPicture(const npc_dialog_text::Picture &picture);
    void addPlainQuestion(const std::string &utf8, bool bPicture);
    void addRichQuestion(const std::string &utf8, bool bPicture);
    void addAnswer(int i, const std::string &utf8, bool bEnd);
    void colourAnswer(int i, bool bYellow);

    int m_nAnswerCount = 0;
    int m_nPressed = -1;
    int m_nAnswerX = 0;
    int m_nAnswerYOffset = 0;
};

// What an NPC says, one record per tap; after the last, the end of the speech goes to the server
// when its script waits for it. It claims every touch while open. Main thread only.
class KuiDialog2 : public KuiNpcDialogFrame {
public:
    enum { TOUCH_PRIORITY = -128, TEXT_FONT_SIZE = 16 };
    static constexpr const char *kFont = "fonts/SanFranciscoText-BoldG2.otf";
    static constexpr const char *kBackgroundUtf8 = "\\Spr\\Ui3\\NPC对话条\\对话条2.spr";

    // nCount records; null when the background does not load. The records are copied.
    static KuiDialog2 *create(KUiInformationParam *pParams, int nCount, eng::Ref *pTarget, KuiCallbackN pCallback);
    ~KuiDialog2() override;

    bool init() override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    void SpeakWords(const KUiInformationParam *pParams, int nCount);
    void Show(const KUiInformationParam &record);
    void hidePoplayer();

    eng::Label *label() const { return m_pLabel; }
    int recordCount() const { return m_nCount; }
    int nextRecord() const { return m_nNext; }

private:
    void addDialogData();
    void releaseQueue();

    eng::Label *m_pLabel = nullptr; // a child of the background
    KUiInformationParam *m_pQueue = nullptr;
    int m_nCount = 0;
    int m_nNext = 0;
};
