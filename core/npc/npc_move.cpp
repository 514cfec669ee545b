#include "core/npc/npc.h"

// Walking, running, jumping and the server's position set: filled in with the movement.
void KNpc::Goto(int, int) {}
void KNpc::RunTo(int, int) {}
bool KNpc::TestJump(int, int) {
    return false;
}
void KNpc::DoWalk() {}
void KNpc::DoRun() {}
void KNpc::DoJump() {}
void KNpc::OnWalk() {}
void KNpc::OnRun() {}
void KNpc::OnJump() {}
void KNpc::OnBlurMove() {}
bool KNpc::SetPos(int, int) {
    return false;
}
