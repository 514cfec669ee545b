#pragma once

// The main scene as the automatic-play brain reaches it: the open state of the panels it waits
// for and the few panel requests it makes. The main scene implements it and holds
// g_pAutoPlayScene while it lives; without a scene the brain acts on nothing that needs one.
class iAutoPlayScene {
public:
    virtual int IsBagOpen() = 0;
    virtual int IsStorageBoxOpen() = 0;
    virtual int IsShopOpen() = 0;
    virtual int IsQuestionDialogOpen() = 0;
    virtual int IsStallViewOpen() = 0;
    virtual int IsFishingOpen() = 0;
    virtual void CloseAllPanels() = 0;
    virtual void OpenBag() = 0;
    virtual void LeaveGame() = 0;

protected:
    ~iAutoPlayScene() = default;
};

// Null without a scene.
extern iAutoPlayScene *g_pAutoPlayScene;

// Points g_pAutoPlayScene at its scene for its own life; on leaving it clears the pointer only
// while it still points at that scene, so a newer scene keeps its registration.
class KAutoPlaySceneHold {
public:
    explicit KAutoPlaySceneHold(iAutoPlayScene *pScene) : m_pScene(pScene) { g_pAutoPlayScene = pScene; }
    ~KAutoPlaySceneHold() {
        if (g_pAutoPlayScene == m_pScene)
            g_pAutoPlayScene = nullptr;
    }
    KAutoPlaySceneHold(const KAutoPlaySceneHold &) = delete;
    KAutoPlaySceneHold &operator=(const KAutoPlaySceneHold &) = delete;

private:
    iAutoPlayScene *m_pScene;
};
