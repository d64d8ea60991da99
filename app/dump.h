// The game state as JSON, for scripted runs and tests. The frame writes the
// top-level state and both players' wells; other subsystems add their own
// fields with AddDumpSection.
// Uses: game (player records and game variables), nlohmann-json; sections
// added by app/game_dump.h and app/screen_dump.h.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace plodix {

struct PlayerState;

// A section writes its fields into the dump's top-level object.
using DumpSection = std::function<void(nlohmann::json& dump)>;
void AddDumpSection(DumpSection section);
// Removes the sections added (tests).
void ResetDumpSections();

// One player: score, lines, level, piece, hold, the first seven queued ids,
// garbage waiting and the visible rows 3..22 as ten-character strings.
nlohmann::json DumpPlayer(const PlayerState& player);

// AppState, GameState, GameMode, Player1, Player2 and every added section.
nlohmann::json DumpState();

// Writes DumpState() to path (pretty-printed). False when the file cannot be
// written.
bool WriteDump(const std::string& path);

}  // namespace plodix
