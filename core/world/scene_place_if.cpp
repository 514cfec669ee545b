#include "core/world/scene_place_if.h"

#include "core/world/stand_in.h"

namespace {

class KScenePlaceStandIn final : public iScenePlace {
public:
    bool Initialize() override { return g_StandInCall(1, "KScenePlaceC::Initialize") != 0; }
    void ClosePlace() override { g_StandInCall(0, "KScenePlaceC::ClosePlace"); }
    void Breathe() override { g_StandInCall(0, "KScenePlaceC::Breathe"); }
    void GetSceneFocus(int &nId, int &nX, int &nY) override {
        nId = 0;
        nX = 0;
        nY = 0;
    }
    void SetRepresentAreaSize(int nWidth, int nHeight) override {
        g_StandInCall(0, "KScenePlaceC::SetRepresentAreaSize %d %d", nWidth, nHeight);
    }
    void RepresentShellReset() override { g_StandInCall(0, "KScenePlaceC::RepresentShellReset"); }
    void SetPathFinder(int nX, int nY) override { g_StandInCall(0, "KScenePlaceC::SetPathFinder %d %d", nX, nY); }
};

KScenePlaceStandIn s_StandIn;

} // namespace

iScenePlace *g_pScenePlace = &s_StandIn;

void g_SetScenePlace(iScenePlace *pPlace) {
    g_pScenePlace = pPlace ? pPlace : &s_StandIn;
}
