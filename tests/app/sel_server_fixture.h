/*
 * Builds a server list scene over a written ServerList.ini and lets a test tap its buttons and
 * read their colours. A test first writes the list and the stored choice, then calls Open, because
 * the scene reads those files while it is being set up. Open runs the scene, takes a reference on
 * its layer and records it in the layers vector, which TearDown empties of references again. The
 * tap and colour helpers work on the layer that Open returned.
 */
#pragma once

#include <string>
#include <vector>

#include "app/sel_server.h"
#include "app/start_scene_fixture.h"
#include "platform/engine/button.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/list_view.h"
#include "support/server_list_writer.h"
#include "support/touches.h"

namespace testsupport {

class SelServerRoadTest : public StartRoadTest {
public:
    void SetUp() override {
        StartRoadTest::SetUp();
        Picture panel;
        panel.width = 700;
        panel.height = 420;
        // A 700 by 420 picture takes the place of the 40 by 20 one that the base SetUp wrote to
        // the same path.
        panel.rgba.assign(size_t(700) * 420 * 4, 90);
        ASSERT_TRUE(WriteFile(dir.file("ui/selserver.png"), EncodePng(panel)));
    }
    void TearDown() override {
        // The director is reset first, then the references from Open are given back, and only then
        // does the base take down the globals the scenes used.
        h.director().reset();
        for (KuiSelServer *l : layers)
            l->release();
        StartRoadTest::TearDown();
    }
    // RegionCount 2: region 0 holds two servers and one without a title, region 1 one server.
    static std::vector<ServerListRegion> ThreeServers() {
        return {{{{"Alpha", "10.0.0.1", ""}, {"Beta", "10.0.0.2", ""}, {"", "10.0.0.9", ""}}},
                {{{"Gamma", "10.0.0.3", ""}}}};
    }
    bool WriteServers(const std::vector<ServerListRegion> &regions, int regionCount = kServerListAuto) {
        return WriteFile(dir.file("Settings/ServerList.ini"), ServerListText(regions, "", regionCount));
    }
    // A new server list run until it entered; its layer stays alive.
    KuiSelServer *Open() {
        eng::Scene *scene = KuiSelServer::scene();
        // A second Open in one test has to replace the running scene; runWithScene is for the
        // first one.
        if (h.director().runningScene())
            h.director().replaceScene(scene);
        else
            h.director().runWithScene(scene);
        h.step(2);
        if (scene->children().empty())
            return nullptr;
        KuiSelServer *layer = dynamic_cast<KuiSelServer *>(scene->children()[0]);
        if (layer) {
            // This reference keeps the layer usable after a confirm or cancel has asked for
            // another scene.
            layer->retain();
            layers.push_back(layer);
        }
        return layer;
    }
    static eng::Button *ButtonOf(KuiSelServer *s, int k) {
        eng::Widget *item = s->itemOf(k);
        return item ? dynamic_cast<eng::Button *>(item->childByTag(KuiSelServer::TAG_BUTTON)) : nullptr;
    }
    static eng::Vec2 CentreOf(eng::Node *n) {
        return n->convertToWorldSpace(eng::Vec2(n->contentSize().width / 2, n->contentSize().height / 2));
    }
    // k must be a server in the grid: the touch goes to the centre of its button in world
    // coordinates, and the step lets the scene handle it.
    void TapServer(KuiSelServer *s, int k) {
        eng::Vec2 p = CentreOf(ButtonOf(s, k));
        Tap(p.x, p.y);
        h.step();
    }
    // Button and title must both have the colour. Selected and Unselected are both false for a
    // missing button, so neither is the plain opposite of the other.
    static bool Selected(KuiSelServer *s, int k) {
        eng::Button *b = ButtonOf(s, k);
        const eng::Color3B y = KuiSelServer::kSelectedColour;
        return b && b->color() == y && b->titleRenderer() && b->titleRenderer()->color() == y;
    }
    static bool Unselected(KuiSelServer *s, int k) {
        eng::Button *b = ButtonOf(s, k);
        return b && b->color() == KuiSelServer::kButtonColour && b->titleRenderer() &&
               b->titleRenderer()->color() == KuiSelServer::kTitleColour;
    }
    std::vector<KuiSelServer *> layers;
};

} // namespace testsupport
