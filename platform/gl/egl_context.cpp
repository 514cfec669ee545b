/*
 * Sets up an offscreen OpenGL ES 2 context through EGL and replaces its surface when the size
 * changes. create() opens the display, picks a config, makes the context and leaves the surface to
 * resize(), which also makes the context current. The later steps rely on the handles stored by
 * the earlier ones, and destroy() undoes whatever part of them exists.
 */
#include "platform/gl/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "platform/host/log.h"

namespace gl {

EglContext::~EglContext() {
    destroy();
}

bool EglContext::create(int width, int height) {
    // Lets create() be called again on a live object; the old context goes first.
    destroy();
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getDisplay) {
        host::log(host::LogLevel::Error, "engine", "EGL: no eglGetPlatformDisplayEXT");
        return false;
    }
    EGLDisplay dpy = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor)) {
        host::log(host::LogLevel::Error, "engine", "EGL: no surfaceless display");
        return false;
    }
    // Stored as soon as the display is initialised, because destroy() does nothing without it and
    // the failure paths below count on it.
    m_display = dpy;
    // eglCreateContext makes a context for the API bound on this thread, so this has to come
    // first.
    eglBindAPI(EGL_OPENGL_ES_API);
    // Colour sizes must be asked for: without them the first config is 565.
    const EGLint attribs[] = {EGL_SURFACE_TYPE,
                              EGL_PBUFFER_BIT,
                              EGL_RENDERABLE_TYPE,
                              EGL_OPENGL_ES2_BIT,
                              EGL_RED_SIZE,
                              8,
                              EGL_GREEN_SIZE,
                              8,
                              EGL_BLUE_SIZE,
                              8,
                              EGL_ALPHA_SIZE,
                              8,
                              EGL_STENCIL_SIZE,
                              8,
                              EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The call can succeed with no match at all, hence the check of count as well.
    if (!eglChooseConfig(dpy, attribs, &config, 1, &count) || count < 1) {
        host::log(host::LogLevel::Error, "engine", "EGL: no RGBA8 config");
        destroy();
        return false;
    }
    m_config = config;
    const EGLint ctxAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, ctxAttribs);
    if (ctx == EGL_NO_CONTEXT) {
        host::log(host::LogLevel::Error, "engine", "EGL: context creation failed");
        destroy();
        return false;
    }
    m_context = ctx;
    return resize(width, height);
}

bool EglContext::resize(int width, int height) {
    if (!m_context || width <= 0 || height <= 0)
        return false;
    EGLDisplay dpy = m_display;
    const EGLint pbAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    // The new surface is made and bound before the old one is destroyed. If either step fails, the
    // old surface and the stored size stay as they were; a width of 0 is refused before EGL is
    // called.
    EGLSurface surface = eglCreatePbufferSurface(dpy, m_config, pbAttribs);
    if (surface == EGL_NO_SURFACE)
        return false;
    if (!eglMakeCurrent(dpy, surface, surface, m_context)) {
        eglDestroySurface(dpy, surface);
        return false;
    }
    if (m_surface)
        eglDestroySurface(dpy, m_surface);
    m_surface = surface;
    m_width = width;
    m_height = height;
    return true;
}

bool EglContext::makeCurrent() {
    return m_context && eglMakeCurrent(m_display, m_surface, m_surface, m_context) == EGL_TRUE;
}

void EglContext::destroy() {
    if (!m_display)
        return;
    // EGL puts off destroying a context or surface while it is current, so it is unbound first.
    // This unbinds only on the calling thread, so call destroy() on the thread that uses the
    // context.
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_surface)
        eglDestroySurface(m_display, m_surface);
    if (m_context)
        eglDestroyContext(m_display, m_context);
    eglTerminate(m_display);
    m_display = m_config = m_context = m_surface = nullptr;
    m_width = m_height = 0;
}

} // namespace gl
