#pragma once

#include <string>

namespace testsupport {

// A mono 16-bit PCM WAV file of a sine tone.
bool WriteWav(const std::string &path, int sampleRate, int milliseconds, int frequency = 440);

} // namespace testsupport
