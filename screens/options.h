// Options screen: window size and full screen, saved on "Back" and applied at
// the next start.
// Uses: font, input (actions, settings), scene, tween, media, platform.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace plodix {

struct SpriteSheet;
struct SpriteQuad;
struct Tween;

// Options.png: four 320 x 100 size pictures in the top row, the full-screen
// (x 0) and windowed (x 100) pictures of 100 x 100 below.
extern TextureId OptionsTexture;
extern SpriteSheet* OptionsSheet;
extern SpriteQuad* ResolutionSprite;
extern SpriteQuad* FullScreenSprite;
extern Tween* ResolutionSlideTween;
extern Tween* FullScreenSlideTween;

// Index into ResolutionTable, 0 to 3.
extern std::int64_t ResolutionIndex;
// 1 = windowed, 0 = full screen.
extern std::int64_t WindowedChoice;
// 0 "Resolution", 1 "Full Screen", 2 "Back".
extern std::int64_t OptionsCursor;
extern int OptionsUpLatch;
extern int OptionsDownLatch;

// Once at start-up, after the media and the controllers.
void SetUpOptionsScreen();

// Handler of the options state: 1 when the player leaves with "Back".
int OptionsScreen();

// Forgets the screen's objects and choices without freeing them (tests: the
// scene and tween state they live in is reset separately).
void ResetOptionsScreen();

}  // namespace plodix
