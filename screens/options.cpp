#include "screens/options.h"

namespace plodix {

TextureId OptionsTexture = 0;
SpriteSheet* OptionsSheet = nullptr;
SpriteQuad* ResolutionSprite = nullptr;
SpriteQuad* FullScreenSprite = nullptr;
Tween* ResolutionSlideTween = nullptr;
Tween* FullScreenSlideTween = nullptr;
std::int64_t ResolutionIndex = 0;
std::int64_t WindowedChoice = 1;
std::int64_t OptionsCursor = 0;
int OptionsUpLatch = 0;
int OptionsDownLatch = 0;

void SetUpOptionsScreen() {}
int OptionsScreen() { return 0; }

void ResetOptionsScreen() {
  OptionsTexture = 0;
  OptionsSheet = nullptr;
  ResolutionSprite = nullptr;
  FullScreenSprite = nullptr;
  ResolutionSlideTween = nullptr;
  FullScreenSlideTween = nullptr;
  ResolutionIndex = 0;
  WindowedChoice = 1;
  OptionsCursor = 0;
  OptionsUpLatch = 0;
  OptionsDownLatch = 0;
}

}  // namespace plodix
