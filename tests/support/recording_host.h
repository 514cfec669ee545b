#pragma once

#include <string>

#include "platform/host/linux_host.h"

namespace testsupport {

// The Linux host with a recorder: startRecord answers `answer` and, when it does so with true and
// fileBytes is 0 or more, leaves a file of that many bytes at the path. Every call is recorded
// as the Linux host records it ("startRecord" with the path, "stopRecord", "openURL", ...).
class RecordingHost : public host::LinuxHost {
public:
    bool startRecord(const char *path) override;

    bool answer = true;
    long fileBytes = -1;
    // How many calls of that name were recorded.
    int count(const std::string &name);
};

} // namespace testsupport
