/*
 * Parses slash-separated text into steps and finds the first visible node that satisfies them in
 * order. The resolvers check the starting node and hand the steps to FindPath, which walks the
 * tree and asks Matches about each candidate; Matches in turn uses the text and type helpers at
 * the end. The search changes no node and returns a plain pointer into the tree.
 */
#include "desktop/node_path.h"

#include <cstdlib>

#include "platform/engine/button.h"
#include "platform/engine/debug_dump.h"
#include "platform/engine/director.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"

namespace {

// Takes a decimal number in the signed 32-bit range; "-2147483648" is the longest at 11
// characters. Trailing text such as "12a" is refused because the whole string must be consumed.
bool ParseNumber(const std::string &s, int *out) {
    if (s.empty() || s.size() > 11)
        return false;
    char *end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (!end || *end || v < -2147483647L - 1 || v > 2147483647L)
        return false;
    *out = static_cast<int>(v);
    return true;
}

bool Matches(const eng::Node &n, const NodePathStep &s) {
    switch (s.kind) {
    case NodePathStep::Kind::Type:
        return NodeTypeMatches(n, s.text);
    case NodePathStep::Kind::Tag:
        return n.tag() == s.number;
    // The star itself is left out of the comparison, so "item_*" compares five characters and "*"
    // alone matches every name, even an empty one.
    case NodePathStep::Kind::Name:
        // "item_*": any name that starts so (cells are named after ids the script cannot know).
        if (!s.text.empty() && s.text.back() == '*')
            return n.name().compare(0, s.text.size() - 1, s.text, 0, s.text.size() - 1) == 0;
        return n.name() == s.text;
    case NodePathStep::Kind::Text: {
        std::string t;
        return NodeText(&n, &t) && t == s.text;
    }
    // An index has meaning only relative to a parent, so FindPath handles this kind before it gets
    // here.
    case NodePathStep::Kind::Child:
        return false;
    }
    return false;
}

// The first match of steps[k..] below n, depth first, visible nodes only (a hidden node hides
// its subtree). A step's match that leaves the rest unmatched gives way to its next match.
eng::Node *FindPath(eng::Node *n, const std::vector<NodePathStep> &steps, size_t k, int depth) {
    // All steps are used up, so the node matched by the last one is the answer.
    if (k == steps.size())
        return n;
    // Every recursive call goes one level down the tree, so this bounds the stack on deep trees.
    if (depth > 256)
        return nullptr;
    const NodePathStep &s = steps[k];
    // The index counts hidden children too, and a hidden one at that place fails the step. Unlike
    // the other kinds, it looks only at direct children and has no next match to try.
    if (s.kind == NodePathStep::Kind::Child) {
        const auto &kids = n->children();
        if (static_cast<size_t>(s.number) >= kids.size() || !kids[s.number]->isVisible())
            return nullptr;
        return FindPath(kids[s.number], steps, k + 1, depth + 1);
    }
    for (eng::Node *c : n->children()) {
        if (!c->isVisible())
            continue;
        if (Matches(*c, s))
            if (eng::Node *f = FindPath(c, steps, k + 1, depth + 1))
                return f;
        // The same step is also tried deeper inside this child before its next sibling. With
        // "name:list/type:Label", an outer "list" without a label below it can give way to one
        // nested in it.
        if (eng::Node *f = FindPath(c, steps, k, depth + 1))
            return f;
    }
    return nullptr;
}

} // namespace

bool ParseNodePath(const std::string &text, NodePath *out, std::string *error) {
    // Built locally and moved out only at the end, so a failed parse leaves *out as it was.
    NodePath p;
    p.source = text;
    size_t at = 0;
    if (text.empty()) {
        *error = "empty node path";
        return false;
    }
    // The bound includes the text's size so that a trailing slash is not ignored: "name:a/" yields
    // a last empty part, which is refused as a bad step.
    while (at <= text.size()) {
        size_t slash = text.find('/', at);
        std::string part = text.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        NodePathStep s;
        auto valueOf = [&](const char *prefix) -> bool {
            size_t n = std::char_traits<char>::length(prefix);
            if (part.compare(0, n, prefix) != 0)
                return false;
            s.text = part.substr(n);
            return true;
        };
        bool ok = true;
        if (!part.empty() && part[0] == '#') {
            s.kind = NodePathStep::Kind::Child;
            ok = ParseNumber(part.substr(1), &s.number) && s.number >= 0;
        } else if (valueOf("type:")) {
            s.kind = NodePathStep::Kind::Type;
            ok = !s.text.empty();
        } else if (valueOf("tag:")) {
            s.kind = NodePathStep::Kind::Tag;
            ok = ParseNumber(s.text, &s.number);
        } else if (valueOf("name:")) {
            // Unlike a type, a name or text may be empty; it then matches only nodes whose name or
            // text is empty.
            s.kind = NodePathStep::Kind::Name;
        } else if (valueOf("text:")) {
            s.kind = NodePathStep::Kind::Text;
        } else {
            ok = false;
        }
        if (!ok) {
            *error = "bad node path step \"" + part + "\" (type:, tag:, name:, text: or #N)";
            return false;
        }
        p.steps.push_back(std::move(s));
        if (slash == std::string::npos)
            break;
        at = slash + 1;
    }
    *out = std::move(p);
    return true;
}

// Steps are matched below the root, never against the root itself. An empty path is refused
// because the search would return the root for it.
eng::Node *ResolveNodePath(eng::Node *root, const NodePath &path) {
    if (!root || !root->isVisible() || path.steps.empty())
        return nullptr;
    return FindPath(root, path.steps, 0, 0);
}

// The overlay is searched only when the running scene has no match.
eng::Node *ResolveNodePathOnScreen(const NodePath &path) {
    eng::Director &d = eng::Director::instance();
    if (eng::Node *n = ResolveNodePath(d.runningScene(), path))
        return n;
    return ResolveNodePath(d.overlay(), path);
}

// A null node fails all three casts and gives false; on false *text is left unchanged.
bool NodeText(const eng::Node *node, std::string *text) {
    if (const auto *l = dynamic_cast<const eng::Label *>(node)) {
        *text = l->string();
        return true;
    }
    if (const auto *b = dynamic_cast<const eng::Button *>(node)) {
        *text = b->titleText();
        return true;
    }
    if (const auto *e = dynamic_cast<const eng::EditBox *>(node)) {
        *text = e->text();
        return true;
    }
    return false;
}

// Accepts the full type name or its last part after a scope: "Button" matches "eng::Button" but
// not "eng::MyButton". The size test comes first so that the subtractions cannot wrap below zero.
bool NodeTypeMatches(const eng::Node &node, const std::string &name) {
    std::string t = eng::nodeTypeName(node);
    if (t == name)
        return true;
    return t.size() > name.size() + 2 && t.compare(t.size() - name.size(), name.size(), name) == 0 &&
           t.compare(t.size() - name.size() - 2, 2, "::") == 0;
}
