/*
 * Compiles a vertex and a fragment shader and links them, deleting what it created when a step
 * fails. Both functions need a current GL context and an error pointer that is not null.
 */
#include "platform/backend/gl/GlProgram.h"

#include <fmt/format.h>

#include <algorithm>

namespace fl {

namespace {

GLuint CompileStage(GLenum stage, const std::string& source, std::string* error) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The reported length counts the terminator and may be 0 when there is no log. One byte at least
  // keeps the buffer valid, and c_str below cuts the text at the terminator.
  std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  *error = fmt::format("{} shader: {}", stage == GL_VERTEX_SHADER ? "vertex" : "fragment", log.c_str());
  glDeleteShader(shader);
  return 0;
}

}  // namespace

GLuint BuildGlProgram(bool gles, std::string_view name, const char* vertex, const char* fragment,
                      std::string* error, std::string_view defines) {
  std::string header =
      gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
  header += defines;
  std::string stageError;
  const GLuint vs = CompileStage(GL_VERTEX_SHADER, header + vertex, &stageError);
  // Skipped once the vertex stage has failed, so stageError keeps that stage's message.
  const GLuint fs = vs ? CompileStage(GL_FRAGMENT_SHADER, header + fragment, &stageError) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    *error = fmt::format("the {} program does not compile: {}", name, stageError);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Shaders still attached are only marked here; GL frees them with the program, so neither
  // outcome below has to.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return program;
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
  glGetProgramInfoLog(program, length, nullptr, log.data());
  *error = fmt::format("the {} program does not link: {}", name, log.c_str());
  glDeleteProgram(program);
  return 0;
}

}  // namespace fl
