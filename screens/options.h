// Options screen.
#pragma once

namespace plodix {

void SetUpOptionsScreen();
int OptionsScreen();

}  // namespace plodix
