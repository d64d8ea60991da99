#include "game/player.h"

namespace plodix {

PieceShape PieceShapes[kPieceCount] = {};
PlayerState Player1;
PlayerState Player2;

int GameMode = 0;
int GameState = 0;
std::int64_t FallInterval1 = 0;
std::int64_t FallInterval2 = 0;
std::int64_t LastFall1 = 0;
std::int64_t LastFall2 = 0;
int PauseMenuIndex = 0;
int GameOverMenuIndex = 0;
std::uint8_t BobCounter = 0;

std::vector<std::string> MainMenuEntries;
std::vector<std::string> PauseMenuEntries;
std::vector<std::string> GameOverMenuEntries;
std::vector<int> PieceIds;

void InitGameData() {
  Player1 = PlayerState{};
  Player2 = PlayerState{};
  GameOverMenuEntries = {"Rematch", "Main menu", "Exit"};
  PauseMenuEntries = {"Resume", "Restart", "Main menu", "Exit"};
  PieceIds = {0, 1, 2, 3, 4, 5, 6};
  for (int id = 0; id < kPieceCount; ++id) PieceShapes[id] = kPreviewShapes[id];
  MainMenuEntries = {"Play solo mode", "Play VS mode", "Options", "Credit", "Exit"};
  GameMode = 0;
  GameState = 0;
  FallInterval1 = FallInterval2 = 0;
  LastFall1 = LastFall2 = 0;
  PauseMenuIndex = 0;
  GameOverMenuIndex = 0;
  BobCounter = 0;
}

}  // namespace plodix
