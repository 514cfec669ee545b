#pragma once

#include <string>

#include "platform/engine/node.h"

// A batched world layer of effects over the map ("missile_special", "missile", "damage",
// "state"); the main scene makes one of each. Nothing to do at destruction beyond the node.
class G1EffectLayer : public eng::Node {
public:
    static G1EffectLayer *create(const char *pName);
    const std::string &layerName() const { return m_LayerName; }

private:
    std::string m_LayerName;
};

// The layer of names, life bars and chat bubbles over heads.
class G1NpcOverheadLayer : public eng::Node {
public:
    static G1NpcOverheadLayer *create();
};
