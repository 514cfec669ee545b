#pragma once

// The whole-state reset of the core for a logout, a relogin or a server switch (and for tests
// that need a fresh core in a process that has run others).
//
// Order: the teardown (g_ReleaseCore: preload worker, NPC templates, world, place), then every
// pool record default-constructed in place and the sets' lists emptied, then the records that a
// login fills (teams, shown players, item holders, city wars, map flags, campaign entries, the
// script dialog flags, the last server id).
//
// Kept: the pools themselves (never reallocated), the start-up mark, the settings and start-up
// tables and what was loaded from them (skills, missile templates, NPC resources, item, object,
// shop, faction, meridian and guild tables, series and weapon-skill tables), the options, the
// core clock and l_Time, the hooks the higher layers installed (world, network client, script
// services, sound, path finder), the map scale, and the inventory sort's request counter (it only
// grows, so an answer to a request of the last login never matches a new one). Main thread only.
void g_ResetCoreState();
