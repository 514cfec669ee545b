/*
 * Tracks the current application object, registered by its constructor, and forwards launch and
 * the host's pause and resume to its hooks.
 */
#include "platform/engine/application.h"

#include "platform/engine/director.h"
#include "platform/engine/message_box_overlay.h"
#include "platform/engine/notification_center.h"

namespace eng {
namespace {
Application *g_app = nullptr;
}

Application::Application() {
    g_app = this;
}

Application::~Application() {
    // A newer application may have taken the slot; only the registered one clears it.
    if (g_app == this)
        g_app = nullptr;
}

Application *Application::instance() {
    return g_app;
}

int Application::run() {
    // Message boxes called from anywhere show above every scene from the first frame.
    if (!Director::instance().overlay())
        MessageBoxOverlay::install();
    return onLaunch() ? 0 : 1;
}

void hostEnterBackground() {
    if (g_app)
        g_app->onEnterBackground();
    // Posted even when no application exists.
    NotificationCenter::instance().post(kEventComeToBackground);
}

void hostEnterForeground() {
    if (g_app)
        g_app->onEnterForeground();
}

} // namespace eng
