#pragma once

#include <string>
#include <vector>

#include "support/files.h"
#include "support/pak_writer.h"
#include "support/spr_writer.h"

namespace testsupport {

// Sprites and pictures in one real pak, opened by the global pak list (paks first)
// through "data/package.ini" in a temporary writable folder. Add, then Open.
class SpritePak {
public:
    SpritePak();
    ~SpritePak();
    SpritePak(const SpritePak &) = delete;
    SpritePak &operator=(const SpritePak &) = delete;

    // Stored whole (the disk layout as one element).
    void AddWhole(const std::string &path, const SprWriter &sprite);
    // Stored frame by frame; frames are kept uncompressed.
    void AddFrameWise(const std::string &path, const SprWriter &sprite);
    void AddFile(const std::string &path, const std::vector<uint8_t> &bytes);
    // A finished pak file, copied beside the built one and listed after it (so searched later).
    void AddPak(const std::string &file);
    bool Open();
    void Close();
    TempDir &dir() { return m_Dir; }

private:
    TempDir m_Dir;
    PakWriter m_Writer;
    std::vector<std::string> m_Paks;
    bool m_bOpen = false;
};

} // namespace testsupport
