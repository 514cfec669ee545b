#pragma once

// The whole-state reset of the client for a logout, a relogin and a server switch, in this
// order: the core's (g_ResetCoreState: teardown, pools, sets, login records), then the network
// side's login records, then the connections.
//
// Kept: the message table and protocol sizes, the login filler's state (it carries over from one
// request to the next), the installed network client and item guard, the NPC id cache (it checks
// every hit against the pool), and of the login choices the server and the account name, which
// the login scene offers again.

// The network side's per-login records: object requests, guild cache and list paging, the
// server time offset, the item-operation flags.
void g_ClearNetWorldState();
// Drops both connections (buffers emptied, sockets closed, objects destroyed) and clears the
// connection flags.
void g_StopNetClient();
// Logout and relogin: the core, the network records, the connections, then the role list and
// the chosen role; the remembered digest is wiped.
void g_ResetClientState();
