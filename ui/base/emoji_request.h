#pragma once

#include <functional>

// The emoji catalogue belongs to the chat panels; the start scene only asks for it to be
// loaded. The chat subsystem registers the loader; without one a request does nothing.
void g_SetEmojiCatalogueLoader(std::function<void()> loader);
void g_RequestEmojiCatalogue();
