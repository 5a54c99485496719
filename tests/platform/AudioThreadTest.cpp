// The audio thread allocates nothing: every allocation is counted per thread, and mixing on
// a thread of its own (16 voices, the music in a cross-fade, a ducking stinger, the output
// kept for a recording) must count none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/MusicPlayer.h"

namespace {

// Being thread-local, each thread starts at zero and raises only its own copy, so the count needs
// no lock and one thread's allocations never show in another's.
thread_local long long t_allocations = 0;

// A request for zero bytes becomes one byte, because malloc(0) may return null and that would be
// taken for running out of memory.
void* Allocate(std::size_t size) {
  ++t_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

// The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 100 bytes
// aligned to 64 become 163 / 64 * 64 = 128.
void* AllocateAligned(std::size_t size, std::align_val_t align) {
  ++t_allocations;
  const auto a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}

}  // namespace

// These replacements hold for the whole program, so allocations made with new inside the mixer are
// counted too; direct malloc calls are not.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++t_allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  ++t_allocations;
  return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
// Every form of delete can end in free, since malloc and aligned_alloc memory are both released by
// it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

TEST(AudioThread, MixingAllocatesNothing) {
  fl::AudioMixer mixer(48000);
  std::string error;
  const auto songs = fl::MusicPlayer::Load(&error);
  ASSERT_TRUE(songs.has_value()) << error;
  mixer.SetSongs(*songs);
  mixer.KeepOutput(1.0f);
  mixer.PlayMusic("menu", 0.0f);
  const fl::AudioClip tone("tone", 48000, std::vector<float>(48000, 0.05f));
  for (int v = 0; v < 16; ++v) {
    fl::AudioMixer::VoiceSettings s;
    // Voices 12 to 15 play the one-second tone once, while the thread mixes 400 * 1024 frames,
    // about 8.5 seconds, so voices ending are covered too.
    s.loop = v < 12;
    s.pitch = 0.75f + 0.05f * static_cast<float>(v);
    s.ducksMusic = v == 15;
    mixer.Play(tone, s);
  }
  long long allocations = -1;
  std::thread audio([&] {
    std::vector<float> out(2 * 1024);  // the device's buffer, made before counting
    // This reads the audio thread's own counter: a thread-local variable is not captured by the
    // lambda.
    const long long start = t_allocations;
    for (int i = 0; i < 400; ++i) {
      mixer.Mix(out.data(), 1024);
    }
    allocations = t_allocations - start;
  });
  // Meanwhile the game changes song, volumes and voices.
  std::vector<float> taken(2 * 4096);
  for (int i = 0; i < 200; ++i) {
    if (i == 50) mixer.PlayMusic("fight", 1.0f);
    if (i == 120) mixer.PlayMusic("boss", 0.5f);
    mixer.SetGroupVolume(fl::AudioMixer::Group::music, (i % 10) / 10.0f);
    if (i % 20 == 0) mixer.Play(tone, {});
    mixer.TakeKeptOutput(taken.data(), 4096);
    std::this_thread::yield();
  }
  // The join must come before allocations is read, as the other thread writes it without a lock.
  audio.join();
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(t_allocations, 0) << "the counting works: this thread has allocated";
}

}  // namespace
