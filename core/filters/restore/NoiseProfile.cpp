#include "core/filters/restore/NoiseProfile.h"

#include "core/filters/restore/CContinuousNoiseFilter.h"
#include "core/filters/restore/CNoiseSampleCapture.h"
#include "core/wave/CWaveFile.h"

namespace faceton {

NoiseCaptureStatus CaptureNoiseProfile(const std::string& sourcePath, uint32_t start, uint32_t end, int bands,
    NoiseProfile& profile, int* waveError)
{
    if (NoiseIndexForBands(bands) < 0)
        return NoiseCaptureStatus::BadFftSize;
    CWaveFile source;
    const int code = source.OpenRead(sourcePath);
    if (waveError)
        *waveError = code;
    if (code != WaveOk)
        return NoiseCaptureStatus::CannotOpen;
    source.AlignToBlock(start, end);
    if (start >= end || end > source.DataBytes())
        return NoiseCaptureStatus::BadRange;

    CNoiseSampleCapture capture;
    FilterParams params {};
    params[0] = bands;
    capture.SetParams(params);
    // The capture writes nothing; its destination only carries the format.
    CWaveFile destination;
    destination.SetFormat(source.Format());
    if (capture.Prepare(source, destination) == 0)
        return NoiseCaptureStatus::NoMemory;
    ReadCursor cursor {start, end};
    // The capture puts no values, so neither step can be refused.
    while (source.ReadBlock(capture.GetLookBack(), capture.GetLookAhead(), cursor) == 0)
        static_cast<void>(capture.ProcessBlock(source, destination));
    static_cast<void>(capture.Finish(source, destination));

    profile = {};
    profile.sampleRate = static_cast<int>(source.Format().samplesPerSec);
    profile.channels = capture.Channels();
    profile.bands = bands;
    profile.frames = capture.Frames();
    capture.CopySpectra(profile.spectrumL, profile.spectrumR);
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

} // namespace faceton
