/*
 * Covers a map change with a loading screen whose bar follows a counter running from 0 to 300.
 * Each update() moves a small state machine: it opens, waits for the player's position, tells the
 * game world once to change the map, then waits for the game loop to catch up. Reaching a stage
 * early makes the counter jump to that stage's value, so the bar can leap forward. When the
 * counter is full, loadSuccess() reports to the target and takes the layer down.
 */
#include "ui/base/trans_scene.h"

#include <cstdio>

#include "base/code_page.h"
#include "base/random.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/game_world.h"
#include "net/client_globals.h"
#include "platform/engine/label.h"
#include "platform/engine/progress_timer.h"
#include "platform/engine/sprite.h"
#include "ui/base/layout.h"

namespace {
const char *const kBoldFont = "fonts/SanFranciscoText-BoldG2.otf";
}

KuiTransScene *KuiTransScene::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    KuiTransScene *p = eng::createObject<KuiTransScene>();
    if (!p)
        return nullptr;
    p->m_pTarget = pTarget;
    p->m_pCallback = pCallback;
    p->m_nStage = STAGE_OPENED;
    return p;
}

bool KuiTransScene::init() {
    if (!eng::Layer::init())
        return false;

    char szName[32];
    std::snprintf(szName, sizeof(szName), "transcene%u.png", static_cast<unsigned>(g_Random(12)));
    m_pPicture = eng::Sprite::create(szName);
    // A missing numbered picture falls back to the first one; if that is missing too, the screen
    // goes on without a background.
    if (!m_pPicture)
        m_pPicture = eng::Sprite::create("transcene0.png");
    if (m_pPicture) {
        ApplyLayoutToNode(m_pPicture, kLayoutFile, "Background");
        ApplyLayoutScaleToScreen(m_pPicture, kLayoutFile, "Background");
        addChild(m_pPicture, 0);
    }

    m_nCounter = 0;
    m_fPercent = 0;
    m_nStage = STAGE_OPENED;

    // Converted on first use and kept, so later loading screens reuse the same string.
    static const std::string s_text = tcvn2utf8(g_Utf8ToTcvn("Đang tải bản đồ...").c_str(), 1);
    eng::Label *pLabel = eng::Label::create(s_text, kBoldFont, 15);
    if (pLabel) {
        ApplyLayoutToNode(pLabel, kLayoutFile, "Loading_Label");
        addChild(pLabel, 1);
    }

    m_pBar = eng::ProgressTimer::create(eng::Sprite::create("loading.png"));
    if (m_pBar) {
        m_pBar->setPercentage(1);
        ApplyLayoutToNode(m_pBar, kLayoutFile, "Loading_Bar");
        m_pBar->setType(eng::ProgressTimer::Type::Bar);
        // The bar changes in width only, and the midpoint at x = 0 makes it grow from the left
        // edge.
        m_pBar->setBarChangeRate(eng::Vec2(1, 0));
        m_pBar->setMidpoint(eng::Vec2(0, 0));
        ApplyLayoutScaleToScreen(m_pBar, kLayoutFile, "Loading_Bar");
        // Must follow the screen scaling, because it replaces the vertical scale with the layout's
        // own value.
        m_pBar->setScaleY(static_cast<float>(KuiLayout::Float(kLayoutFile, "Loading_Bar", "ScaleY")));
        addChild(m_pBar, 0);
    }

    setTouchEnabled(false);
    scheduleUpdate();
    return true;
}

bool KuiTransScene::PlayerHasPosition() {
    if (!m_bIsPlayerInGame || !Player || !Npc)
        return false;
    int nIndex = Player[CLIENT_PLAYER_INDEX].m_nIndex;
    if (nIndex <= 0 || nIndex >= MAX_NPC)
        return false;
    int nX = 0, nY = 0;
    Npc[nIndex].GetMpsPos(&nX, &nY);
    // A zero on either axis counts as not placed yet, so both must be non-zero.
    return nX != 0 && nY != 0;
}

void KuiTransScene::update(float) {
    switch (m_nStage) {
    case STAGE_OPENED:
        m_nCounter = 100;
        m_nStage = STAGE_WAIT_POSITION;
        break;
    case STAGE_WAIT_POSITION:
        // The counter stops at 200, about 67 percent, so this stage waits for the position without
        // a time limit.
        if (m_nCounter < 200)
            ++m_nCounter;
        if (g_pGameWorld && PlayerHasPosition()) {
            if (!m_bNotified) {
                m_bNotified = true;
                g_pGameWorld->NotifyToChangeWorld();
            }
            m_nStage = STAGE_WAIT_LOOP;
            m_nCounter = 200;
        }
        break;
    case STAGE_WAIT_LOOP:
        // Here the counter keeps running to 300, so the screen closes at the latest 100 updates
        // after this stage begins, even if the game loop never reports that it has caught up.
        if (m_nCounter < COUNTER_MAX)
            ++m_nCounter;
        if (g_pGameWorld && g_pGameWorld->isGameLoopPerfect()) {
            m_nStage = STAGE_DONE;
            m_nCounter = COUNTER_MAX;
        }
        break;
    default:
        break;
    }
    m_fPercent = static_cast<float>(m_nCounter) / COUNTER_MAX * 100;
    if (m_pBar)
        m_pBar->setPercentage(m_fPercent);
    if (m_nCounter >= COUNTER_MAX || m_nCounter > COUNTER_LIMIT) {
        // Cleared before the callback runs, while m_fPercent keeps its final 100.
        m_nCounter = 0;
        loadSuccess();
    }
}

void KuiTransScene::loadSuccess() {
    // Keeps the layer alive through the callback, which receives it as sender, and through its
    // removal from the parent.
    retain();
    if (m_pTarget && m_pCallback)
        (m_pTarget->*m_pCallback)(this);
    removeFromParent(true);
    release();
}
