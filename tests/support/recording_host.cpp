/*
 * Lets the Linux host record the call first, then gives the configured answer and may leave a file
 * of predictable bytes.
 */
#include "support/recording_host.h"

#include <cstdio>

namespace testsupport {

bool RecordingHost::startRecord(const char *path) {
    host::LinuxHost::startRecord(path);
    if (answer && path && fileBytes >= 0) {
        if (FILE *f = std::fopen(path, "wb")) {
            // Byte i is i * 7 + 3 cut to eight bits: 3, 10, 17 and so on.
            for (long i = 0; i < fileBytes; ++i)
                std::fputc(static_cast<int>(i * 7 + 3) & 0xFF, f);
            std::fclose(f);
        }
    }
    return answer;
}

int RecordingHost::count(const std::string &name) {
    int n = 0;
    for (const Call &c : calls())
        n += c.name == name ? 1 : 0;
    return n;
}

} // namespace testsupport
