/*
 * Limits the drawing of a node's children to the shape of a separate stencil node, using one
 * stencil-buffer bit per nesting level. visit() draws the stencil node into its bit with colour
 * writes off, then draws the children where that bit and the outer ones are set, and finally puts
 * the earlier stencil state back. The stencil node is retained but is not in the child list, so
 * enter, exit and cleanup are forwarded to it by hand. The nesting depth is shared by all clipping
 * nodes, so each visit must leave it as it found it.
 */
#include "platform/engine/clipping_node.h"

#include <GLES2/gl2.h>
#include <vector>

#include "platform/engine/defaults.h"
#include "platform/engine/gl_state.h"
#include "platform/engine/matrix.h"
#include "platform/engine/shader.h"

namespace eng {
namespace {

int g_layer = -1; // the stencil bit of the innermost clipping node being drawn
constexpr int kMaxLayers = defaults::kClippingLevels;

// The textured programs of a subtree swapped for the alpha-test one, and back.
void SwapPrograms(Node *n, std::vector<std::pair<Node *, ShaderProgram *>> &saved) {
    ShaderCache &sc = ShaderCache::instance();
    ShaderProgram *ptc = sc.program(ShaderCache::kPositionTextureColor);
    // Nodes with any other program keep it; the extra reference holds the swapped-out program
    // until visit() restores it.
    if (n->shaderProgram() && n->shaderProgram() == ptc) {
        ptc->retain();
        saved.emplace_back(n, ptc);
        n->setShaderProgram(sc.program(ShaderCache::kPositionTextureColorAlphaTest));
    }
    for (Node *c : n->children())
        SwapPrograms(c, saved);
}

} // namespace

ClippingNode *ClippingNode::create(Node *stencil) {
    ClippingNode *c = createObject<ClippingNode>();
    if (c)
        c->setStencil(stencil);
    return c;
}

ClippingNode::~ClippingNode() {
    if (m_stencil)
        m_stencil->release();
}

void ClippingNode::setStencil(Node *stencil) {
    if (stencil == m_stencil)
        return;
    // Retained before the old one is released, as the new stencil may be kept alive only by the
    // old.
    if (stencil)
        stencil->retain();
    if (m_stencil) {
        if (m_stencil->isRunning())
            m_stencil->onExit();
        m_stencil->release();
    }
    m_stencil = stencil;
    // A stencil set on a running node has missed onEnter(), so it is entered here.
    if (m_stencil && isRunning() && !m_stencil->isRunning())
        m_stencil->onEnter();
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (m_stencil && !m_stencil->isRunning())
        m_stencil->onEnter();
}

void ClippingNode::onExit() {
    if (m_stencil && m_stencil->isRunning())
        m_stencil->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    if (m_stencil)
        m_stencil->cleanup();
    Node::cleanup();
}

void ClippingNode::visit() {
    if (!m_visible)
        return;
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    // Without a stencil node or a free bit the children are drawn unclipped.
    if (!m_stencil || bits <= 0 || g_layer + 1 >= kMaxLayers || g_layer + 1 >= bits) {
        Node::visit();
        return;
    }
    ++g_layer;
    GLuint mask = 1u << g_layer;
    // At g_layer 1, mask is 2 and maskUpTo is 3, covering bits 0 and 1.
    GLuint maskUpTo = mask | (mask - 1);

    GLboolean wasOn = glIsEnabled(GL_STENCIL_TEST);
    GLint oldMask = 0, oldFunc = 0, oldRef = 0, oldValueMask = 0, oldFail = 0, oldZFail = 0, oldZPass = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &oldMask);
    glGetIntegerv(GL_STENCIL_FUNC, &oldFunc);
    glGetIntegerv(GL_STENCIL_REF, &oldRef);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &oldValueMask);
    glGetIntegerv(GL_STENCIL_FAIL, &oldFail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &oldZFail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &oldZPass);

    MatrixStack &ms = MatrixStack::instance();
    ms.push();
    transform();

    // Our bit off everywhere, then on wherever the stencil node leaves a fragment.
    glstate::flushPending();
    glEnable(GL_STENCIL_TEST);
    glStencilMask(mask);
    glClearStencil(0);
    // The clear obeys the write mask, so the bits of outer levels survive.
    glClear(GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Every fragment fails this test, and the fail operation writes the bit; fragments the shader
    // discards write nothing.
    glStencilFunc(GL_NEVER, static_cast<GLint>(mask), mask);
    glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
    m_savedPrograms.clear();
    SwapPrograms(m_stencil, m_savedPrograms);
    m_stencil->visit();
    for (auto &s : m_savedPrograms) {
        s.first->setShaderProgram(s.second);
        s.second->release();
    }
    m_savedPrograms.clear();
    glstate::flushPending();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // Children pass where this bit and every outer one are set: the intersection.
    glStencilFunc(GL_EQUAL, static_cast<GLint>(maskUpTo), maskUpTo);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    visitChildrenAndDraw();
    ms.pop();
    // Batched child draws must go out before the stencil test changes.
    glstate::flushPending();

    // After a nested visit this brings back the outer level's test for the siblings still to be
    // drawn.
    glStencilFunc(static_cast<GLenum>(oldFunc), oldRef, static_cast<GLuint>(oldValueMask));
    glStencilOp(static_cast<GLenum>(oldFail), static_cast<GLenum>(oldZFail), static_cast<GLenum>(oldZPass));
    glStencilMask(static_cast<GLuint>(oldMask));
    if (!wasOn)
        glDisable(GL_STENCIL_TEST);
    --g_layer;
}

} // namespace eng
