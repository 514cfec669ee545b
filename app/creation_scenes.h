#pragma once

// Registers the native place ("native_place") and role creation ("create") scenes by name.
void g_RegisterCreationScenes();
