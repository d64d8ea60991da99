// Title screen.
#pragma once

namespace plodix {

int TitleScreen();

}  // namespace plodix
