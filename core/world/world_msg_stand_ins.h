#pragma once

// Calls the server's world messages make into parts of the core that are still being built.
// The body reports through stand_in.h until the real member lands, then the caller switches
// to the member.

// The scene place's refresh flag: the own NPC was placed by the server.
void g_ScenePlaceRaiseRefresh();
