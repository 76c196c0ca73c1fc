#pragma once
// The scores of the restoration quality benchmark: how much of the injected damage a filter took
// away and how much of the clean signal it harmed, always against the clean original.

#include <cstddef>
#include <vector>

namespace faceton::bench {

// Samples of each channel, full scale = 1.0.
struct Audio {
    int rate = 44100;
    std::vector<std::vector<double>> channels;

    size_t Frames() const { return channels.empty() ? 0 : channels[0].size(); }
    double Seconds() const { return rate > 0 ? static_cast<double>(Frames()) / rate : 0; }
};

// A stretch of frames where damage was injected.
struct Span {
    size_t start = 0;
    size_t length = 0;
};

struct ClickScore {
    double fixedShare = 0; // clicks whose window error fell by at least 10 dB
    double energyLeftDb = 0; // error energy in all click windows, relative to the injected one
    double snrOutsideDb = 0; // SNR against the clean signal outside every click window
};

// Signal-to-error ratio in dB of out against clean over all channels; frames marked in skip are
// left out (empty: none). Equal signals give +inf.
double SnrDb(const Audio& clean, const Audio& out, const std::vector<bool>& skip = {});

// Marks the frames of every span widened by margin on both sides.
std::vector<bool> SpanMask(const std::vector<Span>& spans, size_t frames, size_t margin);

// Each injected span widened by margin is a click window. A click counts as fixed when the
// output's error energy in its window is at least 10 dB below the impaired input's.
ClickScore ScoreClicks(const Audio& clean, const Audio& impaired, const Audio& out,
    const std::vector<Span>& spans, size_t margin);

// Mean log-spectral distance in dB between clean and out over 2048-point Hann frames (hop 1024)
// in which the clean signal is above -70 dBFS; spectra are floored at -100 dBFS per bin so that
// silence cannot dominate.
double LogSpectralDistanceDb(const Audio& clean, const Audio& out);

// Level in dBFS (a full-scale sine = 0 dB) of the line at frequency, from a Welch spectrum
// (65536-point Hann segments) summed over frequency +- halfWidth Hz, averaged over channels.
double LineLevelDb(const Audio& audio, double frequency, double halfWidth);

// The lag in frames (out later than reference: positive) that maximises the cross-correlation of
// the channel sums within +-maxLag, from the first seconds of both.
long DelayFrames(const Audio& reference, const Audio& out, long maxLag);

// out moved earlier by lag frames (later for a negative lag) and cut or padded with silence to
// frames, so that it can be compared with the reference sample by sample.
Audio Aligned(const Audio& out, long lag, size_t frames);

// In-place radix-2 FFT of re/im (size a power of two).
void Fft(std::vector<double>& re, std::vector<double>& im);

} // namespace faceton::bench
