#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/media_file.h"
#include "platform/services.h"
#include "platform/silent_services.h"
#include "support/fake_platform.h"

namespace plodix {
namespace {

// The silent platform answers as the game did when a service was missing:
// time 0, the low end of a range, lists left in order, no sounds, no
// textures, a window that opens without a display, and no media limit.
TEST(Platform, SilentServicesAnswerAsAMissingServiceDid) {
  SetPlatform(SilentPlatform());
  const Platform& p = Plat();
  ASSERT_TRUE(p.Complete());
  EXPECT_EQ(NowMs(), 0);
  EXPECT_EQ(p.random->Range(3, 9), 3);
  std::vector<int> list{4, 1, 3};
  p.random->Shuffle(&list);
  EXPECT_EQ(list, (std::vector<int>{4, 1, 3}));
  EXPECT_EQ(LoadSoundFile("Media/Snd/Fall.wav"), 0u);
  p.keyboard->Snapshot();
  EXPECT_FALSE(p.keyboard->AnyKeyDown());
  PadState pad;
  EXPECT_FALSE(p.pads->Available());
  EXPECT_FALSE(p.pads->Read(0, &pad));
  const std::uint8_t texel[4] = {1, 2, 3, 4};
  EXPECT_EQ(p.render->CreateTexture(1, 1, texel), 0u);
  int w = 1, h = 1;
  EXPECT_FALSE(p.window->DisplaySize(&w, &h));
  EXPECT_TRUE(p.window->Open("Plodix", 1280, 720, false));
  EXPECT_FALSE(p.window->PollCloseRequest());
  EXPECT_TRUE(TakeMediaBytes(std::uint64_t{1} << 40));
  GiveBackMediaBytes(std::uint64_t{1} << 40);
}

// An empty slot is a wiring mistake: debug builds stop there; otherwise the
// silent service takes the slot and the given ones stay.
TEST(PlatformDeathTest, AnEmptySlotAssertsOrIsFilledSilently) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FakeClock clock;
  clock.now = 1234;
  Platform partial = SilentPlatform();
  partial.clock = &clock;
  partial.audio = nullptr;
  EXPECT_DEBUG_DEATH(SetPlatform(partial), "every platform slot");
#ifdef NDEBUG
  EXPECT_EQ(Plat().audio, SilentPlatform().audio);
  EXPECT_EQ(NowMs(), 1234);
#endif
  SetPlatform(SilentPlatform());
}

// Sound 0 (a file that did not load) never reaches the audio service.
TEST(Platform, SoundCallsSkipSoundZero) {
  FakePlatform fake;
  for (SoundId sound : {SoundId{0}, SoundId{2}}) {
    SetSoundVolume(sound, 50);
    PlaySound(sound);
    LoopSound(sound);
    StopSound(sound);
  }
  using E = RecordingAudio::Event;
  ASSERT_EQ(fake.audio.events.size(), 3u);
  EXPECT_EQ(fake.audio.events[0].kind, E::kPlay);
  EXPECT_EQ(fake.audio.events[1].kind, E::kLoop);
  EXPECT_EQ(fake.audio.events[2].kind, E::kStop);
  for (const E& e : fake.audio.events) EXPECT_EQ(e.sound, 2u);
  EXPECT_EQ(fake.audio.volumes.count(0), 0u);
  EXPECT_EQ(fake.audio.volumes.at(2), 50);
}

}  // namespace
}  // namespace plodix
