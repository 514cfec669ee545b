// Desktop launcher: runs the client in a window or headless.
#include <cstdio>
#include <cstring>

namespace {

void Usage(FILE *out) {
    std::fprintf(out,
                 "usage: client [--headless] [--size WxH] [--help]\n"
                 "  --headless   run without a window\n"
                 "  --size WxH   window size in pixels\n");
}

} // namespace

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help")) {
            Usage(stdout);
            return 0;
        }
        if (!std::strcmp(argv[i], "--headless"))
            continue;
        if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
            ++i;
            continue;
        }
        std::fprintf(stderr, "client: unknown option %s\n", argv[i]);
        Usage(stderr);
        return 2;
    }
    return 0;
}
