#pragma once

#include <GLES2/gl2.h>
#include <map>
#include <string>
#include <string_view>

#include "platform/engine/ref.h"

namespace eng {

// The built-in uniform every engine program may declare: the model-view-projection matrix
// (mat4), filled from the matrix stack by setUniformsForBuiltins().
constexpr const char *kUniformMVPMatrix = "u_MVPMatrix";
// The texture sampler of the standard textured program, on unit 0.
constexpr const char *kUniformTexture = "u_texture";
// Attribute names of the standard programs, at locations 0, 1 and 2.
constexpr const char *kAttribPosition = "a_position";
constexpr const char *kAttribColor = "a_color";
constexpr const char *kAttribTexCoord = "a_texCoord";

// A GL program from GLSL ES 1.00 sources.
class ShaderProgram : public Ref {
public:
    static ShaderProgram *create(const char *vertexSource, const char *fragmentSource);

    // Compiles both stages; attributes are bound after this and before link().
    bool initWithSources(const char *vertexSource, const char *fragmentSource);
    void bindAttribLocation(const char *name, GLuint location);
    bool link();
    // Looks the built-in uniforms up again (after link, or after the program was re-made).
    void updateUniforms();
    void use();
    void setUniformsForBuiltins();
    GLint uniformLocation(const char *name) const;
    void setUniformInt(GLint location, int value);

    // Compiles and links the same sources again into a new GL program (after a context loss);
    // the object stays the same.
    bool reload();
    // Forget the GL name without deleting it (the context that owned it is gone).
    void dropGLName() { m_program = 0; }

    GLuint program() const { return m_program; }

    ~ShaderProgram() override;

private:
    friend class ShaderCache;
    bool compile(GLuint *shader, GLenum type, const std::string &source);

    GLuint m_program = 0;
    GLuint m_vert = 0, m_frag = 0;
    GLint m_uMVP = -1;
    GLint m_uTexture = -1;
    std::string m_vertSource, m_fragSource;
    std::map<std::string, GLuint> m_attribs;
};

// The standard programs under fixed keys. Reloading recompiles them in place, so pointers
// kept by game code stay valid and comparable.
class ShaderCache {
public:
    static constexpr const char *kPositionTextureColor = "ShaderPositionTextureColor";
    static constexpr const char *kPositionColor = "ShaderPositionColor";
    // The textured program that discards fragments of alpha 0 (stencil drawing).
    static constexpr const char *kPositionTextureColorAlphaTest = "ShaderPositionTextureColorAlphaTest";

    static ShaderCache &instance();

    // Looked up by the caller's text: the frame's draws make no string.
    ShaderProgram *program(std::string_view key);
    void addProgram(ShaderProgram *program, const std::string &key);
    // Recompiles every standard program in place (new GL context).
    void reloadDefaults();
    // Releases everything (engine reset).
    void purge();

private:
    ShaderCache() = default;
    void loadDefaults();
    std::map<std::string, ShaderProgram *, std::less<>> m_programs;
};

} // namespace eng
