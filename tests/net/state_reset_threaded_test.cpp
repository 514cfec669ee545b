/*
 * Registers a state reset listener for g_ResetClientState during static initialisation.
 */
#include "net/client_reset.h"
#include "support/state_reset_listener.h"

namespace {
const bool s_bRegistered = testsupport::StateResetListener<g_ResetClientState>::Register();
} // namespace
