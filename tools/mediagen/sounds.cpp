/*
 * Synthesises the game's sound effects and looping music as mono float samples at kRate, and reads
 * and writes 16-bit PCM WAV files. Each effect builder allocates a fixed-length buffer, layers
 * decaying tones from AddTone with noise from a seeded Noise passed through LowPass or BandPass,
 * then calls Normalise and after it Edges, so the peak level is set before the end fades are
 * applied. ReadWav turns a file into mono samples at kRate, which MakeReady can take as a spoken
 * word. MakeMusic writes every voice into one circular buffer indexed modulo its length, so notes
 * that run past the end land at the start and the track loops without a seam.
 */
#include "mediagen/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "mediagen/canvas.h"

namespace mediagen {

namespace {

// Full turn in radians; dividing kTau * hz by kRate gives the per-sample phase step.
constexpr double kTau = 6.283185307179586;

// The cast truncates, so a duration that is not a whole number of samples rounds down.
int Samples(double seconds) { return static_cast<int>(seconds * kRate); }

// Equal temperament with note 69 at 440 Hz: each semitone multiplies by 2^(1/12), so note 81 gives
// 880 Hz and note 57 gives 220 Hz.
double MidiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Scales the sound so its loudest sample is at peak.
void Normalise(std::vector<float>& s, float peak) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  // An empty or all-zero buffer is left as it is, which also avoids dividing by zero.
  if (m > 0)
    for (float& v : s) v *= peak / m;
}

// Short fade at both ends so a sound never starts or stops with a click.
void Edges(std::vector<float>& s, double inMs = 1.0, double outMs = 8.0) {
  // Both fade lengths are clamped to the buffer size, so a buffer shorter than the fade is faded
  // over its whole length without indexing out of range.
  int in = std::min<int>(Samples(inMs / 1000), static_cast<int>(s.size()));
  int out = std::min<int>(Samples(outMs / 1000), static_cast<int>(s.size()));
  // Linear ramp in: the first sample is multiplied by 0.
  for (int i = 0; i < in; ++i) s[i] *= static_cast<float>(i) / in;
  // Counts back from the end, so the last sample is multiplied by 0 and the sound ends on silence.
  for (int i = 0; i < out; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / out;
}

// One-pole low-pass with a cutoff that may change per sample.
struct LowPass {
  // The previous output, carried between calls; a new filter starts from 0.
  double y = 0;
  double Step(double x, double cutoffHz) {
    // Coefficient from the cutoff: at 0 Hz a is 0 and the output never moves, and as the cutoff
    // rises a approaches 1 and the input passes almost unchanged.
    double a = 1.0 - std::exp(-kTau * cutoffHz / kRate);
    y += a * (x - y);
    return y;
  }
};

// State-variable band-pass.
struct BandPass {
  // Integrator states carried from one sample to the next.
  double low = 0, band = 0;
  double Step(double x, double hz, double q) {
    // Clamping hz to kRate / 6 caps f at 2 * sin(pi / 6) = 1, which keeps this filter from running
    // away at high centre frequencies.
    double f = 2.0 * std::sin(std::min(hz, kRate / 6.0) * kTau / 2.0 / kRate);
    low += f * band;
    // q divides the band feedback, so a larger q damps less and gives a narrower, more ringing
    // peak.
    double high = x - low - band / q;
    band += f * high;
    return band;
  }
};

// Each sound builds its own Noise with its own fixed seed.
struct Noise {
  Lcg rng;
  explicit Noise(std::uint64_t seed) : rng(seed) {}
  double Next() { return rng.Signed(); }
};

// A decaying tone whose pitch glides from f0 towards f1.
void AddTone(std::vector<float>& s, int start, double seconds, double f0, double f1, double decay,
             double gain, double attackMs = 2.0) {
  // AddTone adds into the buffer rather than overwriting, so several calls layer; samples that
  // would fall past the end are dropped.
  int n = Samples(seconds);
  double phase = 0;
  // At least one sample, so the attack ramp below never divides by zero.
  int attack = std::max(1, Samples(attackMs / 1000));
  for (int i = 0; i < n && start + i < static_cast<int>(s.size()); ++i) {
    double t = static_cast<double>(i) / kRate;
    // Exponential glide: f equals f0 at t = 0, and after about 0.128 s only a tenth of the gap to
    // f1 remains, since exp(-18 * 0.128) is about 0.1.
    double f = f1 + (f0 - f1) * std::exp(-t * 18.0);
    // Phase is accumulated step by step rather than computed as f * t, so the gliding pitch has no
    // jumps in phase.
    phase += kTau * f / kRate;
    double env = std::exp(-t * decay) * std::min(1.0, static_cast<double>(i) / attack);
    s[start + i] += static_cast<float>(std::sin(phase) * env * gain);
  }
}

}  // namespace

// Writes a 44-byte RIFF header and then the samples as 16-bit little-endian mono PCM; returns
// false if the file cannot be opened or any write fails.
bool WriteWav(const std::string& path, const std::vector<float>& samples) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  auto u32 = [&](std::uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    out.write(reinterpret_cast<char*>(b), 4);
  };
  auto u16 = [&](std::uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    out.write(reinterpret_cast<char*>(b), 2);
  };
  // Two bytes per sample; the RIFF size counts the 36 header bytes after the size field plus the
  // data.
  std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  // Byte rate is kRate times 2 bytes per frame, followed by a block align of 2 and 16 bits per
  // sample.
  u32(kRate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  std::vector<unsigned char> pcm(bytes);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Clamping before scaling makes out-of-range samples saturate at full scale instead of
    // wrapping.
    double v = std::clamp(static_cast<double>(samples[i]), -1.0, 1.0);
    auto q = static_cast<std::int16_t>(std::lround(v * 32767.0));
    pcm[i * 2] = static_cast<unsigned char>(q & 0xFF);
    // The value goes through uint16_t before the shift, so a negative sample yields its
    // two's-complement high byte.
    pcm[i * 2 + 1] = static_cast<unsigned char>((static_cast<std::uint16_t>(q) >> 8) & 0xFF);
  }
  out.write(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(pcm.size()));
  return static_cast<bool>(out);
}

// Returns an empty vector on any failure; only 16-bit PCM in one or two channels at 8000 to 192000
// Hz is accepted, from files of at most 64 MiB.
std::vector<float> ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  if (d.size() < 12 || d.size() > (64u << 20) || std::memcmp(d.data(), "RIFF", 4) != 0 ||
      std::memcmp(d.data() + 8, "WAVE", 4) != 0)
    return {};
  auto rd16 = [&](std::size_t p) { return static_cast<unsigned>(d[p] | (d[p + 1] << 8)); };
  auto rd32 = [&](std::size_t p) {
    return static_cast<std::uint32_t>(d[p] | (d[p + 1] << 8) | (d[p + 2] << 16)) |
           (static_cast<std::uint32_t>(d[p + 3]) << 24);
  };
  unsigned channels = 0, rate = 0, bits = 0, format = 0;
  std::size_t pos = 12;
  // Walks the chunks after the 12-byte RIFF/WAVE header; fmt must come before data, or format is
  // still 0 and data is rejected.
  while (pos + 8 <= d.size()) {
    std::uint32_t size = rd32(pos + 4);
    std::size_t body = pos + 8;
    // espeak-ng writes its data chunk size as "unknown" when writing to a
    // stream; take whatever is there.
    std::size_t avail = std::min<std::size_t>(size, d.size() - body);
    // Reads the format tag, channel count, sample rate and bits per sample from their offsets in
    // the fmt body.
    if (std::memcmp(d.data() + pos, "fmt ", 4) == 0 && avail >= 16) {
      format = rd16(body);
      channels = rd16(body + 2);
      rate = rd32(body + 4);
      bits = rd16(body + 14);
    } else if (std::memcmp(d.data() + pos, "data", 4) == 0) {
      if (format != 1 || bits != 16 || channels < 1 || channels > 2 || rate < 8000 || rate > 192000)
        return {};
      // A trailing partial frame is dropped by the integer division.
      std::size_t frames = avail / (2 * channels);
      std::vector<float> src(frames);
      for (std::size_t i = 0; i < frames; ++i) {
        double sum = 0;
        for (unsigned c = 0; c < channels; ++c)
          sum += static_cast<std::int16_t>(rd16(body + (i * channels + c) * 2)) / 32768.0;
        src[i] = static_cast<float>(sum / channels);
      }
      // Linear resampling to the output rate.
      std::size_t outN = frames * kRate / rate;
      std::vector<float> out(outN);
      for (std::size_t i = 0; i < outN; ++i) {
        // Source position for output sample i; with a source at half of kRate, each source frame
        // spans two outputs, so the output is about twice as long.
        double x = static_cast<double>(i) * rate / kRate;
        std::size_t j = static_cast<std::size_t>(x);
        double f = x - j;
        // Indices are clamped to the last frame, so the final output repeats it; when frames is 0,
        // outN is 0 and this loop never reads src.
        float a = src[std::min(j, frames - 1)], b = src[std::min(j + 1, frames - 1)];
        out[i] = static_cast<float>(a + (b - a) * f);
      }
      return out;
    }
    // Chunk bodies are padded to an even length, so an odd size skips one more byte.
    pos = body + size + (size & 1);
    // A chunk claiming more bytes than the whole file ends the walk.
    if (size > d.size()) break;
  }
  return {};
}

// A 45 ms tick: two tones an octave apart gliding down, plus a noise burst over the first 4 ms.
std::vector<float> MakeMove() {
  std::vector<float> s(Samples(0.045));
  AddTone(s, 0, 0.045, 2100, 1700, 110, 0.6, 0.3);
  AddTone(s, 0, 0.045, 4200, 3400, 160, 0.15, 0.3);
  Noise n(1);
  // The noise fades linearly from 0.3 to 0 across those 4 ms.
  for (int i = 0; i < Samples(0.004); ++i)
    s[i] += static_cast<float>(n.Next() * 0.3 * (1 - i / (0.004 * kRate)));
  Normalise(s, 0.7f);
  Edges(s, 0.3, 6);
  return s;
}

// A short thud gliding from 320 to 120 Hz with a quickly decaying burst of noise low-passed at 3
// kHz.
std::vector<float> MakeStick() {
  std::vector<float> s(Samples(0.12));
  AddTone(s, 0, 0.12, 320, 120, 40, 0.9, 0.5);
  Noise n(2);
  LowPass lp;
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    double t = static_cast<double>(i) / kRate;
    s[i] += static_cast<float>(lp.Step(n.Next(), 3000) * std::exp(-t * 90) * 0.9);
  }
  Normalise(s, 0.85f);
  Edges(s, 0.3, 10);
  return s;
}

// The single LowPass is shared by all bursts, so its state carries from one burst into the next.
std::vector<float> MakeBreak() {
  std::vector<float> s(Samples(0.55));
  Noise n(3);
  LowPass lp;
  // A crunch: bursts of noise, each a little darker than the one before.
  for (int burst = 0; burst < 6; ++burst) {
    // Bursts start 28 ms apart and the odd ones 6 ms later: burst 1 at 34 ms, burst 2 at 56 ms,
    // burst 5 at 146 ms.
    int start = Samples(0.028 * burst + (burst % 2) * 0.006);
    // Cutoffs run 5200, 4500 down to 1700 Hz, while the gain falls by 0.1 per burst.
    double cutoff = 5200.0 - burst * 700.0;
    for (int i = 0; i < Samples(0.09) && start + i < static_cast<int>(s.size()); ++i) {
      double t = static_cast<double>(i) / kRate;
      s[start + i] +=
          static_cast<float>(lp.Step(n.Next(), cutoff) * std::exp(-t * 45) * (1.0 - burst * 0.1));
    }
  }
  // A low body under the crunch, gliding from 160 to 60 Hz over half a second.
  AddTone(s, 0, 0.5, 160, 60, 9, 0.6, 1);
  // Sparkle over it: a falling arpeggio of glassy tones.
  const int notes[4] = {96, 91, 88, 84};
  // Four steady tones (f0 equals f1) starting at 50 ms and then every 60 ms.
  for (int k = 0; k < 4; ++k)
    AddTone(s, Samples(0.05 + 0.06 * k), 0.3, MidiHz(notes[k]), MidiHz(notes[k]), 14, 0.12, 1);
  Normalise(s, 0.85f);
  Edges(s, 0.5, 30);
  return s;
}

// The noise cutoff starts at 3400 Hz and sinks towards 900 Hz as the exponential term dies away.
std::vector<float> MakeDamage() {
  std::vector<float> s(Samples(0.45));
  AddTone(s, 0, 0.45, 180, 45, 8, 1.0, 1);
  Noise n(4);
  LowPass lp;
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    double t = static_cast<double>(i) / kRate;
    s[i] += static_cast<float>(lp.Step(n.Next(), 900 + 2500 * std::exp(-t * 30)) *
                               std::exp(-t * 14) * 0.8);
  }
  Normalise(s, 0.9f);
  Edges(s, 0.5, 40);
  return s;
}

// Variant 1 gives the clank; any other value gives the thud and crack.
std::vector<float> MakeDmg(int variant) {
  std::vector<float> s(Samples(0.3));
  if (variant == 1) {
    // Metallic clank: inharmonic partials.
    const double partials[5] = {420, 1140, 1730, 2590, 3310};
    // Each partial starts 4% sharp and settles; higher partials decay faster (16, 22 up to 40) and
    // are quieter (0.5, 0.25, 0.167 and so on).
    for (int k = 0; k < 5; ++k)
      AddTone(s, 0, 0.3, partials[k] * 1.04, partials[k], 16 + k * 6, 0.5 / (k + 1), 0.5);
  } else {
    // Thud and crack.
    AddTone(s, 0, 0.3, 260, 70, 16, 0.9, 0.5);
    Noise n(5);
    BandPass bp;
    // The cracking noise covers only the first 0.12 s of the 0.3 s buffer.
    for (int i = 0; i < Samples(0.12); ++i) {
      double t = static_cast<double>(i) / kRate;
      s[i] += static_cast<float>(bp.Step(n.Next(), 1800, 2.0) * std::exp(-t * 40) * 1.4);
    }
  }
  Normalise(s, 0.85f);
  Edges(s, 0.5, 25);
  return s;
}

std::vector<float> MakeFall() {
  std::vector<float> s(Samples(0.32));
  Noise n(6);
  BandPass bp;
  // A short downward whoosh, then the landing thump.
  int whoosh = Samples(0.11);
  // A band-passed noise sweep from 3500 Hz down to 800 Hz under a half-sine arch, so it rises and
  // falls without a click.
  for (int i = 0; i < whoosh; ++i) {
    double u = static_cast<double>(i) / whoosh;
    s[i] +=
        static_cast<float>(bp.Step(n.Next(), 3500 - 2700 * u, 3.0) * std::sin(u * 3.14159) * 0.8);
  }
  // The thump starts where the whoosh ends.
  AddTone(s, whoosh, 0.2, 220, 55, 18, 1.0, 0.5);
  LowPass lp;
  // The same Noise continues after the whoosh, now low-passed and decaying from the landing point.
  for (int i = whoosh; i < static_cast<int>(s.size()); ++i) {
    double t = static_cast<double>(i - whoosh) / kRate;
    s[i] += static_cast<float>(lp.Step(n.Next(), 1500) * std::exp(-t * 50) * 0.7);
  }
  Normalise(s, 0.85f);
  Edges(s, 1, 20);
  return s;
}

// Variant 1 sweeps up and is 0.55 s long; any other value sweeps down over 0.5 s.
std::vector<float> MakeAttack(int variant) {
  double len = variant == 1 ? 0.55 : 0.5;
  std::vector<float> s(Samples(len));
  Noise n(10 + variant);
  BandPass bp;
  int total = static_cast<int>(s.size());
  double phase = 0;
  for (int i = 0; i < total; ++i) {
    double u = static_cast<double>(i) / total;
    // Raising u to 0.6 moves the envelope peak early: sin reaches 1 at u = 0.5^(1/0.6), about
    // 0.32.
    double env = std::sin(std::pow(u, 0.6) * 3.14159);
    double centre = variant == 1 ? 400 + 4200 * u * u : 5000 - 3600 * u;
    double swoosh = bp.Step(n.Next(), centre, 4.0) * env;
    double f = variant == 1 ? 300 + 900 * u : 1100 - 500 * u;
    phase += kTau * f / kRate;
    // The phase is bent by a sine at half its own rate, which adds sidebands for a buzzy zap.
    double zap = std::sin(phase + 2.5 * std::sin(phase * 0.5)) * env * 0.25;
    s[i] = static_cast<float>(swoosh + zap);
  }
  Normalise(s, 0.8f);
  Edges(s, 2, 30);
  return s;
}

std::vector<float> MakeDeath() {
  std::vector<float> s(Samples(1.6));
  double phase = 0;
  Noise n(20);
  LowPass lp;
  int total = static_cast<int>(s.size());
  for (int i = 0; i < total; ++i) {
    double t = static_cast<double>(i) / kRate, u = static_cast<double>(i) / total;
    // Pitch falls from 700 Hz to 700 * 0.08 = 56 Hz by the end, with a 3% wobble at 7 Hz.
    double f = 700 * std::pow(0.08, u) * (1 + 0.03 * std::sin(t * kTau * 7));
    phase += kTau * f / kRate;
    double tone =
        (std::sin(phase) + 0.4 * std::sin(2 * phase) + 0.2 * std::sin(3 * phase)) * (1 - u) * 0.6;
    // The rumble fades in over the first third (min(1, 3u)) and, like the tone, fades out linearly
    // with 1 - u.
    double rumble = lp.Step(n.Next(), 300) * std::min(1.0, u * 3) * (1 - u) * 1.6;
    s[i] = static_cast<float>(tone + rumble);
  }
  Normalise(s, 0.85f);
  Edges(s, 2, 80);
  return s;
}

// Samples below 0.01 at either end of the voice count as silence; an empty or all-quiet voice
// falls through to the synthesised chime.
std::vector<float> MakeReady(const std::vector<float>& voice) {
  if (!voice.empty()) {
    // The spoken word, trimmed of silence, with a short slap echo.
    std::size_t first = 0, last = voice.size();
    while (first < voice.size() && std::fabs(voice[first]) < 0.01f) ++first;
    while (last > first && std::fabs(voice[last - 1]) < 0.01f) --last;
    if (last > first) {
      int delay = Samples(0.09);
      // The buffer adds 0.35 s after the trimmed voice so the echo tail fits.
      std::vector<float> s(last - first + Samples(0.35));
      for (std::size_t i = first; i < last; ++i) s[i - first] += voice[i];
      // Runs forward in place, so each echo is itself echoed: repeats every 90 ms at 0.3, 0.09 and
      // so on of the original.
      for (std::size_t i = 0; i + delay < s.size(); ++i) s[i + delay] += s[i] * 0.3f;
      Normalise(s, 0.9f);
      Edges(s, 2, 60);
      return s;
    }
  }
  // Fallback chime: note 76 and then note 83 from 0.22 s, each with a quiet tone an octave up.
  std::vector<float> s(Samples(0.7));
  AddTone(s, 0, 0.3, MidiHz(76), MidiHz(76), 6, 0.6, 3);
  AddTone(s, 0, 0.3, MidiHz(88), MidiHz(88), 9, 0.2, 3);
  AddTone(s, Samples(0.22), 0.48, MidiHz(83), MidiHz(83), 5, 0.7, 3);
  AddTone(s, Samples(0.22), 0.48, MidiHz(95), MidiHz(95), 8, 0.2, 3);
  Normalise(s, 0.85f);
  Edges(s, 2, 60);
  return s;
}

std::vector<float> MakeMusic() {
  // 16 bars at 120 beats a minute, in eighths; every voice is written
  // around a circular buffer so the end flows into the start.
  const double bpm = 120;
  // One eighth lasts 30 / bpm seconds, 0.25 s at 120 bpm, so 16 bars of 8 eighths run 32 s.
  const double eighth = 30.0 / bpm;
  const int bars = 16;
  const int length = static_cast<int>(std::lround(bars * 8 * eighth * kRate));
  std::vector<double> mix(length, 0.0);
  // The double modulo maps negative and past-the-end indices into the buffer, so every voice wraps
  // round the loop.
  auto at = [&](long long i) -> double& {
    return mix[static_cast<std::size_t>(((i % length) + length) % length)];
  };
  auto start = [&](double eighths) {
    return static_cast<long long>(std::lround(eighths * eighth * kRate));
  };

  // Chords, one a bar: root note and minor/major third.
  struct Chord {
    int root;
    bool minor;
  };
  const Chord chords[bars] = {{45, true},  {41, false}, {48, false}, {43, false},
                              {45, true},  {41, false}, {43, false}, {40, false},
                              {41, false}, {43, false}, {40, true},  {45, true},
                              {41, false}, {43, false}, {45, true},  {40, false}};
  // Lead melody: (note, length in eighths), -1 for a rest; eight eighths a bar.
  const int melody[][2] = {
      {76, 2}, {81, 1}, {84, 1}, {83, 2}, {81, 2}, {84, 2}, {81, 1}, {77, 1}, {81, 3}, {-1, 1},
      {79, 1}, {76, 1}, {79, 1}, {84, 1}, {88, 2}, {86, 2}, {83, 2}, {79, 2}, {74, 2}, {-1, 2},
      {76, 1}, {76, 1}, {81, 2}, {84, 1}, {88, 1}, {86, 2}, {84, 1}, {83, 1}, {81, 2}, {77, 2},
      {81, 2}, {83, 2}, {86, 2}, {91, 2}, {89, 1}, {86, 1}, {88, 4}, {80, 2}, {83, 2}, {81, 3},
      {84, 1}, {89, 2}, {88, 2}, {86, 3}, {83, 1}, {79, 2}, {83, 2}, {88, 2}, {83, 2}, {79, 1},
      {83, 1}, {88, 2}, {84, 4}, {81, 2}, {-1, 2}, {77, 1}, {81, 1}, {84, 1}, {89, 1}, {88, 2},
      {84, 2}, {86, 1}, {83, 1}, {79, 1}, {83, 1}, {86, 2}, {91, 2}, {88, 2}, {86, 1}, {84, 1},
      {83, 2}, {84, 1}, {83, 1}, {81, 2}, {80, 2}, {83, 2}, {76, 2}};

  // Lead: a soft square built from odd harmonics, with a little vibrato.
  std::vector<double> lead(length, 0.0);
  double pos = 0;
  // pos counts eighths from the start; rests advance it without sounding.
  for (const auto& note : melody) {
    if (note[0] >= 0) {
      double hz = MidiHz(note[0]);
      long long s0 = start(pos);
      int n = static_cast<int>(note[1] * eighth * kRate);
      double phase = 0;
      for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double vib = 1 + 0.004 * std::sin(kTau * 5.5 * t) * std::min(1.0, t * 4);
        phase += kTau * hz * vib / kRate;
        double v = 0;
        // Odd harmonics 1 to 9 at 1 / (0.6 h^2 + 0.4): the fundamental at 1, the third harmonic at
        // 1 / 5.8.
        for (int h = 1; h <= 9; h += 2) v += std::sin(phase * h) / (h * h * 0.6 + 0.4);
        // 10 ms attack, a fall from full level to 0.75, and a 30 ms release before the note's end.
        double env = std::min(1.0, t / 0.01) * (0.75 + 0.25 * std::exp(-t * 6)) *
                     std::min(1.0, (n - i) / (0.03 * kRate));
        // s0 is never negative here, so a plain modulo is enough to wrap notes that overrun the
        // loop.
        lead[static_cast<std::size_t>((s0 + i) % length)] += v * env * 0.16;
      }
    }
    pos += note[1];
  }
  // Echo on the lead: three taps a dotted eighth apart, wrapping round.
  long long tap = start(1.5);
  for (long long i = 0; i < length; ++i) {
    double v = lead[static_cast<std::size_t>(i)];
    at(i) += v;
    at(i + tap) += v * 0.3;
    at(i + 2 * tap) += v * 0.12;
  }

  for (int bar = 0; bar < bars; ++bar) {
    const Chord& c = chords[bar];
    int third = c.minor ? 3 : 4;
    // Bass: root and octave on the eighths, a plucked sine with some drive.
    for (int e = 0; e < 8; ++e) {
      // Odd eighths play the root an octave up.
      double hz = MidiHz(c.root + ((e % 2) ? 12 : 0));
      long long s0 = start(bar * 8 + e);
      // Each bass note fills 95% of its eighth, leaving a short gap before the next.
      int n = static_cast<int>(eighth * kRate * 0.95);
      double phase = 0;
      for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        phase += kTau * hz / kRate;
        double v = std::tanh(std::sin(phase) * 2.2) * std::exp(-t * 5) *
                   std::min(1.0, (n - i) / 200.0) * std::min(1.0, i / 40.0);
        at(s0 + i) += v * 0.2;
      }
    }
    // Arpeggio: chord tones in sixteenths, two octaves up, quiet and bright.
    const int tones[4] = {0, third, 7, 12};
    for (int k = 0; k < 16; ++k) {
      // The index pattern plays root, third, octave, root, octave, root and so on, since k = 0..5
      // gives 0, 1, 3, 4, 7, 8 before the modulo.
      double hz = MidiHz(c.root + 24 + tones[(k * 3 / 2 + (k / 4)) % 4]);
      // Half-eighth steps place the sixteen notes on sixteenths.
      long long s0 = start(bar * 8 + k * 0.5);
      int n = static_cast<int>(eighth * kRate);
      double phase = 0;
      for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        phase += kTau * hz / kRate;
        double v = (std::sin(phase) + 0.3 * std::sin(2 * phase)) * std::exp(-t * 14) *
                   std::min(1.0, i / 30.0);
        at(s0 + i) += v * 0.05;
      }
    }
    // Drums: kick on 1 and 3 (and the "and" of 3), snare on 2 and 4,
    // closed hats on every eighth.
    Noise noise(1000 + bar);
    // In eighths: 0 is beat 1, 4 is beat 3 and 5 is the "and" of 3.
    const double kicks[3] = {0, 4, 5};
    for (double k : kicks) {
      long long s0 = start(bar * 8 + k);
      double phase = 0;
      for (int i = 0; i < Samples(0.22); ++i) {
        double t = static_cast<double>(i) / kRate;
        // The kick's pitch drops from 160 Hz towards 50 Hz within a few tens of milliseconds.
        phase += kTau * (50 + 110 * std::exp(-t * 35)) / kRate;
        at(s0 + i) += std::sin(phase) * std::exp(-t * 14) * std::min(1.0, i / 20.0) * 0.42;
      }
    }
    // Eighths 2 and 6 fall on beats 2 and 4.
    for (int k : {2, 6}) {
      long long s0 = start(bar * 8 + k);
      BandPass bp;
      for (int i = 0; i < Samples(0.18); ++i) {
        double t = static_cast<double>(i) / kRate;
        double v = bp.Step(noise.Next(), 2200, 0.8) * std::exp(-t * 22) +
                   std::sin(kTau * 190 * t) * std::exp(-t * 30) * 0.4;
        at(s0 + i) += v * 0.3 * std::min(1.0, i / 20.0);
      }
    }
    for (int k = 0; k < 8; ++k) {
      long long s0 = start(bar * 8 + k);
      double prev = 0;
      for (int i = 0; i < Samples(0.05); ++i) {
        double t = static_cast<double>(i) / kRate;
        double x = noise.Next();
        double high = x - prev;  // crude high-pass
        prev = x;
        // On-beat hats are louder (0.08) than off-beat ones (0.05).
        at(s0 + i) += high * std::exp(-t * 70) * std::min(1.0, i / 10.0) * (k % 2 ? 0.05 : 0.08);
      }
    }
  }
  std::vector<float> s(mix.begin(), mix.end());
  // Gentle limiting, then level.
  for (float& v : s) v = static_cast<float>(std::tanh(v * 1.1));
  Normalise(s, 0.8f);
  return s;
}

}  // namespace mediagen
