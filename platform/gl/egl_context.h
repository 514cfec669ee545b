#pragma once

namespace gl {

// An OpenGL ES 2 context without a window: the Mesa surfaceless platform, a pbuffer of the frame
// size, RGBA 8/8/8/8 and stencil 8. Made current on the calling thread.
class EglContext {
public:
    EglContext() = default;
    ~EglContext();
    EglContext(const EglContext &) = delete;
    EglContext &operator=(const EglContext &) = delete;

    bool create(int width, int height);
    // A new pbuffer of this size on the same context.
    bool resize(int width, int height);
    bool makeCurrent();
    void destroy();
    bool valid() const { return m_context != nullptr; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    void *m_display = nullptr;
    void *m_config = nullptr;
    void *m_context = nullptr;
    void *m_surface = nullptr;
    int m_width = 0, m_height = 0;
};

} // namespace gl
