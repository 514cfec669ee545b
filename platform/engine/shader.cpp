/*
 * Builds GL programs from source text and caches them by key. A program goes through
 * initWithSources(), bindAttribLocation() and link(), in that order, and is then made current with
 * use() before its uniforms are set. It keeps its sources and attribute locations, so reload() can
 * repeat those steps in a new GL context. The cache holds a reference to its programs and creates
 * the standard ones on first request, trying again later if they got no GL name.
 */
#include "platform/engine/shader.h"

#include <vector>

#include "platform/engine/gl_state.h"
#include "platform/engine/matrix.h"
#include "platform/host/log.h"

namespace eng {
namespace {

// The attribute and uniform names have to agree with the kAttrib and kUniform constants used
// further down; otherwise the fixed vertex locations or the matrix would not reach the shader.
const char *kVertPTC = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
varying lowp vec4 v_color;
varying mediump vec2 v_uv;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_color = a_color;
    v_uv = a_texCoord;
}
)";

// The vertex colour multiplies the texel, so opaque white leaves the picture unchanged and a lower
// alpha fades it.
const char *kFragPTC = R"(
precision mediump float;
uniform sampler2D u_texture;
varying lowp vec4 v_color;
varying mediump vec2 v_uv;
void main() {
    gl_FragColor = v_color * texture2D(u_texture, v_uv);
}
)";

// Stencil drawing: a fragment with no coverage leaves no mark.
const char *kFragPTCAlphaTest = R"(
precision mediump float;
uniform sampler2D u_texture;
varying lowp vec4 v_color;
varying mediump vec2 v_uv;
void main() {
    vec4 c = v_color * texture2D(u_texture, v_uv);
    if (c.a <= 0.0)
        discard;
    gl_FragColor = c;
}
)";

// Decides which keys program() may build or reload by itself; for other keys it returns what was
// added, or null.
bool IsStandard(std::string_view key) {
    return key == ShaderCache::kPositionTextureColor || key == ShaderCache::kPositionColor ||
           key == ShaderCache::kPositionTextureColorAlphaTest;
}

const char *kVertPC = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_MVPMatrix;
varying lowp vec4 v_color;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_color = a_color;
}
)";

const char *kFragPC = R"(
precision lowp float;
varying lowp vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

} // namespace

// The result is autoreleased and not yet linked: the caller binds its attribute locations, then
// calls link().
ShaderProgram *ShaderProgram::create(const char *vs, const char *fs) {
    ShaderProgram *p = new ShaderProgram();
    if (!p->initWithSources(vs, fs)) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

// Can run at any stage, since names that are 0 are skipped; link() has already zeroed both
// shaders.
ShaderProgram::~ShaderProgram() {
    if (m_vert)
        glDeleteShader(m_vert);
    if (m_frag)
        glDeleteShader(m_frag);
    if (m_program)
        glstate::deleteProgram(m_program);
}

bool ShaderProgram::compile(GLuint *shader, GLenum type, const std::string &source) {
    *shader = glCreateShader(type);
    if (!*shader)
        return false;
    const char *src = source.c_str();
    glShaderSource(*shader, 1, &src, nullptr);
    glCompileShader(*shader);
    GLint ok = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024] = {0};
        // One byte less than the zeroed buffer is offered, so the log text stays terminated.
        glGetShaderInfoLog(*shader, sizeof(info) - 1, nullptr, info);
        host::log(host::LogLevel::Error, "engine", "shader compile failed: %s", info);
        glDeleteShader(*shader);
        *shader = 0;
        return false;
    }
    return true;
}

bool ShaderProgram::initWithSources(const char *vs, const char *fs) {
    if (!vs || !fs)
        return false;
    // Kept as copies because reload() compiles from them long after the caller's strings may be
    // gone.
    m_vertSource = vs;
    m_fragSource = fs;
    m_program = glCreateProgram();
    if (!m_program)
        return false;
    if (!compile(&m_vert, GL_VERTEX_SHADER, m_vertSource) || !compile(&m_frag, GL_FRAGMENT_SHADER, m_fragSource))
        return false;
    glAttachShader(m_program, m_vert);
    glAttachShader(m_program, m_frag);
    return true;
}

void ShaderProgram::bindAttribLocation(const char *name, GLuint location) {
    if (!name)
        return;
    // Recorded even without a GL program, so reload() can apply it later. GL itself honours a
    // binding only at the next link, so this has to come before link().
    m_attribs[name] = location;
    if (m_program)
        glBindAttribLocation(m_program, location, name);
}

bool ShaderProgram::link() {
    if (!m_program)
        return false;
    glLinkProgram(m_program);
    // The linked program no longer needs its shader objects. GL frees them once the program lets
    // go of them, and zeroing the names keeps the destructor from deleting them twice.
    if (m_vert)
        glDeleteShader(m_vert);
    if (m_frag)
        glDeleteShader(m_frag);
    m_vert = m_frag = 0;
    GLint ok = 0;
    glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[1024] = {0};
        glGetProgramInfoLog(m_program, sizeof(info) - 1, nullptr, info);
        host::log(host::LogLevel::Error, "engine", "program link failed: %s", info);
        glstate::deleteProgram(m_program);
        // A name of 0 marks the program as unusable: draw code can test for it, and
        // ShaderCache::program() reloads a standard program in that state.
        m_program = 0;
        return false;
    }
    updateUniforms();
    return true;
}

void ShaderProgram::updateUniforms() {
    m_uMVP = m_program ? glGetUniformLocation(m_program, kUniformMVPMatrix) : -1;
    m_uTexture = m_program ? glGetUniformLocation(m_program, kUniformTexture) : -1;
    if (m_uTexture >= 0) {
        // glUniform1i writes to the current program, hence use() first. The sampler then stays on
        // texture unit 0 until the next link, so drawing code need not set it again.
        use();
        glUniform1i(m_uTexture, 0);
    }
}

void ShaderProgram::use() {
    glstate::useProgram(m_program);
}

// Uploads the matrix stack's current product, so call it after use() and after the node's
// transform is in place. A program without the matrix uniform is left alone.
void ShaderProgram::setUniformsForBuiltins() {
    if (m_uMVP < 0)
        return;
    Mat4 mvp = MatrixStack::instance().mvp();
    glUniformMatrix4fv(m_uMVP, 1, GL_FALSE, mvp.m);
}

GLint ShaderProgram::uniformLocation(const char *name) const {
    if (!m_program || !name)
        return -1;
    return glGetUniformLocation(m_program, name);
}

void ShaderProgram::setUniformInt(GLint location, int value) {
    // Takes the -1 that uniformLocation() gives for an unknown name and does nothing; otherwise
    // the program must be in use.
    if (location >= 0)
        glUniform1i(location, value);
}

bool ShaderProgram::reload() {
    // The old names are forgotten, not deleted: after a context loss the same numbers may belong
    // to new objects.
    m_program = 0;
    m_vert = m_frag = 0;
    // Local copies, because initWithSources() assigns to the members these pointers would
    // otherwise lead into.
    std::string vs = m_vertSource, fs = m_fragSource;
    if (!initWithSources(vs.c_str(), fs.c_str()))
        return false;
    for (const auto &a : m_attribs)
        glBindAttribLocation(m_program, a.second, a.first.c_str());
    return link();
}

ShaderCache &ShaderCache::instance() {
    static ShaderCache s;
    return s;
}

void ShaderCache::loadDefaults() {
    struct Def {
        const char *key, *vs, *fs;
        bool textured;
    } defs[] = {{kPositionTextureColor, kVertPTC, kFragPTC, true},
                {kPositionColor, kVertPC, kFragPC, false},
                {kPositionTextureColorAlphaTest, kVertPTC, kFragPTCAlphaTest, true}};
    for (const Def &d : defs) {
        // A program already stored under a standard key stays, even a custom one put there with
        // addProgram().
        if (m_programs.count(d.key))
            continue;
        ShaderProgram *p = new ShaderProgram();
        if (p->initWithSources(d.vs, d.fs)) {
            p->bindAttribLocation(kAttribPosition, glstate::kLocPosition);
            p->bindAttribLocation(kAttribColor, glstate::kLocColor);
            // The colour-only vertex shader has no texture coordinate to bind.
            if (d.textured)
                p->bindAttribLocation(kAttribTexCoord, glstate::kLocTexCoords);
            p->link();
        }
        // Stored even when the build failed, so that program() finds the entry and can retry it.
        // The reference from new passes to the cache.
        m_programs[d.key] = p;
    }
}

ShaderProgram *ShaderCache::program(std::string_view key) {
    auto it = m_programs.find(key);
    if (it == m_programs.end()) {
        if (!IsStandard(key))
            return nullptr;
        // Adds the standard programs together, so the second find() succeeds for a standard key.
        loadDefaults();
        it = m_programs.find(key);
    } else if (!it->second->program() && IsStandard(key)) {
        it->second->reload(); // first asked for before a GL context existed
    }
    return it->second;
}

void ShaderCache::addProgram(ShaderProgram *program, const std::string &key) {
    if (!program)
        return;
    // Retained before the old entry is released, so adding the same program under its own key
    // again cannot free it.
    program->retain();
    auto it = m_programs.find(key);
    if (it != m_programs.end())
        it->second->release();
    m_programs[key] = program;
}

// Rebuilds custom programs as well as the standard ones, from their kept sources; loadDefaults()
// then fills in standard keys not cached so far. The program objects stay the same, so pointers to
// them remain valid.
void ShaderCache::reloadDefaults() {
    for (auto &kv : m_programs) {
        kv.second->dropGLName();
        kv.second->reload();
    }
    loadDefaults();
}

// Gives up only the cache's references; a program retained elsewhere lives on. A later request for
// a standard key builds a new object.
void ShaderCache::purge() {
    for (auto &kv : m_programs)
        kv.second->release();
    m_programs.clear();
}

} // namespace eng
