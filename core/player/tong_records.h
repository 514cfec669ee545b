#pragma once

#include <cstdint>

// A named game object as the guild panels receive it with CORE_NOTIFY_TONG_RESULT and
// CORE_NOTIFY_TONG_MEMBERS.
struct KUiGameObjectWithName {
    char szName[32];
    char szString[32];
    int nData; // the kind of result
    int nParam;
    int nValue;
};
static_assert(sizeof(KUiGameObjectWithName) == 76, "two texts and three words");
