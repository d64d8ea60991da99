// The game's pictures: the cell sheet, the background, the well frame, the
// options strip and the desktop icon.
#pragma once

#include "mediagen/canvas.h"
#include "mediagen/glyphs.h"

namespace mediagen {

// Where the texts the game draws over the well frame fall, measured from the
// frame's top-left corner; the frame's panels are laid out around them.
struct HudText {
  int labelInkTop = 215, labelInkBottom = 240;  // "Line" at scale 0.33, drawn at y 0
  int valueInkTop = 10, valueInkBottom = 35;    // digits at scale 0.33, drawn at y 0
  int scoreInkTop = 20, scoreInkBottom = 75;    // score digits at scale 0.7, drawn at y 0
};

Canvas MakeSheet();
Canvas MakeBackground();
Canvas MakeFrame(const Face& label, const HudText& hud);
Canvas MakeOptions(const Face& label);
Canvas MakeIcon();

}  // namespace mediagen
