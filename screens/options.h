// Options screen: window size and full screen, saved on "Back" and applied at
// the next start; its last entry opens the game-settings page.
// Uses: font, input (actions, settings), scene, tween, media, platform.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "screens/screens_state.h"

namespace plodix {

struct SpriteSheet;
struct SpriteQuad;
struct Tween;

// Options.png: four 320 x 100 size pictures in the top row, the full-screen
// (x 0) and windowed (x 100) pictures of 100 x 100 below.
inline TextureId& OptionsTexture = TheScreens.optionsTexture;
inline SpriteSheet*& OptionsSheet = TheScreens.optionsSheet;
inline SpriteQuad*& ResolutionSprite = TheScreens.resolutionSprite;
inline SpriteQuad*& FullScreenSprite = TheScreens.fullScreenSprite;
inline Tween*& ResolutionSlideTween = TheScreens.resolutionSlideTween;
inline Tween*& FullScreenSlideTween = TheScreens.fullScreenSlideTween;

// Index into ResolutionTable, 0 to 3.
inline std::int64_t& ResolutionIndex = TheScreens.resolutionIndex;
// 1 = windowed, 0 = full screen.
inline std::int64_t& WindowedChoice = TheScreens.windowedChoice;
// 0 "Resolution", 1 "Full Screen", 2 "Back", 3 "Game settings".
inline std::int64_t& OptionsCursor = TheScreens.optionsCursor;
inline int& OptionsUpLatch = TheScreens.optionsUpLatch;
inline int& OptionsDownLatch = TheScreens.optionsDownLatch;

// Once at start-up, after the media and the controllers.
void SetUpOptionsScreen();

// Handler of the options state: 1 when the player leaves with "Back".
int OptionsScreen();

// Forgets the screen's objects and choices without freeing them (tests: the
// scene and tween state they live in is reset separately).
void ResetOptionsScreen();

}  // namespace plodix
