#pragma once
// Channel conversions: stereo to mono four ways, stereo to stereo straight, swapped or as sum
// and difference, mono to mono or stereo; each with a gain and a phase inversion per channel
// and a time offset of up to 20 ms between the channels.

#include <cstdint>

#include "core/filters/CAudioFilter.h"
#include "core/filters/FilterParamTable.h"

namespace faceton {

// The parameters P1 ... P11 by their place in the filter's parameter array.
enum FileConversionParam : int {
    kFileConversionLeft = 0,
    kFileConversionRight = 1,
    kFileConversionOffset = 2,
    kFileConversionKind = 3,
    kFileConversionInvertLeft = 4,
    kFileConversionInvertRight = 5,
};

class CFileConversionFilter : public CAudioFilter {
public:
    static constexpr int32_t kTypeId = 0;
    explicit CFileConversionFilter(const FilterEnvironment& env = {});

    // P1/P2 left/right gain in tenths of a dB, P3 offset in hundredths of a millisecond
    // (positive delays the right channel), P4 the kind, P5/P6 the "L"/"R" inversion flags.
    static FilterParamTable Params();
    // The kinds are the run's channel modes 0 ... 9 except 7, which converts nothing.
    static bool IsKind(int32_t kind);
    // Channels a kind reads (1 for kinds 0 and 1, else 2) and writes (2 for 1, 3, 8, 9, else 1).
    static int InputChannels(int32_t kind);
    static int OutputChannels(int32_t kind);

    // The run's channel mode, which fixes the destination's channels, decides the kind;
    // until the run gives it, P4 does.
    void SetChannelMode(int32_t mode) { channelMode_ = mode; }

    // 2016 values, more where 20 ms of the source need more (stereo above 50400 Hz).
    int32_t GetLookBack() override { return lookBack_; }
    // Presets hold the dialog's order: left, right, kind, offset, "L", "R".
    int LoadPreset(const std::string& name) override;
    int SavePreset(const std::string& name) override;
    int Prepare(CWaveFile& source, CWaveFile& destination) override;
    // Returns 0 without writing for a kind that does not exist or does not fit the source.
    int ProcessBlock(CWaveFile& source, CWaveFile& destination) override;
    int Finish(CWaveFile& source, CWaveFile& destination) override;

private:
    void Derive();
    // Output values of one frame into out; returns how many.
    int Convert(const int32_t* frame, int32_t* out) const;
    int BypassValues(const int32_t* frame, int32_t* out) const;

    int32_t channelMode_ = -1;
    int32_t kind_ = 3;
    uint32_t sampleRate_ = 44100;
    int channels_ = 2;
    int32_t lookBack_ = 2016;
    double gainL_ = 1, gainR_ = 1;
    double invertL_ = 1, invertR_ = 1;
    int32_t delayL_ = 0, delayR_ = 0; // in values: doubled for a stereo source
};

} // namespace faceton
