#pragma once

namespace gl {

// A desktop window with an OpenGL ES 2.0 context (RGBA 8/8/8/8, stencil 8), for people;
// tests use EglContext. The mouse is touch 0.
class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow &) = delete;
    SdlWindow &operator=(const SdlWindow &) = delete;

    bool create(int width, int height, const char *title);
    // Handles pending events; false once the window was closed.
    bool pollEvents();
    void swap();
    void destroy();
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    void *m_window = nullptr;
    void *m_context = nullptr;
    int m_width = 0, m_height = 0;
    bool m_mouseDown = false;
};

} // namespace gl
