#pragma once

// A holder's reference to a pool item goes back to the pool unless the client player's own
// item list has taken that index over meanwhile; the reference is cleared either way.
void g_ReleaseHolderItem(int &nIndex);
