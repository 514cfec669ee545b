#pragma once

#include <cstddef>
#include <string>

// Turns a chunk of the game's Lua 4.0 dialect into Lua 5.1 source of the same meaning:
//  - `%name` upvalues take the value the name has where the function is created;
//  - `for k, v in t do` walks the table with next;
//  - comparisons and `not` give 1 or nil wherever their value is used;
//  - long strings keep their bytes (4.0 nests [[ ]] and keeps carriage returns);
//  - `--[[` stays a line comment; `true` and `false` are ordinary names.
// Line numbers are kept, so 5.1's messages point at the original lines.
// Returns false with a "chunk:line: message" text when the chunk is not valid 4.0.
bool lua4_RewriteSource(const char *pSrc, size_t nLen, const char *pChunkName, std::string &out, std::string &err);

// The names under which 4.0's `true` and `false` live in rewritten code.
extern const char *const LUA4_TRUE_NAME;
extern const char *const LUA4_FALSE_NAME;
