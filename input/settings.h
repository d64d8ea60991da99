// The settings file (Settings.ini in the per-user settings folder) and the
// window opened from it. The file holds the display settings and both
// players' key bindings, one integer per key; it is created with defaults on
// the first run, read once at start-up and rewritten only by
// SaveDisplaySettings when the player leaves the options screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace plodix {

// Index of a key binding in KeyBindings, in the order of the file's keys.
enum KeyBindingIndex : int {
  kP1Up = 0,
  kP1Down,
  kP1Left,
  kP1Right,
  kP1RotateCW,
  kP1RotateACW,
  kP1Hold,
  kP2Up,
  kP2Down,
  kP2Left,
  kP2Right,
  kP2RotateCW,
  kP2RotateACW,
  kP2Hold,
  kKeyBindingCount
};

// One window size the options screen offers.
struct Resolution {
  int width;
  int height;
};

// The folder of Settings.ini, ending in "/": $APPDATA/Plodix/ when APPDATA is
// set, else $XDG_CONFIG_HOME/Plodix/, else ~/.config/Plodix/. Built by
// InitSettingsFolder (LoadSettingsAndOpenWindow builds it when still empty).
extern std::string SettingsFolder;
// P1Up ... P2Hold as read at start-up (DirectInput scan codes, unchecked).
extern std::array<std::int64_t, kKeyBindingCount> KeyBindings;
// Width and Height as read at start-up (also when full screen is on).
extern std::int64_t StoredWidth;
extern std::int64_t StoredHeight;
// 1 when FullScreen was non-zero at start-up.
extern int FullScreenAtStart;
// 1 once SaveDisplaySettings stored a choice that differs from the start-up
// one; never cleared during the run.
extern int RestartNeeded;
// 0 = 1280x720, 1 = 1366x768, 2 = 1680x1050, 3 = 1920x1080.
inline constexpr std::array<Resolution, 4> ResolutionTable = {
    {{1280, 720}, {1366, 768}, {1680, 1050}, {1920, 1080}}};

// The file's key names in file order and their defaults.
struct SettingsKey {
  const char* name;
  std::int64_t defaultValue;
};
inline constexpr std::array<SettingsKey, 17> kSettingsKeys = {{
    {"Width", 1280},
    {"Height", 720},
    {"FullScreen", 0},
    {"P1Up", 24},
    {"P1Down", 38},
    {"P1Left", 37},
    {"P1Right", 39},
    {"P1RotateCW", 17},
    {"P1RotateACW", 16},
    {"P1Hold", 57},
    {"P2Up", 200},
    {"P2Down", 208},
    {"P2Left", 203},
    {"P2Right", 205},
    {"P2RotateCW", 72},
    {"P2RotateACW", 71},
    {"P2Hold", 73},
}};

// Largest settings file that is parsed; a bigger one is ignored (defaults)
// and never rewritten.
inline constexpr std::int64_t kMaxSettingsFileSize = 1 << 20;

// The folder the environment asks for (see SettingsFolder).
std::string DefaultSettingsFolder();
// Sets SettingsFolder from the environment.
void InitSettingsFolder();
// SettingsFolder + "Settings.ini".
std::string SettingsFilePath();

// Creates the file when missing, reads every key into the globals above and
// opens the window: at the display size, borderless, when FullScreen is
// non-zero, else at Width x Height (1280 x 720 when the stored size cannot
// give a window). False when the window service could not make a window.
bool LoadSettingsAndOpenWindow();
// Creates the settings folder and writes a new file holding all seventeen
// keys with their defaults.
void WriteDefaultSettings();
// 1 for 1366, 2 for 1680, 3 for 1920, 0 for any other width.
int ResolutionIndexOf(std::int64_t width);
// Rewrites Width, Height (from ResolutionTable[resolutionIndex]) and
// FullScreen (1 or 0) in the file, keeping everything else; sets
// RestartNeeded when the choice differs from the one in force at start-up.
void SaveDisplaySettings(int resolutionIndex, int fullScreen);

// Start-up state of the settings globals (SettingsFolder emptied, defaults in
// memory, RestartNeeded 0).
void ResetSettings();

}  // namespace plodix
