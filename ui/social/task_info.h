#pragma once

#include "base/game_script_funs.h"
#include "core/world/link_struct.h"
#include "platform/engine/fwd.h"
#include "platform/engine/list_view.h"
#include "ui/base/kui_callback.h"
#include "ui/base/modal_panel.h"

// The panel's copy of one received index entry.
struct KTaskIndexNode {
    char szTitle[128];
    int nTitleLen;
    int nId;
    int nValue;
    int nOrder; // arrival order, which is also the position in the list
};

// The task journal: a two-level index of headers and entries that the server sends and the text
// of the selected task as rich-text rows. Made once by the task button, then hidden and shown; a
// hidden journal still takes entries in. Main thread only.
class KuiTaskInfo : public KuiModalPanel {
public:
    enum { TOUCH_PRIORITY = -128, CLOSE_TAG = 1, HEADER_ID = -1, TEXT_ROW_TAG = 2, TEXT_ROW_Z = 2 };
    static constexpr const char *kBackground = "ui/activityguideui.png";
    static constexpr const char *kCloseSprite = "\\Spr\\Ui3\\帮助\\复杂帮助2-关闭.spr";
    static constexpr const char *kRowNormal = "ui/textbg2_1.png";
    static constexpr const char *kRowPressed = "ui/textbg2_2.png";

    // Null when the background picture does not load.
    static KuiTaskInfo *create(eng::Ref *pTarget, KuiCallbackN pCallback);
    ~KuiTaskInfo() override;

    bool init() override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    void AddMsgIndex(KTaskIndex *pIndex);
    void AddMsgInfo(KTaskInfo *pInfo);
    void ReloadCurTask();
    void ReloadTaskIndex();
    void _updateTaskInfo(bool bForce);
    void _removeDelegate(bool bShow);
    void removeitems(int nTag);
    void closePopLayer(eng::Node *pSender);
    void buttonCallBackFunc(eng::Ref *pSender);
    void selectedMainListItemEvent(eng::Ref *pSender, eng::ListViewEventType type);
    // The selection of index row nRow, as a tap on it ends.
    void SelectRow(int nRow);

    // State the scene and the tests read.
    eng::ListView *indexList() const { return m_pIndexList; }
    eng::ListView *textList() const { return m_pTextList; }
    eng::Sprite *background() const { return m_pBackground; }
    int selectedRow() const { return m_nSelected; }
    int currentTask() const { return m_nCurrentTask; }
    int receivedCount() const { return m_nReceived; }
    int nodeCount() const { return m_Nodes.GetCount(); }
    // The row's "TextButton", or null.
    eng::Button *RowButton(int nRow) const;
    static KTaskIndexNode *RowNode(const eng::Button *pButton);

private:
    void addDialogData();
    eng::Layout *MakeRow(KTaskIndexNode *pNode, const eng::Size &size, const char *pAlignSection,
                         const eng::Color3B &colour, eng::Button **ppButton);
    void RequestText(int nTaskId);

    eng::Sprite *m_pBackground = nullptr;
    eng::WidgetLayer *m_pWidgets = nullptr;
    eng::ListView *m_pTextList = nullptr;
    eng::ListView *m_pIndexList = nullptr;
    eng::Size m_HeaderSize, m_EntrySize, m_TextSize;
    int m_nSelected = -1;
    int m_nCurrentTask = 0;
    int m_nReceived = 0;
    int m_nHide = 0;
    KLinkStruct<KTaskIndexNode> m_Nodes;
};
