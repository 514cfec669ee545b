#pragma once

// Registers the scenes of the start-up road that live here: "splash", "updater", "start" and
// "servers".
void g_RegisterAppScenes();
