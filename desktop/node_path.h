#pragma once

#include <string>
#include <vector>

namespace eng {
class Node;
}

// A path to a node of the running scene: steps separated by "/", each searching the descendants
// of the match before it in child order (depth first), only through visible nodes; where a step
// matches several nodes, the first whose descendants match the rest of the path is taken:
//   type:Class   the exact dynamic type, demangled ("KuiLogin", "eng::Menu"; "Menu" for "eng::Menu")
//   tag:N        the integer tag
//   name:S       the node's name; S ending in "*" matches any name that starts with the rest
//   text:S       a label's string, a button's title or an edit box's text
//   #N           the N-th child (from 0, in child order) of the match before it
// Texts of a step hold no "/".
struct NodePathStep {
    enum class Kind { Type, Tag, Name, Text, Child };
    Kind kind = Kind::Type;
    std::string text;
    int number = 0;
};

struct NodePath {
    std::vector<NodePathStep> steps;
    std::string source; // as written
};

bool ParseNodePath(const std::string &text, NodePath *out, std::string *error);

// The first visible match below root (root itself is not a candidate of the first step);
// null when root is null or hidden, or no match.
eng::Node *ResolveNodePath(eng::Node *root, const NodePath &path);
// Below the running scene, then below the director's overlay (message boxes).
eng::Node *ResolveNodePathOnScreen(const NodePath &path);

// A label's string, a button's title or an edit box's text; false for any other node.
bool NodeText(const eng::Node *node, std::string *text);
// The dynamic type is the name, or the name qualified by namespaces.
bool NodeTypeMatches(const eng::Node &node, const std::string &name);
