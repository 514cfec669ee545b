#pragma once

// The guild result handed to the guild panel with CORE_NOTIFY_TONG_RESULT; valid only during
// the notification. Kind 0 a dismissal, 2 a change of master.
struct KUiGameObjectWithName {
    char szName[32]; // TCVN3
    char szString[32];
    int nData; // the result kind
    int nParam;
    int nValue;
};
