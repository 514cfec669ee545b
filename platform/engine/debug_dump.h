#pragma once

#include <string>
#include <vector>

namespace eng {

class Node;

// Debug views of the engine's state, for tests and the desktop's scripted player.

// The demangled dynamic type of a node ("eng::Menu", "KuiLogin").
std::string nodeTypeName(const Node &node);
// One line per node, children indented by two spaces: type, tag, tag64, name, z, position,
// visible, opacity.
std::string dumpNodeTree(const Node *root);

// Read-back of the bound framebuffer in GL order (bottom row first), RGBA8.
std::vector<unsigned char> readFramePixels(int x, int y, int width, int height);
// The whole width x height frame as a PNG (top row first).
bool writeFramePng(const std::string &path, int width, int height);

} // namespace eng
