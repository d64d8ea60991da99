// The match read field by field for people, from the one field visitor
// (game/match_fields.h), so a field the match gains shows up here too: every
// field as JSON (the state dump's Match object, this side's match when a game
// goes apart) and the fields in which two matches differ.
// Uses: game/match_fields.h, nlohmann-json.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace plodix {

struct Match;

// Every field of m, named as the visitor names it: the players' fields under
// player1 and player2, the match's own at the top; a name with a dot nests
// (cells.x is cells: {x: [...]}), an indexed field is an array, a short list
// is the array of its entries in use (its count is the array's length), and
// a board is its rows, top first, each cell as two hexadecimal digits of its
// code, column by column.
nlohmann::json MatchJson(const Match& m);

// One field in which two matches differ: its name (player1.board[3][20]) and
// its value in each, as text.
struct FieldDiff {
  std::string name;
  std::string a, b;
};

// Every field in which a and b differ, in the visitor's order (a
// floating-point field by its bits); an entry of a short list that one of
// them lacks has "-" for that value. Empty when a == b.
std::vector<FieldDiff> DiffMatches(const Match& a, const Match& b);

// The first `limit` differing fields, one a line ("player1.score: 120 / 140"),
// and how many more there are; "no field differs" when none does.
std::string DiffText(const Match& a, const Match& b, std::size_t limit = 10);

}  // namespace plodix
