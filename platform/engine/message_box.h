#pragma once

#include <string>
#include <utility>
#include <vector>

namespace eng {

// Callable from any thread: the (text, title) pair is logged at once and queued;
// the main thread shows the queued boxes: the director's overlay node (Director::setOverlay),
// visited after the running scene every frame, takes them and draws them as modal boxes.
void messageBox(const char *text, const char *title);

struct MessageBoxEntry {
    std::string text;
    std::string title;
};

// Takes every queued box in call order (the main thread, or a test's recorder).
std::vector<MessageBoxEntry> takeMessageBoxes();
// Drops the queue (engine reset between tests).
void clearMessageBoxes();
// The boxes queued for the screen since the last call, in call order. The on-screen overlay reads
// these; they are kept apart from takeMessageBoxes(), so a recorder and the screen both see every box.
std::vector<MessageBoxEntry> takeMessageBoxesToShow();

} // namespace eng
