#pragma once

#include <GLES2/gl2.h>
#include <cstddef>
#include <vector>

#include "platform/engine/matrix.h"
#include "platform/engine/node.h"

namespace eng {

class Texture;

// An off-screen RGBA8 picture of w x h pixels (no depth buffer) that nodes are drawn into:
// begin (or beginWithClear), visit nodes, end. Between begin and end the viewport, the
// projection (over w x h) and a fresh model-view are its own; end restores all three.
// Its texture holds the bottom row first: a sprite made from it shows upright only with flip y.
// The auto-draw flag is stored; with no children a render texture draws nothing itself.
// After a context loss the texture's restore comes back empty with a new framebuffer, so the
// render texture can be drawn into again.
class RenderTexture : public Node {
public:
    // Null for a side <= 0 or above the maximum texture size, or when GL refuses the target.
    static RenderTexture *create(int width, int height);
    RenderTexture() = default;
    ~RenderTexture() override;

    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void end();
    // Clears to the colour now (a begin, clear and end of its own).
    void clear(float r, float g, float b, float a);

    // w x h x 4 bytes, bottom row first. False (nothing written) when the buffer is short or the
    // render texture was never created.
    bool readPixels(unsigned char *out, size_t len) const;
    bool readPixels(std::vector<unsigned char> &out) const;

    Texture *texture() const { return m_texture; }
    // The framebuffer name (0 when there is none).
    GLuint framebuffer() const { return m_fbo; }
    int pixelsWide() const { return m_w; }
    int pixelsHigh() const { return m_h; }
    void setAutoDraw(bool on) { m_autoDraw = on; }
    bool isAutoDraw() const { return m_autoDraw; }

private:
    bool initWithSize(int width, int height);
    // Refills the texture empty and makes a new framebuffer on it (the old name died with its
    // context).
    bool restoreTarget(Texture *texture);

    Texture *m_texture = nullptr;
    GLuint m_fbo = 0;
    int m_w = 0, m_h = 0;
    bool m_autoDraw = false;
    bool m_begun = false;
    GLint m_oldFbo = 0;
    GLint m_oldViewport[4] = {0, 0, 0, 0};
    Mat4 m_oldProjection;
};

} // namespace eng
