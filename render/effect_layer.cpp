#include "render/effect_layer.h"

G1EffectLayer *G1EffectLayer::create(const char *pName) {
    G1EffectLayer *p = new G1EffectLayer();
    if (!p->init()) {
        delete p;
        return nullptr;
    }
    p->m_LayerName = pName ? pName : "";
    p->autorelease();
    return p;
}

G1NpcOverheadLayer *G1NpcOverheadLayer::create() {
    G1NpcOverheadLayer *p = new G1NpcOverheadLayer();
    if (!p->init()) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}
