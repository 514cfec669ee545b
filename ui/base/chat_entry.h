#pragma once

#include "ui/base/scene_link.h"

// The main scene's chat line as the panels fill it: a private line to a name or a channel chosen,
// a recorded voice clip or a shown item waiting in the input, and the sender's relations. Names
// are TCVN3.
class iChatEntry {
public:
    virtual void SetChatInputText(int nKind, const char *pName) = 0;
    virtual void SetChatCurChannel(const char *pResourceName) = 0;
    virtual void SetChatAudioMsg() = 0;
    virtual void SetChatItemMsg(int nItemIndex) = 0;
    virtual void SetChatBlackList(const char *pName) = 0;
    virtual bool IsMyFriend(const char *pName) = 0;

protected:
    ~iChatEntry() = default;
};
using KChatEntryLink = KSceneLink<iChatEntry>;
