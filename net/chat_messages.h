#pragma once

#include <cstdint>

// The server's clock minus the local clock, in seconds (notify 19).
extern int64_t g_nServerTimeOffset;

// A chat name: at most 32 characters of pSrc, stopping at a 0 byte or after nAvail bytes,
// into a 33-byte buffer that is always terminated.
void CopyChatName(char *pDest, const unsigned char *pSrc, int nAvail);
