#pragma once

#include <map>
#include <string>
#include <utility>

#include "platform/engine/geometry.h"

class KItem;

// The description popup's readings of "ui_panels.ini" and its fixed texts; shared by the files
// of the popup only.
namespace DescLayout {

double Float(const char *pSection, const char *pKey);
eng::Vec2 Point(const char *pSection, const char *pKey);
// "KuiDesc.AutoLayout.Size.N.0" and "KuiDesc.AutoLayout.Anchor.N.0".
std::string SizeSection(int n);
std::string AnchorSection(int n);
// Key "N0".."N3" of "Desc.Generated.<letters>".
double Generated(const char *pLetters, int nKey = 0);

} // namespace DescLayout

// A UTF-8 literal of the system in its TCVN3 form, converted once per literal.
const std::string &DescText(const char *pUtf8);

// The item script's "GetDesc" answer for the item's script value, cut to the line's room; empty
// when the script does not load, has no such function, fails or answers anything but a text.
// Results are kept in the cache by (script path, script value).
std::string g_DescScriptLine(const KItem &item, std::map<std::pair<std::string, int>, std::string> &cache);
