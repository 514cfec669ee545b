/*
 * Setters compare each request with one process-wide shadow of the GL state and skip the GL call
 * when the two agree. Program, blend and texture binds first draw any held quads, even when the
 * request turns out to be redundant. Deletions and the forget functions put shadow entries back to
 * unknown, which forces the next request through to GL.
 */
#include "platform/engine/gl_state.h"

namespace eng::glstate {

PendingFlush g_pendingFlush = nullptr;

namespace {

// Zero cannot serve as the marker, since binding texture 0 or program 0 is a valid request.
constexpr GLuint kUnknown = 0xFFFFFFFFu;

struct State {
    GLuint program = kUnknown;
    GLenum blendSrc = kUnknown, blendDst = kUnknown;
    GLuint bound[kMaxTextureUnits];
    int active = -1;
    uint32_t attribs = 0;
    bool attribsKnown = false;
    uint32_t server = 0;
    State() {
        for (GLuint &b : bound)
            b = kUnknown;
    }
};

State &S() {
    static State s;
    return s;
}

} // namespace

void useProgram(GLuint program) {
    flushPending();
    if (S().program != program) {
        S().program = program;
        glUseProgram(program);
    }
}

void blendFunc(GLenum src, GLenum dst) {
    // Must precede the comparison: held quads need the old blend function, and their flush may
    // itself change the shadow.
    flushPending();
    State &s = S();
    if (s.blendSrc != src || s.blendDst != dst) {
        s.blendSrc = src;
        s.blendDst = dst;
        glBlendFunc(src, dst);
    }
}

void activeTexture(int unit) {
    if (S().active != unit) {
        S().active = unit;
        glActiveTexture(GL_TEXTURE0 + unit);
    }
}

void bindTexture2D(GLuint texture) {
    bindTexture2DN(0, texture);
}

void bindTexture2DN(int unit, GLuint texture) {
    flushPending();
    if (unit < 0 || unit >= kMaxTextureUnits)
        return;
    State &s = S();
    if (s.bound[unit] != texture) {
        s.bound[unit] = texture;
        // Always select the unit for a real bind: a stale active unit would misdirect it.
        s.active = unit;
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
}

void enableVertexAttribs(uint32_t flags) {
    State &s = S();
    for (GLuint loc = 0; loc < 3; ++loc) {
        uint32_t bit = 1u << loc;
        bool want = (flags & bit) != 0;
        // After flags 7, a call with 3 only disables location 2; while the state is unknown, all
        // three locations are set.
        if (!s.attribsKnown || want != ((s.attribs & bit) != 0)) {
            if (want)
                glEnableVertexAttribArray(loc);
            else
                glDisableVertexAttribArray(loc);
        }
    }
    s.attribs = flags;
    s.attribsKnown = true;
}

void setServerState(uint32_t flags) {
    S().server = flags;
}
uint32_t serverState() {
    return S().server;
}

void deleteTexture(GLuint texture) {
    flushPending();
    State &s = S();
    // GL may hand a deleted name out again; a stale entry would make the new texture's bind be
    // skipped.
    for (GLuint &b : s.bound)
        if (b == texture)
            b = kUnknown;
    glDeleteTextures(1, &texture);
}

void deleteProgram(GLuint program) {
    if (S().program == program)
        S().program = kUnknown;
    glDeleteProgram(program);
}

void forgetUnit(int unit) {
    if (unit >= 0 && unit < kMaxTextureUnits)
        S().bound[unit] = kUnknown;
    // The raw bind also changed the active unit.
    S().active = -1;
}

void invalidateAll() {
    // Also resets the server flags to 0, but leaves a registered flush in place.
    S() = State();
}

} // namespace eng::glstate
