#pragma once

// Registers the scenes of the start-up road that live here: "splash", "updater", "start",
// "servers", "login" and "select".
void g_RegisterAppScenes();
