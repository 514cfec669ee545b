#pragma once

#include "support/npc_res_writer.h"
#include "support/spr_writer.h"

// The character types the NPC sprite composition is tested with, written by the NPC
// resource writer:
// - "MainMan", composed: parts 1 (helm), 4, 5 (armour), 8 (weapon, with an effect layer of
//   change colour 0x20 in row 0), 12 (horse, with a layer) and 16 (mantle). Actions
//   "FreeStand1", "Walk", "RideStand"; files for the first two, named
//   "\spr\man\<part>_<row>_<action>.spr", every cell 64 frames, 8 directions, interval 1,
//   except part 5 row 2 action 1 (interval 3: whole-figure armour). Rows: helm 0..28,
//   part 4 ("cloak") 0..40 (its frame data come from sprites: none, so 16, 8, 1), armour
//   0..2, weapon, horse and mantle 0..1. Client actions 3..6 use "Walk", others
//   "FreeStand1"; riding uses "Walk". Render order: one DEFAULT row [16, 5, 4, 8, 1, 12]
//   for every direction. Shadow "\spr\man\shadow0.spr" (64, 8, 1); sound of action 0
//   "sound/man/st.wav".
// - "Wolf", ordinary: "\spr\npc\wolf\wolf_st.spr" (64, 8, 1), order {5, -1, ...}.
// - "ManyMan", composed with 20 named parts; only part 8 has a table (the weapon's) and its
//   render order names part 8 twenty times.
// - State graphics: 5 "Head" (offset 0), 7 body (frames 0..2 behind, offset 10), 300 and
//   301..306 "Foot" (offset 4), 9 body without a file, 232 and 233 "Head" (target marks);
//   each "\spr\state\s<id>.spr" with 4 frames, 1 direction, interval 4.
// - Instant effects: 1 "\spr\skill\revive.spr"; the others empty.
namespace testsupport {

void AddNpcDrawPreset(NpcResWriter &w);

// A small sprite of the given header values (frames of 1 x 1 pixel).
SprWriter PresetSprite(int nFrames, int nDirs, int nInterval);

} // namespace testsupport
