#pragma once

#include "ui/base/recording_panel.h"

struct KUiQuestionAndAnswer;
struct KUiInformationParam;

// The script dialog of an NPC (question and answers) under the main scene's tag 53.
class KuiDialog : public KuiRecordingPanel {
public:
    static KuiDialog *create(KUiQuestionAndAnswer *pQuestion, eng::Ref *pTarget, KuiCallbackN pCallback);
    // Tests: create gives null while set.
    static bool s_bRefuseCreate;
};

// The script's information dialog (a text and its options) under the main scene's tag 54.
class KuiDialog2 : public KuiRecordingPanel {
public:
    static KuiDialog2 *create(KUiInformationParam *pParam, int nKind, eng::Ref *pTarget, KuiCallbackN pCallback);
    static bool s_bRefuseCreate;
};
