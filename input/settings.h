// The settings file (Settings.ini in the per-user settings folder) and the
// window opened from it. The file holds the display settings, both players'
// key and pad-button bindings and the player settings, one integer per key;
// it is created with defaults on the first run, read once at start-up and
// rewritten only by SaveDisplaySettings when the player leaves the options
// screen and by SaveGameSettings when the player leaves the game-settings
// page.
// Uses: input/ini_text (the file's text rules), platform/files (the bounded
// read and the crash-safe replacement) and the platform's window.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "input/ini_text.h"  // the text rules of the file
#include "platform/key_codes.h"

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
// set, else $XDG_CONFIG_HOME/Plodix/, else ~/.config/Plodix/ (a relative
// APPDATA or XDG_CONFIG_HOME counts as unset). Built by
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
    {"P1Up", kKeyO},
    {"P1Down", kKeyL},
    {"P1Left", kKeyK},
    {"P1Right", kKeySemicolon},
    {"P1RotateCW", kKeyW},
    {"P1RotateACW", kKeyQ},
    {"P1Hold", kKeySpace},
    {"P2Up", kKeyUp},
    {"P2Down", kKeyDown},
    {"P2Left", kKeyLeft},
    {"P2Right", kKeyRight},
    {"P2RotateCW", kKeyNumpad8},
    {"P2RotateACW", kKeyNumpad7},
    {"P2Hold", kKeyNumpad9},
}};

// Player settings beyond the display and the keys. None of them is in the
// first-run file: each key is written only once a player changes it from its
// default, and a value set by hand is read at start-up, clamped to its range.
struct GameSettings {
  int musicVolume = 100;     // MusicVolume, 0-100 % of the music's own volume
  int effectsVolume = 100;   // EffectsVolume, 0-100 % of each effect's own volume
  int repeatDelay = 300;     // RepeatDelay, ms from a sideways press to the first repeat
  int repeatInterval = 100;  // RepeatInterval, ms between later repeats
  int handling = 0;          // Handling: 0 as designed, 1 modern
};
extern GameSettings Prefs;

// The name a player sees for a Handling value: "Designed" for 0, "Modern"
// for 1, the number itself for anything else.
std::string HandlingName(int handling);

// The file's key of each player setting, its default and its range.
struct OptionalSettingsKey {
  const char* name;
  int GameSettings::*field;
  int defaultValue;
  int minValue;
  int maxValue;
};
inline constexpr std::array<OptionalSettingsKey, 5> kOptionalSettingsKeys = {{
    {"MusicVolume", &GameSettings::musicVolume, 100, 0, 100},
    {"EffectsVolume", &GameSettings::effectsVolume, 100, 0, 100},
    {"RepeatDelay", &GameSettings::repeatDelay, 300, 0, 1000},
    {"RepeatInterval", &GameSettings::repeatInterval, 100, 0, 500},
    {"Handling", &GameSettings::handling, 0, 0, 1},
}};

// How much of the settings file is read. Of a bigger file only the lines
// within this bound are read, and the file is never rewritten.
inline constexpr std::int64_t kMaxSettingsFileSize = 1 << 20;

// The largest window opened when no display size is known.
inline constexpr Resolution kLargestWindowWithoutDisplay = {7680, 4320};

// The pad buttons each player may bind to a turn or the hold, and each
// player's buttons (PadBindings, read at start-up). Player 1's pad is slot 0,
// player 2's slot 1. The d-pad and the left stick always move and drop;
// Start and Back are kept for menus and for cancelling a rebinding.
enum PadBindingIndex : int {
  kP1PadRotateCW = 0,
  kP1PadRotateACW,
  kP1PadHold,
  kP2PadRotateCW,
  kP2PadRotateACW,
  kP2PadHold,
  kPadBindingCount
};
inline constexpr int kPadActionsPerPlayer = 3;
// The file's keys of the pad bindings and their defaults (A turns clockwise,
// X anticlockwise, Y holds). A value is a button's bit as the scripts name it
// (4096 A, 8192 B, 16384 X, 32768 Y, 256 LB, 512 RB, 64 left stick press,
// 128 right stick press); any other value reads as the default. Like the
// player settings, a key is written only once a player changes it.
inline constexpr std::array<SettingsKey, kPadBindingCount> kPadSettingsKeys = {{
    {"P1PadRotateCW", 0x1000},   // A
    {"P1PadRotateACW", 0x4000},  // X
    {"P1PadHold", 0x8000},       // Y
    {"P2PadRotateCW", 0x1000},
    {"P2PadRotateACW", 0x4000},
    {"P2PadHold", 0x8000},
}};
// A, B, X, Y, LB, RB, left and right stick press (the PadButton bits of
// platform/platform.h, which this header leaves out so that it can be
// included beside the X11 headers).
inline constexpr std::array<std::int32_t, 8> kBindablePadButtons = {
    0x1000, 0x2000, 0x4000, 0x8000, 0x0100, 0x0200, 0x0040, 0x0080};
extern std::array<std::int32_t, kPadBindingCount> PadBindings;
// Whether a value is one of kBindablePadButtons.
bool IsBindablePadButton(std::int64_t button);
// The pad bindings read from the file's lines (a value that is not a
// bindable button takes its default).
std::array<std::int32_t, kPadBindingCount> ReadPadBindings(const std::vector<SettingsLine>& lines);

// What a rebinding did.
enum class BindResult {
  kBound,      // the action now has the new key or button
  kSwapped,    // the player's other action that had it took the old one
  kUnchanged,  // the action had it already
  kRefused,    // not bindable (Escape, a code outside 1..255, a button kept for menus)
};
// Binds one of a player's seven actions (player 0 or 1, action 0..6 in
// KeyBindingIndex order) to a DirectInput scan code. Escape is refused: it
// always opens the pause menu and cancels a rebinding. Return and Q may be
// bound and keep confirming in menus as well.
BindResult BindKey(int player, int action, std::int64_t code);
// Binds one of a player's three pad actions (player 0 or 1, action 0..2 in
// PadBindingIndex order) to a pad button of kBindablePadButtons.
BindResult BindPadButton(int player, int action, std::int64_t button);

// The file with Width, Height and FullScreen set to the values given (see
// SetIniIntegers: every other line, the mark and the encoding stay byte for
// byte).
std::string RewriteDisplayKeys(std::string_view bytes, std::int64_t width, std::int64_t height,
                               int fullScreen);
// The size of a window opened from a stored size: the stored one, or
// 1280 x 720 when a side is below 1 or larger than the largest display
// (largestDisplay; a side of 0 means unknown, and kLargestWindowWithoutDisplay
// bounds the size then).
Resolution WindowedSize(std::int64_t width, std::int64_t height, Resolution largestDisplay);

// The folder the environment asks for (see SettingsFolder).
std::string DefaultSettingsFolder();
// Sets SettingsFolder from the environment.
void InitSettingsFolder();
// SettingsFolder + "Settings.ini".
std::string SettingsFilePath();
// Removes the temporary files that a game killed while saving the settings
// left in the settings folder (Settings.ini.tmp-XXXXXX, or the Windows
// form), those last written before `before` (the start of this process), so
// a save running in another game at this moment is left alone. The number
// removed.
int RemoveStaleSettingsTemporaries(std::filesystem::file_time_type before);

// Creates the file when missing, reads every key into the globals above and
// opens the window: at the display size, borderless, when FullScreen is
// non-zero, else at WindowedSize of Width x Height. False when the window
// service could not make a window.
bool LoadSettingsAndOpenWindow();
// Creates the settings folder and writes a new file holding all seventeen
// keys with their defaults.
void WriteDefaultSettings();
// 1 for 1366, 2 for 1680, 3 for 1920, 0 for any other width.
int ResolutionIndexOf(std::int64_t width);
// Rewrites Width, Height (from ResolutionTable[resolutionIndex]) and
// FullScreen (1 or 0) in the file, keeping everything else (see
// RewriteDisplayKeys); sets RestartNeeded when the choice differs from the
// one in force at start-up. Returns false, after saying why on stderr, when
// nothing was saved: the file is over kMaxSettingsFileSize, cannot be read,
// is read-only, is a link to a file that is not settings text, or could not
// be written. RestartNeeded is then left as it was.
[[nodiscard]] bool SaveDisplaySettings(int resolutionIndex, int fullScreen);

// Writes what the game-settings page changes: the key bindings, the pad
// bindings and the player settings (Prefs). A key whose value equals what the
// file holds is left alone, and a key missing from the file is added only
// when its value differs from its default, so a file nobody changed stays
// byte for byte (and is not even rewritten). Refuses, says why on stderr and
// returns false, exactly as SaveDisplaySettings does.
[[nodiscard]] bool SaveGameSettings();

// The player settings read from the file's lines: each key found is clamped
// to its range, each missing one takes its default.
GameSettings ReadGameSettings(const std::vector<SettingsLine>& lines);

// Start-up state of the settings globals (SettingsFolder emptied, defaults in
// memory, Prefs and pad bindings at their defaults, RestartNeeded 0).
void ResetSettings();

}  // namespace plodix
