// The game's sounds, synthesised: 44.1 kHz, 16-bit, mono WAV files.
#pragma once

#include <string>
#include <vector>

namespace mediagen {

constexpr int kRate = 44100;

bool WriteWav(const std::string& path, const std::vector<float>& samples);
// Reads a 16-bit PCM WAV (mono or stereo, any rate) as mono samples at
// kRate; empty when the file is missing or not such a WAV.
std::vector<float> ReadWav(const std::string& path);

std::vector<float> MakeMove();
std::vector<float> MakeStick();
std::vector<float> MakeBreak();
std::vector<float> MakeDamage();
std::vector<float> MakeDmg(int variant);  // 1 or 2
std::vector<float> MakeFall();
std::vector<float> MakeAttack(int variant);  // 1 or 2
std::vector<float> MakeDeath();
// "Ready": the spoken word when voice is not empty, else a rising chime.
std::vector<float> MakeReady(const std::vector<float>& voice);
// The game music: a seamless loop of 32 bars.
std::vector<float> MakeMusic();

}  // namespace mediagen
