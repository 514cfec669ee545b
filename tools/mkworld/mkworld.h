#pragma once

#include <cstdint>
#include <string>

namespace mkworld {

struct Options {
    std::string out;       // the output folder; built in out + ".tmp", renamed at the end
    std::string worldDir;  // the description folder
    bool bSeed = false;    // --seed given: it replaces the description's seed
    uint32_t seed = 0;
};

enum Result { kBuilt = 0, kFailed = 1, kBadDescription = 2 };

// Builds the world; on failure *pError says why ("file:line: reason" for the description) and
// neither the output folder nor its ".tmp" is left behind.
Result Build(const Options &o, std::string *pError);

// The description folder mkworld was built with.
const char *DefaultWorldDir();

// Names of the outputs.
extern const char kPakNames[4][12];  // "data_01.pak" .. "data_04.pak"
extern const char kManifestFile[];   // "MANIFEST.txt"

} // namespace mkworld
