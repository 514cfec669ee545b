#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Where scripts reach files. Every name a script gives (or a script path the host loads) is a
// path inside the data folder: the writable folder is its root, and a leading '\' or '/' means
// that root. Both separators and "." segments are canonicalised; "..", drive forms ("c:") and
// embedded zero bytes are refused. The canonical form has '/' separators and no leading one.
bool g_ScriptCanonicalPath(const char *pPath, size_t nLen, std::string &out);
inline bool g_ScriptCanonicalPath(const char *pPath, std::string &out) {
    return pPath && g_ScriptCanonicalPath(pPath, std::char_traits<char>::length(pPath), out);
}

// The game path of a confined name: '\' separators and one leading '\', the root-relative form
// the paks and the disk files (under the writable folder) are both found by.
bool g_ScriptGamePath(const char *pPath, std::string &out);

// Reads a whole script file by its game path through KPakFile: the paks first, then the disk under
// the writable folder (also lower-cased, the usual case of the disk copies). A refused path reads
// nothing.
bool g_ScriptReadFile(const char *pPath, std::vector<unsigned char> &out);

// The disk path under the writable folder of a confined name, for the io functions of scripts.
// False when the name is refused or no writable folder is known.
bool g_ScriptDiskPath(const char *pPath, size_t nLen, std::string &out);

// The writable folder as a disk path without a trailing separator; false when it is not known.
bool g_ScriptDataRoot(std::string &out);
