/*
 * Opens an SDL window with an OpenGL ES 2 context and turns its events into engine input. create()
 * brings up SDL, the window and the context in that order, undoing the earlier steps when a later
 * one fails. pollEvents() then feeds the left mouse button to the engine as touch 0 and keys as
 * text input, with m_mouseDown keeping each touch in order. destroy() shuts SDL down as a whole,
 * not just this window.
 */
#include "platform/gl/sdl_window.h"

#include <SDL2/SDL.h>

#include "platform/engine/edit_box.h"
#include "platform/engine/touch_input.h"
#include "platform/host/linux_host.h"
#include "platform/host/log.h"

namespace gl {

SdlWindow::~SdlWindow() {
    destroy();
}

bool SdlWindow::create(int width, int height, const char *title) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        host::log(host::LogLevel::Error, "engine", "SDL: %s", SDL_GetError());
        return false;
    }
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window *w = SDL_CreateWindow(title ? title : "client", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                     height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!w) {
        host::log(host::LogLevel::Error, "engine", "SDL window: %s", SDL_GetError());
        SDL_Quit();
        return false;
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) {
        host::log(host::LogLevel::Error, "engine", "SDL GL context: %s", SDL_GetError());
        SDL_DestroyWindow(w);
        SDL_Quit();
        return false;
    }
    SDL_GL_MakeCurrent(w, ctx);
    SDL_GL_SetSwapInterval(0); // the host paces frames itself
    m_window = w;
    m_context = ctx;
    // Typed text flows only while an edit box is editing.
    SDL_StopTextInput();
    // The hook goes to the host in use at this moment, so another host has to be installed before
    // create(). Other kinds of host are left alone. The lambda captures nothing and so holds no
    // pointer to this window.
    if (auto *lh = dynamic_cast<host::LinuxHost *>(&host::current()))
        lh->setTextInputHook([](bool on, const std::string &, int) {
            if (on)
                SDL_StartTextInput();
            else
                SDL_StopTextInput();
        });
    m_width = width;
    m_height = height;
    return true;
}

bool SdlWindow::pollEvents() {
    SDL_Event e;
    // False before create() and after destroy(). A close event turns only this call's result
    // false; the window stays until destroy(), so the caller must act on that result.
    bool open = m_window != nullptr;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            open = false;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) {
                m_mouseDown = true;
                eng::hostTouch(0, eng::TouchPhase::Began, static_cast<float>(e.button.x),
                               static_cast<float>(e.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            // Motion without a pressed button is dropped, since the engine would otherwise get a
            // move for a touch that never began.
            if (m_mouseDown)
                eng::hostTouch(0, eng::TouchPhase::Moved, static_cast<float>(e.motion.x),
                               static_cast<float>(e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            // A release counts only after a press seen here, for example not when the button went
            // down outside the window.
            if (e.button.button == SDL_BUTTON_LEFT && m_mouseDown) {
                m_mouseDown = false;
                eng::hostTouch(0, eng::TouchPhase::Ended, static_cast<float>(e.button.x),
                               static_cast<float>(e.button.y));
            }
            break;
        case SDL_TEXTINPUT:
            eng::textInputInsert(e.text.text);
            break;
        case SDL_KEYDOWN:
            // These keys do not arrive as SDL_TEXTINPUT, so they are handled here. Repeats are not
            // filtered out: holding backspace keeps deleting.
            if (e.key.keysym.sym == SDLK_BACKSPACE)
                eng::textInputDeleteBackward();
            else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
                eng::textInputReturn();
            else if (e.key.keysym.sym == SDLK_ESCAPE)
                eng::textInputEscape();
            break;
        case SDL_WINDOWEVENT:
            // The release may go to another window, so the touch is cancelled now. With
            // m_mouseDown cleared, a late release is ignored and the touch does not end twice.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && m_mouseDown) {
                m_mouseDown = false;
                eng::hostTouch(0, eng::TouchPhase::Cancelled, 0, 0);
            } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                open = false;
            }
            break;
        default:
            break;
        }
    }
    return open;
}

void SdlWindow::swap() {
    if (m_window)
        SDL_GL_SwapWindow(static_cast<SDL_Window *>(m_window));
}

void SdlWindow::destroy() {
    if (!m_window)
        return;
    // The context goes before its window, and SDL_Quit comes last because both calls need SDL
    // running.
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    SDL_DestroyWindow(static_cast<SDL_Window *>(m_window));
    SDL_Quit();
    m_window = m_context = nullptr;
}

} // namespace gl
