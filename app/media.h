// Loading the game's media: the loading screen, then every image, font pack,
// sprite, prepared text and sound into the handles of media/media.h.
// Uses: media (the handles it fills), platform, scene, font, tween.
#pragma once

#include "media/media.h"

namespace plodix {

// Shows the loading screen, then loads everything in media/media.h.
void LoadMedia();

}  // namespace plodix
