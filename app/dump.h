// The game state as JSON, for scripted runs and tests. The frame writes the
// top-level state and both players' wells; other subsystems add their own
// fields with AddDumpSection.
// Uses: game (player records, the field visitor and the match as JSON),
// nlohmann-json; sections added by app/game_dump.h and app/screen_dump.h.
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
// garbage waiting, clearing, landingRow, comboBonus and the visible rows
// 3..22 as ten-character strings; taken from the player's fields by the
// field visitor.
nlohmann::json DumpPlayer(const PlayerState& player);

// AppState; GameState, GameMode, PauseMenuIndex, GameOverMenuIndex, Player1
// and Player2 from the live match's fields; Match, every field of the live
// match by its own name (game/match_view.h); then every added section.
nlohmann::json DumpState();

// Writes DumpState() to path (pretty-printed). False when the file cannot be
// written.
bool WriteDump(const std::string& path);

}  // namespace plodix
