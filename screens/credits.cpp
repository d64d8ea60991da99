// The credits: one prepared markup text naming who made the font, the sounds,
// the voice, the music and the program, shown until a key is pressed.
#include "screens/credits.h"

#include "font/text_object.h"
#include "input/actions.h"
#include "media/media.h"
#include "platform/platform.h"
#include "scene/scene.h"

namespace plodix {

namespace {

// Highest scan code that counts as a key press here.
constexpr int kLastCreditsKey = 254;

bool AnyCreditsKeyDown(const Keyboard& keyboard) {
  for (int code = 0; code <= kLastCreditsKey; ++code) {
    if (keyboard.KeyDown(code)) return true;
  }
  return false;
}

}  // namespace

void BuildCreditsText() {
  FreeTextObject(CreditsText);
  CreditsText = CreateTextObject(0, 0, 1280, 720, 1);
  AddTextObjectLine(CreditsText, MainFont, "Credit", 1.0f, 255, -1);
  AddTextObjectLine(CreditsText, MainFont, "${wave} Font Henny Penny {\\} by Tosvel", 0.5f, 255,
                    -1);
  AddTextObjectLine(CreditsText, MainFont, "${wave} Sound effect {\\} by Grelvin", 0.5f, 255, -1);
  // The "Ready" voice is synthesised with espeak-ng.
  AddTextObjectLine(CreditsText, MainFont,
                    "${wave} Voice {\\} by Jurn from https://github.com/espeak-ng/espeak-ng", 0.5f,
                    255, -1);
  AddTextObjectLine(CreditsText, MainFont,
                    "${wave} Music {\\} Kvadex | Kvadex by Vaskel from Morvana", 0.5f, 255, -1);
  AddTextObjectLine(CreditsText, MainFont,
                    "${wave] Programmed by Nemoro {\\} Powered with ${rainbow} "
                    "https://www.libsdl.org",
                    0.4f, 255, -1);
}

int CreditsScreen() {
  DrawTextObject(CreditsText);
  RenderScene();
  Keyboard& keyboard = *Plat().keyboard;
  keyboard.Snapshot();
  if (AnyCreditsKeyDown(keyboard)) {
    if (!ConfirmLatch) {
      ConfirmLatch = 1;
      return 1;
    }
    return 0;
  }
  ConfirmLatch = 0;
  return 0;
}

void ResetCreditsScreen() { CreditsText = nullptr; }

}  // namespace plodix
