// The front end's part of the scripted mode's state dump.
// Uses: app/dump.h, screens (title, main menu, options), input (settings).
#pragma once

namespace plodix {

// Adds TitlePhase, MainMenuIndex, OptionsCursor, ResolutionIndex,
// WindowedChoice and RestartNeeded to every later state dump. Call once at
// start-up.
void AddScreenDumpSection();

}  // namespace plodix
