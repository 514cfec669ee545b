/*
 * Stores one replaceable loader and runs it on request; being never destroyed, it stays usable
 * during exit.
 */
#include "ui/base/emoji_request.h"

namespace {
std::function<void()> &Loader() {
    static std::function<void()> *loader = new std::function<void()>;
    return *loader;
}
} // namespace

void g_SetEmojiCatalogueLoader(std::function<void()> loader) {
    Loader() = std::move(loader);
}

void g_RequestEmojiCatalogue() {
    if (Loader())
        Loader()();
}
