// Credits screen.
#pragma once

namespace plodix {

void BuildCreditsText();
int CreditsScreen();

}  // namespace plodix
