/*
 * Holds the one game record and resets it to start-up state: emptied, menus filled, preview
 * pictures copied in.
 */
#include "game/player.h"

namespace plodix {

GameData TheGame;

void InitGameData() {
  TheGame = GameData{};
  GameOverMenuEntries = {"Rematch", "Main menu", "Exit"};
  PauseMenuEntries = {"Resume", "Restart", "Main menu", "Exit"};
  // Must follow the reset, which zeroed TheGame.pieceShapes, the array PieceShapes refers to.
  for (int id = 0; id < kPieceCount; ++id) PieceShapes[id] = kPreviewShapes[id];
  MainMenuEntries = {"Play solo mode", "Play VS mode", "Options", "Credit", "Exit"};
}

}  // namespace plodix
