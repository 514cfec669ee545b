// mkworld --out DIR [--seed N] [--world DESCRIPTION_DIR]
// Writes the sample world: DIR/paks, DIR/assets (package list, layouts and the start-up's pictures),
// DIR/server and DIR/MANIFEST.txt.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/mkworld/mkworld.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: mkworld --out DIR [--seed N] [--world DESCRIPTION_DIR]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    mkworld::Options o;
    o.worldDir = mkworld::DefaultWorldDir();
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        // Options come in pairs, so a name with nothing after it ends in the usage text. Repeating
        // an option keeps its last value.
        if (i + 1 >= argc)
            return Usage();
        const char *v = argv[++i];
        if (std::strcmp(a, "--out") == 0) {
            o.out = v;
        } else if (std::strcmp(a, "--world") == 0) {
            o.worldDir = v;
        } else if (std::strcmp(a, "--seed") == 0) {
            errno = 0;
            char *end = nullptr;
            unsigned long long n = std::strtoull(v, &end, 10);
            // strtoull accepts a minus sign and wraps the number, hence the separate test for it.
            // *end refuses trailing text such as "12x", errno catches 64-bit overflow, and the
            // limit keeps the seed within 32 bits.
            if (errno || !*v || *end || n > 0xFFFFFFFFull || v[0] == '-')
                return Usage();
            // The flag lets an explicit seed of 0 replace the description's.
            o.bSeed = true;
            o.seed = uint32_t(n);
        } else {
            return Usage();
        }
    }
    if (o.out.empty())
        return Usage();
    std::string error;
    mkworld::Result r = mkworld::Build(o, &error);
    if (r != mkworld::kBuilt)
        std::fprintf(stderr, "mkworld: %s\n", error.c_str());
    return r;
}
