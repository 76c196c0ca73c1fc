// Clicks injected into a real speech recording are found and repaired.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/filters/restore/CImpulseFilter.h"
#include "support/FilterDriver.h"

namespace faceton {
namespace {

struct InjectedClick {
    size_t at;
    int width;
};

// Clicks of one to three samples and short scratches of 25 alternating samples, every 1700
// samples, with heights of 3 to 6 million (a third to three quarters of full scale).
std::vector<InjectedClick> InjectClicks(std::vector<int32_t>& v)
{
    std::vector<InjectedClick> clicks;
    std::mt19937 gen(5);
    constexpr int kWidths[] = {1, 2, 3, 25};
    for (size_t at = 1500; at + 1500 < v.size(); at += 1700) {
        const int width = kWidths[clicks.size() % 4];
        const double height = (clicks.size() % 2 ? 1 : -1) * (3000000.0 + gen() % 3000000);
        for (int k = 0; k < width; ++k) {
            const double sign = width > 3 && k % 2 ? -0.6 : 1.0;
            const double value = v[at + k] + height * std::exp(-0.15 * k) * sign;
            v[at + k] = static_cast<int32_t>(std::clamp(value, -8388608.0, 8388607.0));
        }
        clicks.push_back({at, width});
    }
    return clicks;
}

double SquaredError(const std::vector<int32_t>& a, const std::vector<int32_t>& b, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += std::pow(static_cast<double>(a[i]) - b[i], 2);
    return sum;
}

struct RestorationCase {
    const char* name;
    FilterParams params; // P1 threshold, P2 size, P3 type, P4, P5 tracking, P6 precision
    double maxErrorRatio; // RMS error at the clicks after / before
};

class ImpulseRestorationTest : public ::testing::TestWithParam<RestorationCase> {
protected:
    int64_t CountClicks(const std::vector<int32_t>& input, std::vector<int32_t>* output)
    {
        RunStatus status;
        CImpulseFilter filter({.status = &status});
        filter.SetParams(GetParam().params);
        test::DriveResult result = test::DriveValues(filter, test::PcmFormat(1, rate_), input, dir_);
        EXPECT_EQ(result.output.size(), input.size());
        if (output)
            *output = std::move(result.output);
        return status.clicks;
    }

    test::TempDir dir_;
    uint32_t rate_ = 0;
};

TEST_P(ImpulseRestorationTest, FindsAndRepairsInjectedClicks)
{
    WaveFormat format;
    const std::vector<int32_t> clean = test::SpeechRecording(1, format);
    ASSERT_FALSE(clean.empty());
    rate_ = format.samplesPerSec;
    std::vector<int32_t> dirty = clean;
    const std::vector<InjectedClick> clicks = InjectClicks(dirty);

    // The recording itself may hold a few passages the detector takes for clicks.
    const int64_t inClean = CountClicks(clean, nullptr);
    std::vector<int32_t> repaired;
    const int64_t inDirty = CountClicks(dirty, &repaired);
    ASSERT_EQ(repaired.size(), clean.size());
    EXPECT_EQ(inDirty - inClean, static_cast<int64_t>(clicks.size()));

    double before = 0, after = 0;
    for (const InjectedClick& click : clicks) {
        const size_t from = click.at - 20, to = click.at + click.width + 20;
        const double b = SquaredError(dirty, clean, from, to);
        const double a = SquaredError(repaired, clean, from, to);
        EXPECT_LT(a, b) << "click at " << click.at;
        before += b;
        after += a;
    }
    const double ratio = std::sqrt(after / before);
    RecordProperty("ErrorRatio", std::to_string(ratio));
    EXPECT_LT(ratio, GetParam().maxErrorRatio);
}

INSTANTIATE_TEST_SUITE_P(Settings, ImpulseRestorationTest,
    ::testing::Values(RestorationCase {"HqFast", {2000, 7, 2, 0, 0, 0}, 0.25},
        RestorationCase {"HqPrecise", {2000, 7, 2, 0, 0, 1}, 0.25},
        RestorationCase {"VinylPrecise", {4000, 7, 1, 0, 0, 1}, 0.45},
        // Short clicks are smoothed rather than replaced: a fraction remains.
        RestorationCase {"Record78Fast", {8000, 7, 0, 0, 1, 0}, 0.55},
        RestorationCase {"Record78Precise", {8000, 7, 0, 0, 1, 1}, 0.55}),
    [](const ::testing::TestParamInfo<RestorationCase>& info) { return info.param.name; });

} // namespace
} // namespace faceton
