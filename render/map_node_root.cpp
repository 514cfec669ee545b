/*
 * Keeps a list of the map nodes registered during a frame, draws them in that order with the help
 * of the shared sprite batch, then empties the list. A listed node is held by one reference from
 * append until clearSprites, which draw calls at its end, so the list has to be filled again for
 * the next frame. The draw also polls two system properties that steer the batch, and adds its
 * counts and time to a statistics window that is logged and restarted once it has run long enough.
 */
#include "render/map_node_root.h"

#include "base/clock.h"
#include "platform/engine/draw_stats.h"
#include "platform/host/log.h"
#include "platform/host/properties.h"
#include "render/map_node.h"
#include "render/npc_sprite_batch.h"

namespace {

MapNodeRoot *mapNodeRoot = nullptr;

// The root's drawing statistics ("G1MapDraw"), one window at a time.
struct DrawWindow {
    bool bStarted = false;
    double dStartMs = 0;
    double dRenderMs = 0;
    unsigned nFrames = 0;
    unsigned nNodes = 0;
    unsigned nDraws = 0;
};

DrawWindow &Window() {
    static DrawWindow w;
    return w;
}

double NowMs() {
    return g_ClockMsExact();
}

} // namespace

// Takes a reference of its own, which Reset gives back. A failed create leaves the pointer null,
// so the next call tries again.
MapNodeRoot *MapNodeRoot::sharedInstance() {
    if (!mapNodeRoot) {
        mapNodeRoot = create();
        if (mapNodeRoot)
            mapNodeRoot->retain();
    }
    return mapNodeRoot;
}

MapNodeRoot *MapNodeRoot::create() {
    return eng::createObject<MapNodeRoot>();
}

MapNodeRoot::~MapNodeRoot() {
    clearSprites();
}

void MapNodeRoot::Reset() {
    if (mapNodeRoot) {
        mapNodeRoot->clearSprites();
        mapNodeRoot->removeFromParent();
        mapNodeRoot->release();
        mapNodeRoot = nullptr;
    }
    Window() = DrawWindow();
}

void MapNodeRoot::append(eng::Node *node, MapINode *map, MapContainerNode *container) {
    node->retain();
    m_List.push_back(Entry{node, map, container});
}

void MapNodeRoot::addMapSprite(MapSprite *sprite) {
    if (sprite)
        append(sprite, sprite, nullptr);
}

void MapNodeRoot::addMapNode(MapContainerNode *node) {
    if (node)
        append(node, node, node);
}

void MapNodeRoot::clearSprites() {
    // Released only after the list is empty: a release may free a node whose clean-up reaches here.
    std::vector<Entry> list;
    list.swap(m_List);
    // Nodes registered during the releases below go into this other vector, not into the one being
    // walked.
    m_List.swap(m_Spare);
    for (const Entry &e : list)
        if (e.pMap)
            e.pMap->clearDirty();
    for (const Entry &e : list)
        e.pNode->release();
    list.clear();
    if (list.capacity() > m_Spare.capacity())
        m_Spare.swap(list);
}

void MapNodeRoot::draw() {
    G1NpcSpriteBatch *batch = G1NpcSpriteBatch::Shared();
    if (batch->AdvanceFrame() % G1NpcSpriteBatch::kPropertyPeriod == 0) {
        char value[host::kPropValueMax] = {};
        host::getSystemProperty(G1NpcSpriteBatch::kProperty, value);
        // A first character of 0 passes false and true, 1 passes true and false, and any other
        // passes true twice.
        batch->SetSwitches(value[0] != '0', value[0] != '1');
    }
    // Read every frame: it decides how the whole frame is drawn, the HUD included.
    char sprites[host::kPropValueMax] = {};
    host::getSystemProperty(G1NpcSpriteBatch::kSpriteProperty, sprites);
    if ((sprites[0] != '0') != batch->EngineSprites())
        batch->SetEngineSprites(sprites[0] != '0');
    batch->ReportIfDue(NowMs());

    const double dStart = NowMs();
    const uint32_t uDrawsBefore = eng::drawCallCount();
    const unsigned nListed = static_cast<unsigned>(m_List.size());
    // Drawing may register nothing new, but hold the entries meanwhile all the same.
    for (size_t i = 0; i < m_List.size(); ++i) {
        // A copy, because a node appended while drawing could move the vector and leave a
        // reference into it dangling.
        const Entry e = m_List[i];
        if (e.pContainer) {
            e.pContainer->drawNode();
        } else if (e.pMap) {
            e.pMap->drawNode();
        }
    }
    // The batch keeps texture names, not references, so waiting quads must be drawn before
    // clearSprites can free their sprites.
    if (batch->QuadCount() > 0)
        batch->Flush();
    clearSprites();

    DrawWindow &w = Window();
    const double dNow = NowMs();
    if (!w.bStarted) {
        w.bStarted = true;
        w.dStartMs = dStart;
    }
    ++w.nFrames;
    w.nNodes += nListed;
    w.nDraws += eng::drawCallCount() - uDrawsBefore;
    w.dRenderMs += dNow - dStart;
    if (dNow - w.dStartMs >= G1NpcSpriteBatch::kReportWindowMs) {
        // At least 1, since this frame is already counted: 300 frames with 6000 nodes log
        // nodes=20.0.
        const double f = w.nFrames;
        host::log(host::LogLevel::Info, "G1MapDraw", "frames=%u nodes=%.1f draws=%.1f render_ms=%.3f", w.nFrames,
                  w.nNodes / f, w.nDraws / f, w.dRenderMs / f);
        w.nFrames = w.nNodes = w.nDraws = 0;
        w.dRenderMs = 0;
        w.dStartMs = dNow;
    }
}
