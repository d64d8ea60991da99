// Credits screen: one prepared markup text, left with any key.
// Uses: screens/screens_state.h, font (markup text), input (actions), media, scene,
// platform.
#pragma once

#include "screens/screens_state.h"

namespace plodix {

struct TextObject;

inline TextObject*& CreditsText = TheScreens.creditsText;

// Once at start-up, after the media and the options screen.
void BuildCreditsText();

// Handler of the credits state: 1 when a key was pressed, else 0.
int CreditsScreen();

// Forgets the text without freeing it (tests).
void ResetCreditsScreen();

}  // namespace plodix
