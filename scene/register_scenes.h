#pragma once

// The main scene's entry in the scene-factory table (SceneNames::kMain); the game's start-up calls
// it once with the other scenes' registrations.
void g_RegisterMainScene();
