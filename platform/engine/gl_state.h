#pragma once

#include <GLES2/gl2.h>
#include <cstdint>

// The engine's cache of GL state, so that redundant GL calls are skipped.
//
// Code that changes any of this state with raw GL calls (binding textures, switching programs
// or blend functions) must tell the cache: bindTexture2DN() to bind through it, or forgetUnit() /
// invalidateAll() after raw binds, or the engine may skip a bind it believes is in place.
namespace eng::glstate {

constexpr int kMaxTextureUnits = 16;

enum VertexAttribFlag : uint32_t {
    kAttribNone = 0,
    kAttribPosition = 1 << 0,
    kAttribColor = 1 << 1,
    kAttribTexCoords = 1 << 2,
    kAttribPosColorTex = kAttribPosition | kAttribColor | kAttribTexCoords,
};

// Attribute locations of the standard programs.
enum AttribLocation : GLuint { kLocPosition = 0, kLocColor = 1, kLocTexCoords = 2 };

void useProgram(GLuint program);
void blendFunc(GLenum src, GLenum dst);
void bindTexture2D(GLuint texture); // on unit 0
void bindTexture2DN(int unit, GLuint texture);
void activeTexture(int unit);
// Enables exactly the flagged attributes among position, colour and texture coordinates.
void enableVertexAttribs(uint32_t flags);
// Server-state flags are carried as plain numbers; none needs a GL switch in this renderer.
void setServerState(uint32_t flags);
uint32_t serverState();

// Quads a batching drawer holds back to draw several in one call. It registers its flush while
// it holds any; every drawing and GL state change through the engine (programs, textures, render
// targets, scissor, stencil, the frame's end) draws them first, so the picture keeps its order.
using PendingFlush = void (*)();
extern PendingFlush g_pendingFlush;
inline void holdPending(PendingFlush flush) {
    g_pendingFlush = flush;
}
inline void flushPending() {
    if (PendingFlush f = g_pendingFlush) {
        g_pendingFlush = nullptr;
        f();
    }
}

// The texture is being deleted: clears it from every unit and deletes the GL name.
void deleteTexture(GLuint texture);
void deleteProgram(GLuint program);

// After raw GL binds on this unit.
void forgetUnit(int unit);
// After raw GL changes of any kind, or a new GL context.
void invalidateAll();

} // namespace eng::glstate
