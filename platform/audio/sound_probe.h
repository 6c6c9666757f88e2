#pragma once
// Reads the length of a sound from its file header, without decoding the
// samples and without an audio device: RIFF/WAVE (PCM or any format whose
// header gives a byte rate) and Ogg (Vorbis or Opus, from the last page's
// granule position). The silent back end uses it for its timing.
#include <optional>
#include <string_view>

namespace pf {

// Length of one pass in ms, or nothing when the bytes are not a WAV or Ogg
// stream that can be measured (unknown format, truncated header).
std::optional<double> probe_sound_duration_ms(std::string_view bytes);

}  // namespace pf
