// The font pack format, shared by the loader and by everything that writes
// packs (font/font_pack.h for the tests, the media generator): a 7-Zip
// archive whose entries come in this order, the member names of its JSON
// description and the bounds the loader keeps.
// Uses: nothing.
#pragma once

namespace plodix::fontpack {

// Entries of the archive, in order: the JSON description, then the glyph
// atlas as a PNG. The loader reads them by position, not by name.
inline constexpr int kDescriptionEntry = 0;
inline constexpr int kAtlasEntry = 1;
inline constexpr int kEntryCount = 2;

inline constexpr const char* kName = "Name";
inline constexpr const char* kSize = "Size";
inline constexpr const char* kShadow = "Shadow";
inline constexpr const char* kShadowX = "ShadowX";
inline constexpr const char* kShadowY = "ShadowY";
inline constexpr const char* kColor = "Color";
inline constexpr const char* kShadowColor = "ShadowColor";
inline constexpr const char* kBackGroundColor = "BackGroundColor";
inline constexpr const char* kFntAlpha = "FntAlpha";
inline constexpr const char* kShadowAlpha = "ShadowAlpha";
inline constexpr const char* kString = "String";
inline constexpr const char* kHeight = "Height";
inline constexpr const char* kWidth = "Width";
inline constexpr const char* kFlag = "Flag";
inline constexpr const char* kMargeUp = "MargeUp";
inline constexpr const char* kMargeDown = "MargeDown";
inline constexpr const char* kMargeLeft = "MargeLeft";
inline constexpr const char* kMargeRight = "MargeRight";
inline constexpr const char* kMaxValue = "MaxValue";
inline constexpr const char* kChardata = "Chardata";

// Members of each glyph record under Chardata.
inline constexpr const char* kCharX = "X";
inline constexpr const char* kCharY = "Y";
inline constexpr const char* kCharWidth = "Width";
inline constexpr const char* kCharHeight = "Height";

// Bounds the loader applies before allocating: the pack file, the
// description and the atlas entries (room for the largest picture the game
// accepts, 16 MiB of pixels, stored without compression), the nesting of the
// description (the real ones nest three deep: the font, Chardata, a glyph)
// and its number of values (a glyph takes five; 65,536 glyphs fit).
inline constexpr long long kMaxPackFileBytes = 32ll << 20;
inline constexpr long long kMaxDescriptionBytes = 16ll << 20;
inline constexpr long long kMaxAtlasBytes = 20ll << 20;
inline constexpr int kMaxDescriptionDepth = 8;
inline constexpr long long kMaxDescriptionValues = 1ll << 19;

}  // namespace plodix::fontpack
