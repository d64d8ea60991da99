// Main menu.
#pragma once

namespace plodix {

int MainMenuScreen();

}  // namespace plodix
