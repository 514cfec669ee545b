#pragma once

// Registers the account login ("login") and role selection ("select") scenes by name.
void g_RegisterLoginScenes();
