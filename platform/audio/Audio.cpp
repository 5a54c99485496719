#include "platform/audio/Audio.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/audio/AudioRecording.h"
#include "platform/audio/SoundSynth.h"
#include "platform/core/Log.h"

namespace fl {
namespace {

// The clips of one sounds file, made by a few worker threads in file order. A caller that
// needs a clip no worker has begun makes it itself, so nobody waits for more than the clip
// they asked for. Only the mutex-guarded fields are shared with the workers.
class ClipBatch {
 public:
  struct Job {
    enum class Stage { Waiting, Making, Made };
    Stage stage = Stage::Waiting;
    std::optional<AudioClip> clip;
    std::string error;
    bool taken = false;  // game thread only: moved into the clip table, reported, or replaced
  };

  // With `readHere` the file is read on this thread before any worker starts, for a caller
  // that is about to wait for the clips anyway.
  ClipBatch(int sampleRate, std::string resource, int workers, bool readHere)
      : sampleRate_(sampleRate), resource_(std::move(resource)), workers_(std::max(1, workers)) {
    if (readHere) {
      std::unique_lock lock(mutex_);
      ReadRecipes(lock);
      if (!readOk_) return;
    }
    try {
      lead_ = std::thread([this] { Lead(); });
    } catch (const std::system_error&) {
      // No thread to be had: the recipes are read when first needed and every clip is
      // made by the caller that asks for it.
    }
  }

  ~ClipBatch() {
    stop_ = true;
    if (lead_.joinable()) lead_.join();
  }

  ClipBatch(const ClipBatch&) = delete;
  ClipBatch& operator=(const ClipBatch&) = delete;

  // Waits until the file is read. False when it could not be, with the message; the
  // recipes before the faulty entry are still there (see SoundSynth::ReadRecipes).
  bool WaitForRecipes(std::string* error) {
    std::unique_lock lock(mutex_);
    if (!lead_.joinable() && !read_) ReadRecipes(lock);
    changed_.wait(lock, [&] { return read_; });
    if (!readOk_ && error) *error = readError_;
    return readOk_;
  }

  // After WaitForRecipes; fixed from then on.
  const std::vector<SoundSynth::Recipe>& Recipes() const { return recipes_; }
  Job& JobAt(std::size_t i) { return jobs_[i]; }
  std::size_t Size() const { return recipes_.size(); }

  // The index of the recipe of that name, or Size().
  std::size_t IndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < recipes_.size(); ++i)
      if (recipes_[i].name == name) return i;
    return recipes_.size();
  }

  // Makes clip i on this thread when no worker has begun it, else waits for it. After
  // WaitForRecipes.
  Job& Finish(std::size_t i) {
    std::unique_lock lock(mutex_);
    Job& job = jobs_[i];
    if (job.stage == Job::Stage::Waiting) {
      job.stage = Job::Stage::Making;
      lock.unlock();
      MakeAndStore(i);
      return job;
    }
    changed_.wait(lock, [&] { return job.stage == Job::Stage::Made; });
    return job;
  }

  bool IsMade(std::size_t i) {
    std::lock_guard lock(mutex_);
    return jobs_[i].stage == Job::Stage::Made;
  }

 private:
  // Called with the lock held and read_ false.
  void ReadRecipes(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    std::vector<SoundSynth::Recipe> recipes;
    std::string error;
    const bool ok = SoundSynth::LoadRecipes(sampleRate_, &recipes, &error, resource_);
    lock.lock();
    recipes_ = std::move(recipes);
    jobs_.assign(recipes_.size(), Job{});
    readOk_ = ok;
    readError_ = std::move(error);
    read_ = true;
    changed_.notify_all();
  }

  void Lead() {
    NameThread();
    {
      std::unique_lock lock(mutex_);
      if (!read_) ReadRecipes(lock);
      // A file that could not be read makes nothing in the background: the caller that
      // reports the failure decides which of its clips matter.
      if (!readOk_) return;
    }
    std::vector<std::thread> helpers;
    const int more = std::min<int>(workers_, static_cast<int>(recipes_.size())) - 1;
    for (int n = 0; n < more; ++n) {
      try {
        helpers.emplace_back([this] {
          NameThread();
          Work();
        });
      } catch (const std::system_error&) {
        break;
      }
    }
    Work();
    for (std::thread& t : helpers) t.join();
  }

  // So that the workers are told apart in a debugger or a profile.
  static void NameThread() { pthread_setname_np(pthread_self(), "fl-clips"); }

  // Takes the next clip no one has begun until none is left or the batch is stopped.
  void Work() {
    for (;;) {
      std::size_t i = 0;
      {
        std::lock_guard lock(mutex_);
        while (next_ < jobs_.size() && jobs_[next_].stage != Job::Stage::Waiting) ++next_;
        if (next_ >= jobs_.size() || stop_) return;
        i = next_++;
        jobs_[i].stage = Job::Stage::Making;
      }
      MakeAndStore(i);
    }
  }

  void MakeAndStore(std::size_t i) {
    std::string error;
    std::optional<AudioClip> clip = SoundSynth::Make(recipes_[i], &error, &stop_);
    std::lock_guard lock(mutex_);
    Job& job = jobs_[i];
    job.clip = std::move(clip);
    job.error = std::move(error);
    job.stage = Job::Stage::Made;
    changed_.notify_all();
  }

  const int sampleRate_;
  const std::string resource_;
  const int workers_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool read_ = false;
  bool readOk_ = false;
  std::string readError_;
  std::vector<SoundSynth::Recipe> recipes_;
  std::vector<Job> jobs_;
  std::size_t next_ = 0;
  std::thread lead_;
};

// Threads that make clips: a few, leaving one core to the game.
int ClipWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(cores) - 1, 1, 4);
}

struct State {
  std::unique_ptr<AudioMixer> mixer;
  std::unique_ptr<AudioOutput> output;
  std::map<std::string, AudioClip, std::less<>> clips;
  // Clips being made in the background; taken into `clips` one by one as they are asked for.
  std::unique_ptr<ClipBatch> pending;
  // Counts the resets, so that a deferred clip made before one stays empty.
  unsigned generation = 0;

  ~State() {
    CloseOutput();
    pending.reset();
  }
  void CloseOutput() {
    if (output) output->Close();
    output.reset();
  }
  AudioMixer& EnsureMixer() {
    if (!mixer) mixer = std::make_unique<AudioMixer>(Audio::kDefaultSampleRate);
    return *mixer;
  }
  AudioOutput& EnsureOutput() {
    if (!output) {
      output = std::make_unique<RecordingAudioOutput>();
      output->Open(EnsureMixer());
    }
    return *output;
  }
};

State& S() {
  static State state;
  return state;
}

// The pending batch once its file is read, or nullptr. A file that could not be read is
// logged and dropped.
ClipBatch* ReadyBatch() {
  State& s = S();
  if (!s.pending) return nullptr;
  std::string error;
  if (!s.pending->WaitForRecipes(&error)) {
    Log::Error("Audio: " + error);
    s.pending.reset();
    return nullptr;
  }
  return s.pending.get();
}

// Drops the pending batch once every clip of it is taken.
void DropBatchIfTaken() {
  State& s = S();
  if (!s.pending) return;
  for (std::size_t i = 0; i < s.pending->Size(); ++i)
    if (!s.pending->JobAt(i).taken) return;
  s.pending.reset();
}

// Takes clip i of the pending batch into the table, waiting for it (or making it) if need be.
void TakeOne(ClipBatch& batch, std::size_t i) {
  ClipBatch::Job& job = batch.JobAt(i);
  if (job.taken) return;
  batch.Finish(i);
  job.taken = true;
  if (!job.clip) {
    Log::Error("Audio: " + job.error);
    return;
  }
  S().clips.insert_or_assign(batch.Recipes()[i].name, std::move(*job.clip));
  job.clip.reset();
}

// Takes in every clip of the pending batch.
void TakePendingClips() {
  ClipBatch* batch = ReadyBatch();
  if (!batch) return;
  for (std::size_t i = 0; i < batch->Size(); ++i) TakeOne(*batch, i);
  S().pending.reset();
}

// Takes in the pending clip of that name, if there is one.
void TakePendingClip(std::string_view name) {
  ClipBatch* batch = ReadyBatch();
  if (!batch) return;
  const std::size_t i = batch->IndexOf(name);
  if (i == batch->Size()) return;
  TakeOne(*batch, i);
  DropBatchIfTaken();
}

}  // namespace

AudioMixer& Audio::Mixer() { return S().EnsureMixer(); }

AudioOutput& Audio::Output() { return S().EnsureOutput(); }

bool Audio::SetOutput(std::unique_ptr<AudioOutput> output) {
  State& s = S();
  s.CloseOutput();
  if (output && output->Open(s.EnsureMixer())) {
    s.output = std::move(output);
    return true;
  }
  Log::Warning("Audio: no audio device could be opened; sounds are recorded, not played");
  s.EnsureOutput();
  return false;
}

RecordingAudioOutput* Audio::Recorder() { return dynamic_cast<RecordingAudioOutput*>(&Output()); }

AudioMixer::VoiceId Audio::Play(const AudioClip& clip, const AudioMixer::VoiceSettings& settings,
                                bool oneShot) {
  if (clip.Empty()) return 0;
  const AudioMixer::VoiceId id = Mixer().Play(clip, settings);
  Output().SoundStarted(clip, settings.volume * settings.sourceVolume, settings.pitch, oneShot);
  AudioRecording::SoundStarted(clip, settings);
  return id;
}

bool Audio::PlayMusic(std::string_view song, float fadeSeconds) {
  AudioMixer& mixer = Mixer();
  const std::string before = mixer.CurrentMusic();
  const bool known = mixer.PlayMusic(song, fadeSeconds);
  const std::string now = mixer.CurrentMusic();
  if (now != before) AudioRecording::MusicChanged(now, fadeSeconds);
  return known;
}

void Audio::StartSynthesisingClips(std::string_view resource) {
  TakePendingClips();
  S().pending =
      std::make_unique<ClipBatch>(Mixer().SampleRate(), std::string(resource), ClipWorkers(), false);
}

bool Audio::LoadSynthesisedClips(std::string* error, std::string_view resource) {
  TakePendingClips();
  // The same workers as in the background, but every clip must come out before any is kept.
  ClipBatch batch(Mixer().SampleRate(), std::string(resource), ClipWorkers(), true);
  std::string readError;
  const bool read = batch.WaitForRecipes(&readError);
  std::string message;
  // As SoundSynth::FromContent: a silent clip before a faulty entry is the error.
  for (std::size_t i = 0; i < batch.Size() && message.empty(); ++i) {
    const ClipBatch::Job& job = batch.Finish(i);
    if (!job.clip) message = job.error;
  }
  if (message.empty() && !read) message = readError;
  if (!message.empty()) {
    Log::Error("Audio: " + message);
    if (error) *error = message;
    return false;
  }
  for (std::size_t i = 0; i < batch.Size(); ++i) AddClip(std::move(*batch.JobAt(i).clip));
  return true;
}

void Audio::WaitForClips() { TakePendingClips(); }

void Audio::AddClip(AudioClip clip) {
  // A clip added by hand replaces the one of that name still being made.
  if (ClipBatch* batch = ReadyBatch()) {
    const std::size_t i = batch->IndexOf(clip.Name());
    if (i < batch->Size()) batch->JobAt(i).taken = true;
    DropBatchIfTaken();
  }
  auto& clips = S().clips;
  std::string name = clip.Name();
  auto it = clips.find(name);
  if (it != clips.end())
    it->second = std::move(clip);
  else
    clips.emplace(std::move(name), std::move(clip));
}

const AudioClip* Audio::FindClip(std::string_view name) {
  TakePendingClip(name);
  auto& clips = S().clips;
  auto it = clips.find(name);
  return it == clips.end() ? nullptr : &it->second;
}

std::optional<AudioClip> Audio::ClipWhenUsed(std::string_view name) {
  if (ClipBatch* batch = ReadyBatch()) {
    const std::size_t i = batch->IndexOf(name);
    if (i < batch->Size() && !batch->JobAt(i).taken && !batch->IsMade(i)) {
      const unsigned generation = S().generation;
      return AudioClip::Deferred(std::string(name), batch->Recipes()[i].sampleRate,
                                 [generation, name = std::string(name)]() -> AudioClip::SharedSampleData {
                                   if (S().generation != generation) return nullptr;
                                   const AudioClip* clip = FindClip(name);
                                   return clip ? clip->SharedSamples() : nullptr;
                                 });
    }
  }
  const AudioClip* clip = FindClip(name);
  return clip ? std::optional<AudioClip>(*clip) : std::nullopt;
}

int Audio::ClipCount() {
  State& s = S();
  ClipBatch* batch = ReadyBatch();
  if (!batch) return static_cast<int>(s.clips.size());
  // Clips already made are taken in; the others count by name, as they will be kept.
  int count = 0;
  for (std::size_t i = 0; i < batch->Size(); ++i)
    if (!batch->JobAt(i).taken && batch->IsMade(i)) TakeOne(*batch, i);
  for (std::size_t i = 0; i < batch->Size(); ++i)
    if (!batch->JobAt(i).taken && !s.clips.count(batch->Recipes()[i].name)) ++count;
  DropBatchIfTaken();
  return count + static_cast<int>(s.clips.size());
}

void Audio::Reset(int sampleRate) {
  State& s = S();
  // Clips still being made are abandoned; the workers stop at the next partial.
  s.pending.reset();
  ++s.generation;
  s.CloseOutput();
  s.clips.clear();
  s.mixer = std::make_unique<AudioMixer>(sampleRate);
  s.EnsureOutput();
}

}  // namespace fl
