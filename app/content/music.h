#pragma once
// The game's music and stings, generated in code: a soft loop of four chords with a light
// pentatonic melody over them, a rising win sting and a falling lose sting.
#include <memory>

#include "engine/audio/audio_clip.h"

namespace content {

// 9.6 s that repeat without a seam (the last notes have died away by its end).
std::shared_ptr<engine::AudioClip> MusicLoop();
std::shared_ptr<engine::AudioClip> WinSting();
std::shared_ptr<engine::AudioClip> LoseSting();

}  // namespace content
