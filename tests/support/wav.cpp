/*
 * Makes a sine tone in memory as a complete WAV file and writes it out in one go. The sizes are
 * worked out first, because the header holding them comes before the samples. Two small helpers
 * append tags and little-endian numbers to one growing buffer.
 */
#include "support/wav.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "support/files.h"

namespace testsupport {
namespace {

// Appends the low bytes of v, lowest first, so 0x1234 in two bytes becomes 34 12. The count must
// not exceed 4, the width of v.
void Put(std::vector<unsigned char> &out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Takes exactly four characters and leaves out the terminating zero.
void PutTag(std::vector<unsigned char> &out, const char *tag) { out.insert(out.end(), tag, tag + 4); }

} // namespace

bool WriteWav(const std::string &path, int sampleRate, int milliseconds, int frequency) {
    // Multiplying before dividing keeps parts of a second: 8000 Hz for 250 ms gives 2000000 / 1000
    // = 2000 samples.
    uint32_t samples = static_cast<uint32_t>(sampleRate) * static_cast<uint32_t>(milliseconds) / 1000;
    uint32_t dataBytes = samples * 2;
    std::vector<unsigned char> w;
    PutTag(w, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    Put(w, 36 + dataBytes, 4);
    PutTag(w, "WAVE");
    PutTag(w, "fmt ");
    // The format fields that follow take 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
    Put(w, 16, 4);
    Put(w, 1, 2); // PCM
    Put(w, 1, 2); // mono
    Put(w, static_cast<uint32_t>(sampleRate), 4);
    // Bytes per second, at two bytes for each mono sample; the next two fields are the bytes per
    // sample frame and the bits per sample.
    Put(w, static_cast<uint32_t>(sampleRate) * 2, 4);
    Put(w, 2, 2);
    Put(w, 16, 2);
    PutTag(w, "data");
    Put(w, dataBytes, 4);
    for (uint32_t i = 0; i < samples; ++i) {
        // The leading 2.0 makes the whole product a double, so dividing by the integer rate loses
        // no fraction.
        double s = std::sin(2.0 * M_PI * frequency * i / sampleRate);
        // The peak of 8000 stays well inside the 16-bit range. A negative sample is sign-extended
        // by the cast, and the mask keeps its low 16 bits: -1 becomes FF FF.
        Put(w, static_cast<uint32_t>(static_cast<int16_t>(s * 8000)) & 0xffff, 2);
    }
    return WriteFile(path, w);
}

} // namespace testsupport
