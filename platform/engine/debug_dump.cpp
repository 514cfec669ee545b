/*
 * Turns a node tree into indented text by a depth-first walk, and reads the bound framebuffer back
 * as raw pixels or as a PNG. The PNG goes through the pixel reader, so both see the same flushed
 * frame and refuse the same sizes.
 */
#include "platform/engine/debug_dump.h"

#include <GLES2/gl2.h>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

#include "platform/engine/gl_state.h"
#include "platform/engine/image.h"
#include "platform/engine/node.h"

namespace eng {

std::string nodeTypeName(const Node &n) {
    int status = 0;
    // The demangler returns a malloc'ed buffer, or null on failure. In that case the mangled name
    // is used, and free accepts the null.
    char *d = abi::__cxa_demangle(typeid(n).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : typeid(n).name();
    std::free(d);
    return out;
}

namespace {

void DumpNode(const Node *n, int depth, std::string &out) {
    char line[512];
    std::snprintf(line, sizeof(line), "%*s%s tag=%d tag64=%lld name=%s z=%d pos=(%g,%g) visible=%d opacity=%d\n",
                  depth * 2, "", nodeTypeName(*n).c_str(), n->tag(), static_cast<long long>(n->tag64()),
                  n->name().c_str(), n->zOrder(), n->position().x, n->position().y, n->isVisible() ? 1 : 0,
                  n->opacity());
    out += line;
    for (const Node *c : n->children())
        DumpNode(c, depth + 1, out);
}

} // namespace

std::string dumpNodeTree(const Node *root) {
    std::string out;
    if (root)
        DumpNode(root, 0, out);
    return out;
}

std::vector<unsigned char> readFramePixels(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0)
        return {};
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    // Draws still held back by the GL state layer would be missing from the picture if they were
    // not issued before the read.
    glstate::flushPending();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

bool writeFramePng(const std::string &path, int width, int height) {
    std::vector<unsigned char> px = readFramePixels(0, 0, width, height);
    return !px.empty() && writePng(path, px.data(), width, height, true);
}

} // namespace eng
