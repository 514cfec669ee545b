#pragma once

#include <cstddef>
#include <string>

#include "platform/engine/edit_box.h"
#include "platform/engine/fwd.h"
#include "platform/engine/widget.h"
#include "ui/base/kui_callback.h"
#include "ui/base/modal_panel.h"

// The action record of CORE_TONG_ACTION.
struct KTongActionRecord {
    int nSubKind;
    int nDuty;
    int nDutyTree;
    int nNewDuty;
    int nNewDutyValue;
    char szTitle[32];
};
static_assert(offsetof(KTongActionRecord, szTitle) == 20, "title after five words");

// The guild sheet: founding a guild (a name and a camp) or appointing a member to a rank. Modal:
// it claims every touch. Main thread only.
class KuiTongSheet : public KuiModalPanel, public eng::EditBoxDelegate {
public:
    enum RESULT_TYPE { MODE_CREATE = 0, MODE_ASSIGN = 2 };
    enum { TOUCH_PRIORITY = -127, CHOICE_BUTTONS = 3, BUTTON_CANCEL = 1, BUTTON_CONFIRM = 2, NAME_MAX = 31 };
    // Appointments: the new duty and its value by rank choice.
    enum { CHOICE_MEMBER = 0, CHOICE_CAPTAIN = 1, CHOICE_ELDER = 2 };
    enum { DUTY_ELDER = 3, DUTY_CAPTAIN = 4, DUTY_MEMBER = 6, ELDER_DUTY_VALUE = 30000 };
    // Results of the player's creation request that have a message.
    enum { CREATE_RESULT_FIRST = 1, CREATE_RESULT_LAST = 11 };
    static constexpr const char *kBackground = "ui/tongsheet.png";
    static constexpr const char *kCancelSprite = "\\Spr\\Ui3\\帮派\\帮派创建-取消.spr";
    static constexpr const char *kConfirmSprite = "\\Spr\\Ui3\\帮派\\帮派创建-确定.spr";

    // Title and text are TCVN3. Null when the background does not load.
    static KuiTongSheet *create(int nMode, const char *pTitle, const char *pText, int nDuty, int nDutyTree,
                                eng::Ref *pTarget, KuiCallbackN pCallback);

    bool init() override;
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override { return true; }

    void buttonCallBackFunc(eng::Ref *pSender);
    void oktouchEvent(eng::Ref *pSender, eng::TouchEventType type);
    void closePopLayer(eng::Node *pSender);

    // The message of a creation result 1..11 (TCVN3, filled from the guild rules); empty otherwise.
    static std::string CreateResultText(int nResult);

    int mode() const { return m_nMode; }
    int choice() const { return m_nChoice; }
    eng::EditBox *edit() const { return m_pEdit; }
    eng::Button *choiceButton(int nTag) const {
        return nTag >= 0 && nTag < CHOICE_BUTTONS ? m_pChoices[nTag] : nullptr;
    }
    eng::MenuItem *menuItem(int nTag) const;
    eng::Label *title() const { return m_pTitle; }
    eng::Sprite *background() const { return m_pBackground; }

private:
    void addDialogData(int nMode, const char *pTitle, const char *pText, int nDuty, int nDutyTree);
    void SystemMessage(const std::string &tcvn);

    eng::Sprite *m_pBackground = nullptr;
    eng::Label *m_pTitle = nullptr;
    eng::EditBox *m_pEdit = nullptr;
    eng::WidgetLayer *m_pWidgets = nullptr;
    eng::Button *m_pChoices[CHOICE_BUTTONS] = {};
    eng::Menu *m_pMenu = nullptr;
    eng::MenuItem *m_pItems[2] = {};
    int m_nMode = -1;
    int m_nChoice = -1;
    int m_nDuty = -1;
    int m_nDutyTree = 0;
};
