/*
 * Stands in for the automatic play and turns each call it receives into one line of text, in call
 * order, so a test can compare the calls with what it expects.
 */
#pragma once

// An automatic play that records what the message handlers tell it, with settable answers.
// Header-only: it needs the core, which testsupport does not link.

#include <string>
#include <vector>

#include "core/world/auto_play.h"

namespace testsupport {

class AutoPlayRecorder final : public KAutoPlayMarks {
public:
    // Registers itself globally for its lifetime. The destructor sets null rather than an earlier
    // object, so keep one recorder alive at a time.
    AutoPlayRecorder() { g_SetAutoPlay(this); }
    ~AutoPlayRecorder() { g_SetAutoPlay(nullptr); }
    // The global holds this object's address, and a destroyed copy would clear that registration.
    AutoPlayRecorder(const AutoPlayRecorder &) = delete;
    AutoPlayRecorder &operator=(const AutoPlayRecorder &) = delete;

    void MarkAutoInventoryIncomplete() override { calls.push_back("MarkAutoInventoryIncomplete"); }
    // The text must not be null, because it is appended to a std::string.
    void StopAutoWithError(const char *pText) override { calls.push_back(std::string("StopAutoWithError ") + pText); }
    void SetTargetName(const char *pText) override { calls.push_back(std::string("SetTargetName ") + pText); }
    void NoteAutoMoneySync(int nMoney, int nStore) override {
        calls.push_back("NoteAutoMoneySync " + std::to_string(nMoney) + " " + std::to_string(nStore));
    }
    // Records only the length; the bytes are ignored. The answer is whatever the test put in
    // acceptMoneyReply, 0 by default.
    int NoteAutoMoneyReply(const unsigned char *, int nLen) override {
        calls.push_back("NoteAutoMoneyReply " + std::to_string(nLen));
        return acceptMoneyReply;
    }
    void AutoTownTraceEvent(int nEvent, int a, int b, int c) override {
        calls.push_back("AutoTownTraceEvent " + std::to_string(nEvent) + " " + std::to_string(a) + " " +
                        std::to_string(b) + " " + std::to_string(c));
    }

    int acceptMoneyReply = 0;
    std::vector<std::string> calls;
};

} // namespace testsupport
