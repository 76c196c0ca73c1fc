/*
 * Builds noise profiles in two ways, by measuring a range of a wave file or by reading a stored
 * preset, and hands them to the filters that use them. Both ways end in ComputeThresholds, which
 * turns the curve into one threshold per band, but only a measurement also fills the spectra. The
 * continuous filter takes the curve and thresholds, while the other filter takes a spectrum, so
 * for a preset one is derived from the thresholds. The band count ties these together and sizes
 * the threshold vectors.
 */
#include "core/filters/restore/NoiseProfile.h"

#include <cmath>

#include "core/filters/restore/CContinuousNoiseFilter.h"
#include "core/filters/restore/CDenoiseFilter.h"
#include "core/filters/restore/CNoiseSampleCapture.h"
#include "core/platform/WorkProgress.h"
#include "core/wave/CWaveFile.h"

namespace faceton {

NoiseCaptureStatus CaptureNoiseProfile(const std::string& sourcePath, uint32_t start, uint32_t end, int bands,
    NoiseProfile& profile, int* waveError)
{
    // Checked before the file is opened, so a bad size returns without writing waveError.
    if (NoiseIndexForBands(bands) < 0)
        return NoiseCaptureStatus::BadFftSize;
    CWaveFile source;
    const int code = source.OpenRead(sourcePath);
    if (waveError)
        *waveError = code;
    if (code != WaveOk)
        return NoiseCaptureStatus::CannotOpen;
    source.AlignToBlock(start, end);
    // Tested after the alignment, because rounding both ends down to whole frames can make a short
    // range empty.
    if (start >= end || end > source.DataBytes())
        return NoiseCaptureStatus::BadRange;

    CNoiseSampleCapture capture;
    FilterParams params {};
    params[kNoiseSampleFftSize] = bands;
    // The size has to be set before Prepare, which comes ahead of the first block.
    capture.SetParams(params);
    // The capture writes nothing; its destination only carries the format.
    CWaveFile destination;
    destination.SetFormat(source.Format());
    if (capture.Prepare(source, destination) == 0)
        return NoiseCaptureStatus::NoMemory;
    // The cursor starts at the range, not at the file's beginning, and its position minus start
    // gives the progress. The loop ends at the first nonzero result from ReadBlock.
    ReadCursor cursor {start, end};
    // The capture puts no values, so neither step can be refused.
    while (source.ReadBlock(capture.GetLookBack(), capture.GetLookAhead(), cursor) == 0) {
        static_cast<void>(capture.ProcessBlock(source, destination));
        WorkProgress::Report(cursor.position - start, end - start);
    }
    static_cast<void>(capture.Finish(source, destination));

    // The caller's profile is first touched here, so each earlier error return leaves it as it
    // was.
    profile = {};
    profile.sampleRate = static_cast<int>(source.Format().samplesPerSec);
    profile.channels = capture.Channels();
    profile.bands = bands;
    profile.frames = capture.Frames();
    capture.CopySpectra(profile.spectrumL, profile.spectrumR);
    // The curve comes from the measured spectra and the thresholds from the curve, so this order
    // must stay. The threshold vectors get their full size before ComputeThresholds is called.
    profile.curve = BuildCurveFromSpectrum(profile.sampleRate, profile.sampleRate * 0.5, profile.channels,
        bands, profile.spectrumL, profile.spectrumR);
    profile.thresholdL.assign(bands, 0.0);
    profile.thresholdR.assign(bands, 0.0);
    ComputeThresholds(profile.curve, bands, profile.thresholdL, profile.thresholdR);
    return NoiseCaptureStatus::Ok;
}

bool ApplyNoiseProfile(const NoiseProfile& profile, CContinuousNoiseFilter& filter)
{
    filter.SetCurvePoints(profile.curve);
    return filter.SetThresholds(profile.thresholdL, profile.thresholdR, profile.bands);
}

// The two filter types keep their size index in different parameter slots, so the type id selects
// which one is read.
int NoiseProfileBands(int32_t typeId, const FilterParams& params)
{
    switch (typeId) {
    case CContinuousNoiseFilter::kTypeId:
        return NoiseBandsForIndex(params[kContinuousNoiseFftIndex]);
    case CDenoiseFilter::kTypeId:
        return NoiseBandsForIndex(params[kDenoiseFftIndex]);
    default:
        return 0;
    }
}

bool ApplyNoiseProfile(const NoiseProfile& profile, CAudioFilter& filter)
{
    // The filter's dynamic type picks the route. The call passes the derived type, so overload
    // resolution takes the function above instead of calling this one again.
    if (auto* continuous = dynamic_cast<CContinuousNoiseFilter*>(&filter))
        return ApplyNoiseProfile(profile, *continuous);
    auto* denoise = dynamic_cast<CDenoiseFilter*>(&filter);
    if (!denoise)
        return false;
    // A measured spectrum is passed on directly; its presence is what tells a captured profile
    // from a preset one.
    if (!profile.spectrumL.empty())
        return denoise->SetNoiseSpectrum(profile.spectrumL, profile.spectrumR);
    // A profile from a preset has only its curve, which lies 6 dB over the mean noise magnitude.
    const double underCurve = std::pow(10.0, -0.3);
    std::vector<double> left(profile.thresholdL.size()), right(profile.thresholdR.size());
    // Thresholds are on a squared scale, so the root brings them back to a magnitude before the 6
    // dB come off. A threshold of 400 gives 20, and times about 0.501 gives about 10.
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = underCurve * std::sqrt(profile.thresholdL[i]);
    for (size_t i = 0; i < right.size(); ++i)
        right[i] = underCurve * std::sqrt(profile.thresholdR[i]);
    return denoise->SetNoiseSpectrum(left, right);
}

bool ReadNoiseProfilePreset(const CPrivateProfile& presets, const std::string& name, NoiseProfile& profile)
{
    FilterParams values {};
    NoiseCurve curve;
    // Both reads go into locals, so a failure of either leaves the caller's profile alone.
    if (!ReadPresetValue(presets, "HissfilterSet", name, values) || !ReadCurvePreset(presets, name, curve))
        return false;
    // The size is the preset's fourth value; one outside the six sizes stands for the default,
    // as in the dialog.
    int bands = NoiseBandsForIndex(values[3]);
    if (bands == 0)
        bands = NoiseBandsForIndex(kDefaultNoiseBandsIndex);
    // The reset empties the spectra and leaves sampleRate and frames at 0. The empty spectrumL
    // later sends ApplyNoiseProfile down the threshold route.
    profile = {};
    profile.bands = bands;
    profile.channels = 2;
    profile.curve = curve;
    profile.thresholdL.assign(bands, 0.0);
    profile.thresholdR.assign(bands, 0.0);
    ComputeThresholds(curve, bands, profile.thresholdL, profile.thresholdR);
    return true;
}

} // namespace faceton
