#pragma once
// 16-bit PCM wave files for the quality benchmark: what sox and ffmpeg write (any chunks around
// the data) and what the benchmark hands to every filter.

#include <optional>
#include <string>

#include "bench/quality/QualityScore.h"

namespace faceton::bench {

// None when the file is not 16-bit PCM or cannot be read.
std::optional<Audio> ReadWave16(const std::string& path);
bool WriteWave16(const std::string& path, const Audio& audio);

} // namespace faceton::bench
