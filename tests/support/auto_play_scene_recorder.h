#pragma once

// A stand-in for the main scene as the automatic play sees it, for tests that force a panel
// state: settable open flags, and the panel requests recorded in order. It takes the place of
// any scene while it lives and gives it back after. Header-only: it needs the game layer, which
// testsupport does not link.

#include <string>
#include <vector>

#include "autoplay/player_ai_brain.h"

namespace testsupport {

class AutoPlaySceneRecorder final : public iAutoPlayScene {
public:
    AutoPlaySceneRecorder() : m_pBefore(g_pAutoPlayScene) { g_pAutoPlayScene = this; }
    ~AutoPlaySceneRecorder() {
        if (g_pAutoPlayScene == this)
            g_pAutoPlayScene = m_pBefore;
    }
    AutoPlaySceneRecorder(const AutoPlaySceneRecorder &) = delete;
    AutoPlaySceneRecorder &operator=(const AutoPlaySceneRecorder &) = delete;

    int IsBagOpen() override { return bag; }
    int IsStorageBoxOpen() override { return storageBox; }
    int IsShopOpen() override { return shop; }
    int IsQuestionDialogOpen() override { return questionDialog; }
    int IsStallViewOpen() override { return stallView; }
    int IsFishingOpen() override { return fishing; }
    void CloseAllPanels() override { calls.push_back("CloseAllPanels"); }
    void OpenBag() override { calls.push_back("OpenBag"); }
    void LeaveGame() override { calls.push_back("LeaveGame"); }

    int bag = 0, storageBox = 0, shop = 0, questionDialog = 0, stallView = 0, fishing = 0;
    std::vector<std::string> calls;

private:
    iAutoPlayScene *m_pBefore;
};

} // namespace testsupport
