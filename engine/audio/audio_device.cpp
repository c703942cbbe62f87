#include "engine/audio/audio_device.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <map>
#include <vector>

#include "engine/core/log.h"

namespace engine {

namespace {
// Voices that can sound at once; a new play takes a free one or cuts the oldest.
constexpr int kVoiceCount = 16;

#ifndef __EMSCRIPTEN__
// True when the kernel offers at least one sound card's playback device.
bool SoundCardPresent() {
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/dev/snd", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind("pcmC", 0) == 0) return true;
  return false;
}
#endif
}  // namespace

struct AudioDevice::Impl {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool tried = false;
  bool muted = false;
  struct Buffer {
    std::weak_ptr<const AudioClip> clip;
    ALuint id = 0;
  };
  std::map<const AudioClip*, Buffer> buffers;
  struct Voice {
    ALuint source = 0;
    int number = 0;
    ALuint buffer = 0;
  };
  std::vector<Voice> voices;
  int nextNumber = 1;

  bool Live() const { return context != nullptr; }

  // Opening the device is the one platform-specific step (the browser build has its own OpenAL).
  bool OpenOutput(std::string* reason) {
    // The OpenAL library would print its own failed attempts (no sound card) as errors; the one
    // info line below says it instead. A value the user set is kept.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
#ifndef __EMSCRIPTEN__
    // Without a sound card the ALSA library prints its own failed look-ups straight to the terminal
    // (about eight lines); its backend is left out then. A sound server (PulseAudio, PipeWire) is
    // still tried. A driver list the user set is kept.
    if (!SoundCardPresent()) setenv("ALSOFT_DRIVERS", "-alsa", 0);
#endif
    device = alcOpenDevice(nullptr);
    if (!device) {
      *reason = "no sound output device";
      return false;
    }
    context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
      *reason = "the sound device gave no context";
      if (context) alcDestroyContext(context);
      context = nullptr;
      alcCloseDevice(device);
      device = nullptr;
      return false;
    }
    voices.resize(kVoiceCount);
    for (Voice& v : voices) alGenSources(1, &v.source);
    return alGetError() == AL_NO_ERROR;
  }

  void Close() {
    if (!context) return;
    for (Voice& v : voices) {
      alSourceStop(v.source);
      alDeleteSources(1, &v.source);
    }
    voices.clear();
    for (auto& [clip, b] : buffers) alDeleteBuffers(1, &b.id);
    buffers.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    context = nullptr;
    if (device) alcCloseDevice(device);
    device = nullptr;
  }

  bool Sounding(const Voice& v) const {
    ALint state = AL_STOPPED;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
  }

  // Buffers of clips nobody holds any more are freed once no voice uses them.
  void CollectBuffers() {
    for (auto it = buffers.begin(); it != buffers.end();) {
      const ALuint id = it->second.id;
      const bool inUse =
          std::any_of(voices.begin(), voices.end(), [&](const Voice& v) { return v.buffer == id && Sounding(v); });
      if (it->second.clip.expired() && !inUse) {
        for (Voice& v : voices)
          if (v.buffer == id) {
            alSourcei(v.source, AL_BUFFER, 0);
            v.buffer = 0;
          }
        alDeleteBuffers(1, &id);
        it = buffers.erase(it);
      } else {
        ++it;
      }
    }
  }

  ALuint BufferFor(const std::shared_ptr<const AudioClip>& clip) {
    auto it = buffers.find(clip.get());
    if (it != buffers.end() && it->second.clip.lock() == clip) return it->second.id;
    if (it != buffers.end()) {  // the address came back for a new clip
      alDeleteBuffers(1, &it->second.id);
      buffers.erase(it);
    }
    std::vector<int16_t> pcm(clip->samples.size());
    for (size_t i = 0; i < pcm.size(); ++i)
      pcm[i] = static_cast<int16_t>(std::lround(std::clamp(clip->samples[i], -1.f, 1.f) * 32767.f));
    ALuint id = 0;
    alGenBuffers(1, &id);
    alBufferData(id, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
                 clip->sampleRate);
    buffers[clip.get()] = Buffer{clip, id};
    return id;
  }
};

AudioDevice& AudioDevice::Instance() {
  static AudioDevice device;
  return device;
}

AudioDevice::AudioDevice() : impl_(std::make_unique<Impl>()) {}

AudioDevice::~AudioDevice() { impl_->Close(); }

bool AudioDevice::Open() {
  Impl& d = *impl_;
  if (d.tried || d.muted) return d.Live();
  d.tried = true;
  std::string reason;
  if (!d.OpenOutput(&reason)) {
    d.Close();
    LogInfo("Audio: {}; sound is off", reason);
    return false;
  }
  return true;
}

void AudioDevice::Mute(const std::string& reason) {
  Impl& d = *impl_;
  if (d.muted) return;
  d.muted = true;
  d.Close();
  LogInfo("Audio: sound is off ({})", reason);
}

bool AudioDevice::Available() const { return impl_->Live(); }

int AudioDevice::Play(const std::shared_ptr<const AudioClip>& clip, float volume, float pitch) {
  if (!clip || clip->samples.empty() || clip->sampleRate <= 0) return 0;
  ++playRequests_;
  if (!Open()) return 0;
  Impl& d = *impl_;
  d.CollectBuffers();
  const ALuint buffer = d.BufferFor(clip);
  // A free voice, else the one that started first.
  Impl::Voice* voice = nullptr;
  for (Impl::Voice& v : d.voices)
    if (!d.Sounding(v)) {
      voice = &v;
      break;
    }
  if (!voice)
    voice = &*std::min_element(d.voices.begin(), d.voices.end(),
                               [](const Impl::Voice& a, const Impl::Voice& b) { return a.number < b.number; });
  alSourceStop(voice->source);
  alSourcei(voice->source, AL_BUFFER, static_cast<ALint>(buffer));
  alSourcef(voice->source, AL_GAIN, std::clamp(volume, 0.f, 1.f));
  alSourcef(voice->source, AL_PITCH, std::clamp(pitch, 0.1f, 4.f));
  alSourcei(voice->source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSourcePlay(voice->source);
  voice->buffer = buffer;
  voice->number = d.nextNumber++;
  return voice->number;
}

bool AudioDevice::IsPlaying(int number) const {
  const Impl& d = *impl_;
  if (!d.Live() || number == 0) return false;
  for (const Impl::Voice& v : d.voices)
    if (v.number == number) return d.Sounding(v);
  return false;
}

void AudioDevice::Stop(int number) {
  if (number == 0) return;
  for (Impl::Voice& v : impl_->voices)
    if (v.number == number) alSourceStop(v.source);
}

void AudioDevice::StopAll() {
  for (Impl::Voice& v : impl_->voices) alSourceStop(v.source);
}

}  // namespace engine
