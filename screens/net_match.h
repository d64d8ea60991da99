// An online game as seen by this machine: the session with the other machine
// and the game it runs on the rollback engine. While a session runs, the
// game's clock reads frame n as round(n * 1000 / 60) ms, this machine's keys
// and pads drive the local player's well (player 1 on the host, player 2 on
// the joiner) in the frame they are read, and the network drives the other
// (guessed until its actions arrive). Both machines run both wells.
// Uses: net (session, rollback, ENet link, state hash), screens/game_screen.h
// (NewGame), effects (the notice of a wait), game (mode,
// state, player kinds, action feeds, the end hook), input (settings, keys),
// platform (clock, random source, keyboard and pads), nlohmann-json (the
// dump).
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "game/player_kind.h"

namespace plodix {

// Who plays this machine's side in the next online game: a person (the
// default) or the computer at a level (kOnline counts as a person).
void SetOnlineLocalKind(PlayerKind kind);
PlayerKind OnlineLocalKind();

// Opens a session: hosting on port (0 for any free port), or joining
// "HOST[:PORT]" (net::kDefaultPort by default). False, with *error set, when the
// port cannot be opened or the address is bad. seed, when given, starts the
// host's random source for the games.
bool StartOnlineHost(int port, std::string* error, const std::uint64_t* seed = nullptr);
bool StartOnlineJoin(const std::string& address, std::string* error);
// A session was opened and not yet closed with CloseOnline.
bool OnlineOpen();
// The port the host listens on (0 when not hosting).
int OnlineHostPort();

// What the loop should show after OnlinePump.
enum class OnlineSteer { kStay, kGame, kOnlineScreen };
// Once per loop pass, before the screen runs: serves the network, starts a
// game both sides agreed on (NewGame) and notes how the last frame ended.
// kGame: a game was just set up; kOnlineScreen: the running game is over
// for this session (ended, left or out of sync) and the online screen takes
// over, the game screen already left (LeaveGameScreen).
OnlineSteer OnlinePump(bool inGame);
// May the game screen run this pass? While a game is playing (the rollback
// engine then decides whether a frame runs); true when no session runs.
bool OnlineMayStep();

// The session's state for the online screens.
enum class OnlinePhase { kNone, kWaiting, kPlaying, kAfterGame, kEnded };
OnlinePhase CurrentOnlinePhase();
// Waiting: a text for the player ("Waiting for a player on port N").
std::string OnlineStatusText();
// The session's end message ("Opponent left", "Out of sync ...").
std::string OnlineEndMessage();
// After a game: the rematch asks of both sides; asking for one.
bool OnlineRematchAsked(bool local);
void AskOnlineRematch();
// Leaves (telling the other side) and closes the session; the game's clock
// and random source are put back.
void CloseOnline();
// This machine's player in the open session: 0 (player 1, the host's
// well) or 1 (the joiner's); -1 when none is open.
int OnlineLocalPlayer();
// After a game: who won, from this side, and both scores ("" before the
// end of the first game).
std::string OnlineResultText();
// The first game ended and both sides saw its last frame.
bool OnlineGameCompleted();

// The "Online" object of the state dump (only while a session is open).
void DumpOnline(nlohmann::json& dump);

}  // namespace plodix
