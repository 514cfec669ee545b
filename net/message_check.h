#pragma once

// Checks of server message bytes that handlers run before they read texts out of a message.

// True when a NUL lies at or after nPos and before nSize, and the text before it is at most
// nMaxLength characters; nPos then moves past the NUL. Otherwise false, and nPos is unchanged.
// Reads only pMsg[nPos .. nSize - 1].
bool NextBoundedString(const unsigned char *pMsg, int nSize, int &nPos, int nMaxLength);

// Whether a friend-extension message (S2C_EXTEND_FRIEND) is well formed enough for the friend
// handlers to read it: its sub-kind's texts and entries all lie inside L = the uint16 at offset
// 1 + 1. Reads nothing at or past L.
bool IsFriendExtensionWellFormed(const unsigned char *pMsg);
