#pragma once

#include <cstddef>
#include <functional>

// A frame's reading on the login road, shared by the login, selection and creation scenes.
// Each reads at most LOGIN_DRAIN_MAX messages and stops once the connection it read from is
// replaced or gone (a handler may end it, and its buffers with it).
enum { LOGIN_DRAIN_MAX = 64 };

// The account connection's answers (login .. role choice) to the scene's handler while
// bConnecting holds; after each message read, done () true ends the reading.
void g_DrainAccountAnswers(const int &bConnecting, const std::function<void(const unsigned char *, size_t)> &accept,
                           const std::function<bool()> &done);
// The game connection's whole messages to the core; without the facade the buffer is abandoned.
void g_DrainGameMessages();
// The role is in the game: the main scene opens and the account connection is dropped.
void g_HandOverToMainScene();
