/*
 * Splits the interleaved input into channels, windows it and sums band magnitudes frame by frame
 * until Finish turns the sums into means. Prepare must succeed first: prepared_ gates ProcessBlock
 * and Finish, and finished_ gates CopySpectra. The write position (fill_, nextChannel_) lives in
 * members, so a frame may span several blocks.
 */
#include "core/filters/restore/CNoiseSampleCapture.h"

#include <cmath>
#include <new>

#include "core/filters/restore/NoiseCurve.h"
#include "core/wave/CWaveFile.h"

namespace faceton {

namespace {

constexpr FilterParamRow kParams[] = {
    {kNoiseSampleFftSize, "fft", 2048, kMinNoiseBands, kMaxNoiseBands, 0},
};

// Pads a range shorter than one frame; a small constant rather than zeros keeps the spectrum's
// levels finite.
constexpr double kPadValue = 0.01;

} // namespace

FilterParamTable CNoiseSampleCapture::Params()
{
    return kParams;
}

CNoiseSampleCapture::CNoiseSampleCapture(const FilterEnvironment& env)
    : CAudioFilter(env)
{
}

int CNoiseSampleCapture::Prepare(CWaveFile& source, CWaveFile& destination)
{
    // Both flags drop before the checks, so a failed Prepare also hides the spectra of an earlier
    // run.
    prepared_ = finished_ = false;
    n_ = params_[kNoiseSampleFftSize];
    if (NoiseIndexForBands(n_) < 0) {
        n_ = 0;
        return 0;
    }
    m_ = 2 * n_;
    channels_ = source.Format().channels == 2 ? 2 : 1;
    try {
        window_.assign(m_, 0.0);
        for (int c = 0; c < 2; ++c) {
            frame_[c].assign(c < channels_ ? m_ : 0, 0.0);
            acc_[c].assign(c < channels_ ? n_ : 0, 0.0);
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!InitRealFft(m_, fft_))
        return 0;
    HammingWindow(window_);
    fill_ = 0;
    nextChannel_ = 0;
    frames_ = 0;
    prepared_ = true;
    return 1;
}

void CNoiseSampleCapture::TakeFrame()
{
    ++frames_;
    for (int c = 0; c < channels_; ++c) {
        auto& f = frame_[c];
        // The transform works in place; the next frame refills the buffer from index 0 on.
        RealFftForward(f, fft_);
        for (int j = 0; j < n_; ++j)
            acc_[c][j] += std::sqrt(f[2 * j] * f[2 * j] + f[2 * j + 1] * f[2 * j + 1]) / m_;
    }
}

int CNoiseSampleCapture::ProcessBlock(CWaveFile& source, CWaveFile& destination)
{
    if (!prepared_)
        return 0;
    for (const int32_t* p = source.BlockBegin(); p < source.BlockEnd(); ++p) {
        frame_[nextChannel_][fill_] = *p * window_[fill_];
        if (++nextChannel_ < channels_)
            continue;
        nextChannel_ = 0;
        if (++fill_ < m_)
            continue;
        TakeFrame();
        fill_ = 0;
    }
    return 1;
}

int CNoiseSampleCapture::Finish(CWaveFile& source, CWaveFile& destination)
{
    if (!prepared_)
        return 1;
    // Once a whole frame has been taken, an incomplete rest is dropped: 10000 mono samples at N =
    // 2048 (frames of 4096) give two frames and leave 1808 unused. With none taken, the padded
    // frame also keeps the division below from dividing by zero.
    if (frames_ == 0) {
        for (int c = 0; c < channels_; ++c)
            std::fill(frame_[c].begin() + fill_, frame_[c].end(), kPadValue);
        TakeFrame();
    }
    for (int c = 0; c < channels_; ++c)
        for (double& value : acc_[c])
            value /= frames_;
    // Only the spectra outlive the capture.
    window_ = {};
    frame_[0] = frame_[1] = {};
    fft_ = RealFftWork();
    prepared_ = false;
    finished_ = true;
    return 1;
}

void CNoiseSampleCapture::CopySpectra(std::vector<double>& outL, std::vector<double>& outR) const
{
    // An empty outL is enough for BuildCurveFromSpectrum to fall back to its flat curve.
    if (!finished_) {
        outL.clear();
        return;
    }
    outL = acc_[0];
    if (channels_ == 2)
        outR = acc_[1];
}

} // namespace faceton
