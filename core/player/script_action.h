#pragma once

#include <cstdint>

#include "core/world/client_protocol.h"

enum {
    S2C_SYNC_SCRIPT_ACTION = 113,
    SCRIPT_ACTION_HEADER = 23, // the text field starts here
    SCRIPT_WORK_SIZE = 2048,
    C2S_SELECT_FROM_UI_SIZE = 9,
    C2S_TEXT_CMD_SIZE = 34,
};

// The records the script actions hand to the dialogs; valid only during the notification.
struct KUiAnswer {
    char AnswerText[256];
    int AnswerLen;
};
struct KUiQuestionAndAnswer {
    int nParam;
    char Question[SCRIPT_WORK_SIZE];
    int QuestionLen;
    int AnswerCount;
    KUiAnswer Answer[1]; // sized for max(count, 1) answers
};
struct KUiInformationParam {
    char sInformation[512];
    uint16_t nInforLen;
    int bNeedConfirmNewLine; // the last page of a speech the server waits on
};
struct KNewsMessage {
    int nType;
    char sMsg[512];
    int nMsgLen;
};
struct _SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};
static_assert(sizeof(_SYSTEMTIME) == 16, "eight 16-bit fields");

// The player's answer as the facade fills it.
struct PLAYER_SELECTUI_COMMAND {
    uint8_t ProtocolType;
    int nSelectIndex;
    int nSelectUi; // 1 answer to a question, 0 end of a speech
};

// The server waits for the answer to the current question / the end of the current speech.
extern int g_bUISelIntelActiveWithServer;
extern int g_bUISelLastSelCount;
extern int g_bUISpeakActiveWithServer;

// Column "STRING" of the row of "\settings\StringResource.txt" whose first cell is exactly the
// decimal number; empty when there is none.
void g_GetStringRes(int nNumber, char *pBuffer, int nSize);
