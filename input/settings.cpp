#include "input/settings.h"

namespace plodix {

std::string SettingsFolder;
std::array<std::int64_t, kKeyBindingCount> KeyBindings{};
std::int64_t StoredWidth = 1280;
std::int64_t StoredHeight = 720;
int FullScreenAtStart = 0;
int RestartNeeded = 0;

std::string DefaultSettingsFolder() { return {}; }
void InitSettingsFolder() {}
std::string SettingsFilePath() { return SettingsFolder + "Settings.ini"; }
void LoadSettingsAndOpenWindow() {}
void WriteDefaultSettings() {}
int ResolutionIndexOf(std::int64_t) { return 0; }
void SaveDisplaySettings(int, int) {}
void ResetSettings() {}

}  // namespace plodix
