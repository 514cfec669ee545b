#pragma once

// World layers that draw their whole subtree through the shared sprite batch: the effect layers
// ("missile_special", "missile", "damage", "state") and the NPC overhead layer. Each falls back to
// the engine's visit when its switch is off or the batch cannot draw.

#include <cstdint>

#include "platform/engine/node.h"

constexpr const char *G1_EFFECT_LAYER_PROPERTY = "debug.g1.effect_batch";
constexpr const char *G1_NAME_BATCH_PROPERTY = "debug.g1.name_batch";
constexpr const char *G1_EFFECT_DRAW_TAG = "G1EffectDraw";
constexpr const char *G1_OVERHEAD_BATCH_TAG = "G1OverheadBatch";
constexpr double G1_EFFECT_REPORT_MS = 5000;
constexpr unsigned G1_EFFECT_PROPERTY_PERIOD = 32;

class G1EffectLayer : public eng::Node {
public:
    // Counters 0, report time now, batching on.
    static G1EffectLayer *create(const char *pName);
    ~G1EffectLayer() override = default;
    void visit() override;

    const char *layerName() const { return m_pName; }
    bool batchSwitch() const { return m_bBatch; }

private:
    explicit G1EffectLayer(const char *pName);

    const char *m_pName;
    uint32_t m_uFrames = 0;
    uint32_t m_uDraws = 0;
    uint32_t m_uVisits = 0;
    double m_dVisitMs = 0;
    double m_dLastReportMs = 0;
    bool m_bBatch = true;
};

class G1NpcOverheadLayer : public eng::Node {
public:
    static G1NpcOverheadLayer *create();
    ~G1NpcOverheadLayer() override = default;
    void visit() override;
};
