// Server messages of every handled id through the real dispatcher into the real main scene,
// headless on the engine, with the panels that show server records open, one logic frame after
// each message: no finding, no hang, and no message makes the client send more than two messages.
// Input: see main_scene_fuzz.h.
#include "scene/main_scene_fuzz.h"

// The scene and the world persist between inputs by design, so an input's allocation count never
// balances and every input would pay a whole-heap leak scan.
extern "C" int LLVMFuzzerInitialize(int *pArgc, char ***pArgv) {
    return nettest::TurnOffPerInputLeakScan(pArgc, pArgv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize) {
    static scenefuzz::Scene *s_pScene = scenefuzz::Build();
    scenefuzz::PutBack(*s_pScene);
    scenefuzz::Feed(*s_pScene, pData, nSize, scenefuzz::HandledIds(), [](uint8_t) {});
    return 0;
}
