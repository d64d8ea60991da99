// Media generator: writes the game's pictures, font packs and sounds.
//
//   plodix_mediagen --media DIR --icon FILE --sans TTF --display FONT
//                   [--display-fallback TTF] [--label TTF] [--voice WAV]
//   plodix_mediagen --pack OUT.afg --description JSON --atlas PNG
//
// Every file is made from code and from the fonts given; the output is the
// same byte for byte on every run. The second form packs a description and
// an atlas given as files (deflated), to try the game on packs made by hand.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "mediagen/font_pack.h"
#include "mediagen/glyphs.h"
#include "mediagen/pictures.h"
#include "mediagen/sounds.h"

namespace fs = std::filesystem;
using namespace mediagen;

namespace {

// The pixel size whose text widths come closest to the targets.
int FitSize(Face& face, const PackStyle& style,
            const std::vector<std::pair<std::u32string, int>>& targets, int lo, int hi) {
  // Widths grow almost linearly with the size: estimate from size 100, then
  // search a few sizes around the estimate.
  face.SetPixelSize(100);
  double have = 0, want = 0;
  for (const auto& [text, width] : targets) {
    have += PackTextWidth(face, style, text);
    want += width;
  }
  int guess = have > 0 ? static_cast<int>(std::lround(100 * want / have)) : lo;
  lo = std::max(lo, guess - 4);
  hi = std::min(hi, guess + 4);
  int best = lo;
  double bestErr = 1e30;
  for (int px = lo; px <= hi; ++px) {
    face.SetPixelSize(px);
    double err = 0;
    for (const auto& [text, width] : targets) {
      double d = PackTextWidth(face, style, text) - width;
      err += d * d;
    }
    if (err < bestErr) {
      bestErr = err;
      best = px;
    }
  }
  face.SetPixelSize(best);
  return best;
}

// Ink band (top, bottom) of text drawn at y 0 with the given scale, measured
// from the face's metrics as the pack lays glyphs out.
std::pair<int, int> InkBand(const Face& face, const PackStyle& style, const std::u32string& text,
                            float scale) {
  int pad = static_cast<int>(std::ceil(style.border));
  int baseline = pad + face.Ascender();
  int top = 1 << 20, bottom = -(1 << 20);
  for (char32_t c : text) {
    GlyphMap g = face.Render(c, style.border);
    if (!g.h) continue;
    top = std::min(top, baseline - g.top);
    bottom = std::max(bottom, baseline - g.top + g.h + style.shadowY);
  }
  return {static_cast<int>(std::lround(top * scale)),
          static_cast<int>(std::lround(bottom * scale))};
}

bool Report(bool ok, const fs::path& file) {
  if (!ok) std::fprintf(stderr, "mediagen: could not write %s\n", file.string().c_str());
  return ok;
}

bool ReadFile(const fs::path& path, std::vector<unsigned char>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int RepackFiles(const fs::path& out, const fs::path& description, const fs::path& atlas) {
  std::vector<ArchiveEntry> entries{{"Font.json", {}}, {"Font.png", {}}};
  if (!ReadFile(description, &entries[0].data) || !ReadFile(atlas, &entries[1].data)) {
    std::fprintf(stderr, "mediagen: cannot read %s or %s\n", description.string().c_str(),
                 atlas.string().c_str());
    return 1;
  }
  return Report(Write7z(out.string(), entries, "deflate"), out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
  if (args.count("--pack")) {
    return RepackFiles(args["--pack"], args["--description"], args["--atlas"]);
  }
  if (!args.count("--media") || !args.count("--sans")) {
    std::fprintf(stderr,
                 "usage: %s --media DIR --icon FILE --sans TTF --display FONT "
                 "[--display-fallback TTF] [--label TTF] [--voice WAV]\n",
                 argv[0]);
    return 2;
  }
  auto started = std::chrono::steady_clock::now();
  const fs::path media = args["--media"];
  std::error_code ec;
  fs::create_directories(media / "Snd", ec);

  Face sans;
  if (!sans.Open(args["--sans"])) {
    std::fprintf(stderr, "mediagen: cannot open font %s\n", args["--sans"].c_str());
    return 1;
  }
  Face display;
  std::string displayFile = args["--display"];
  if (displayFile.empty() || !display.Open(displayFile)) {
    displayFile = args["--display-fallback"];
    if (displayFile.empty() || !display.Open(displayFile)) {
      std::fprintf(stderr, "mediagen: no display font\n");
      return 1;
    }
    std::fprintf(stderr, "mediagen: using fallback display font %s\n", displayFile.c_str());
  }
  Face label;
  if (!label.Open(args.count("--label") ? args["--label"] : args["--sans"]))
    label.Open(args["--sans"]);

  bool ok = true;

  // Fonts. The plain font is sized so "Loading..." drawn at x 430 and
  // "PLODIX 2" drawn at x 429 are both centred on x 640; the display font so
  // "OPTIONS" at x 422 and "Game pause" at x 381 are.
  PackStyle plain;
  int plainSize = FitSize(sans, plain, {{U"Loading...", 420}, {U"PLODIX 2", 422}}, 40, 160);
  PackStyle main;
  main.fillTop = Hex(0xFFFFFF);
  main.fillBottom = Hex(0xD8DEFF);
  main.border = 0;
  PackStyle bordered = main;
  int mainSize = FitSize(display, main, {{U"OPTIONS", 436}, {U"Game pause", 518}}, 40, 200);
  bordered.border = std::max(2.0f, mainSize * 0.035f);
  mainSize = FitSize(display, bordered, {{U"OPTIONS", 436}, {U"Game pause", 518}}, 40, 200);
  PackStyle shadow = bordered;
  shadow.shadowX = shadow.shadowY = std::max(2, static_cast<int>(std::lround(mainSize * 0.06)));
  shadow.shadowColor = Hex(0x000000, 0.65f);
  // Pictures. The frame's panels are placed around the texts drawn on it.
  HudText hud;
  auto labelBand = InkBand(display, bordered, U"LineLevel", 0.33f);
  auto digitBand = InkBand(display, bordered, U"0123456789", 0.33f);
  auto scoreBand = InkBand(display, shadow, U"0123456789", 0.7f);
  hud.labelInkTop = labelBand.first;
  hud.labelInkBottom = labelBand.second;
  hud.valueInkTop = digitBand.first;
  hud.valueInkBottom = digitBand.second;
  hud.scoreInkTop = scoreBand.first;
  hud.scoreInkBottom = scoreBand.second;
  label.SetPixelSize(20);
  Face optionText;
  optionText.Open(args.count("--label") ? args["--label"] : args["--sans"]);
  optionText.SetPixelSize(34);

  // The packs are written on a second thread while the pictures and sounds
  // are made here; nothing is shared but the read-only faces and styles.
  bool packsOk = true;
  std::thread packs([&] {
    sans.SetPixelSize(plainSize);
    packsOk &=
        Report(WriteFontPack((media / "Arial.afg").string(), sans, plainSize, "Arial", plain),
               media / "Arial.afg");
    display.SetPixelSize(mainSize);
    packsOk &= Report(WriteFontPack((media / "Henny Penny.afg").string(), display, mainSize,
                                    "Henny Penny", bordered),
                      media / "Henny Penny.afg");
    packsOk &= Report(WriteFontPack((media / "Henny Penny Shadow.afg").string(), display, mainSize,
                                    "Henny Penny Shadow", shadow),
                      media / "Henny Penny Shadow.afg");
  });

  ok &= Report(MakeSheet().WritePng((media / "Sheet.png").string()), media / "Sheet.png");
  ok &= Report(MakeBackground().WritePng((media / "Background.png").string()),
               media / "Background.png");
  ok &= Report(MakeFrame(label, hud).WritePng((media / "Gride.png").string()), media / "Gride.png");
  ok &= Report(MakeOptions(optionText).WritePng((media / "Options.png").string()),
               media / "Options.png");
  if (args.count("--icon")) ok &= Report(MakeIcon().WritePng(args["--icon"]), args["--icon"]);

  // Sounds.
  std::vector<float> voice;
  if (args.count("--voice")) voice = ReadWav(args["--voice"]);
  const fs::path snd = media / "Snd";
  const std::pair<const char*, std::vector<float>> sounds[] = {
      {"Atk1.wav", MakeAttack(1)},     {"Atk2.wav", MakeAttack(2)}, {"Break.wav", MakeBreak()},
      {"Damage.wav", MakeDamage()},    {"Death.wav", MakeDeath()},  {"Dmg1.wav", MakeDmg(1)},
      {"Dmg2.wav", MakeDmg(2)},        {"Fall.wav", MakeFall()},    {"Move.wav", MakeMove()},
      {"Ready.wav", MakeReady(voice)}, {"Stick.wav", MakeStick()},  {"Kvadex.wav", MakeMusic()}};
  for (const auto& [name, samples] : sounds)
    ok &= Report(WriteWav((snd / name).string(), samples), snd / name);

  packs.join();
  ok &= packsOk;
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  std::printf("mediagen: fonts %d px (plain) and %d px (display), %s, %.0f ms\n", plainSize,
              mainSize, voice.empty() ? "synthesised Ready" : "spoken Ready", ms);
  return ok ? 0 : 1;
}
