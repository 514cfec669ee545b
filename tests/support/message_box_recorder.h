#pragma once

#include <vector>

#include "platform/engine/message_box.h"

namespace testsupport {

// Starts from an empty queue and collects every box queued since.
class MessageBoxRecorder {
public:
    MessageBoxRecorder() { eng::clearMessageBoxes(); }
    ~MessageBoxRecorder() { eng::clearMessageBoxes(); }
    // Everything queued so far, in call order (kept across calls).
    const std::vector<eng::MessageBoxEntry> &boxes() {
        for (auto &b : eng::takeMessageBoxes())
            m_boxes.push_back(std::move(b));
        return m_boxes;
    }

private:
    std::vector<eng::MessageBoxEntry> m_boxes;
};

} // namespace testsupport
