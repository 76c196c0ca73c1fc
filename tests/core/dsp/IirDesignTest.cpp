/*
 * Checks the recursive filter designs of order 1 to 3 against closed formulas. Design calls the
 * routine for the wanted kind and order and gathers its out-parameters in a Section;
 * SectionMagnitude then evaluates those coefficients at a frequency, and the tests compare the
 * result with the Butterworth or Chebyshev curve. The Butterworth tests run once per kind and
 * order through kDesigns; the Chebyshev tests cover the third-order high-pass, the one routine
 * that takes a prototype.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/dsp/IirDesign.h"
#include "support/AnalyticResponse.h"

namespace faceton::test {
namespace {

struct Section {
    std::vector<double> a;
    std::vector<double> b;  // b[0] unused
};

// Calls the design routine itself, so the order of its out-parameters is checked too.
Section Design(IirKind kind, int order, double fc, double fs, int prototype = 0)
{
    // Both vectors get order + 1 zeros, so b[0] stays 0. Orders other than 1 and 2 fall through to
    // the third-order routines, which fill index 3, so an order below 1 would write past the end.
    Section s{std::vector<double>(order + 1), std::vector<double>(order + 1)};
    double* a = s.a.data();
    double* b = s.b.data();
    const bool low = kind == IirKind::LowPass;
    if (order == 1)
        low ? DesignLowPass1(fc, fs, a[0], a[1], b[1]) : DesignHighPass1(fc, fs, a[0], a[1], b[1]);
    else if (order == 2)
        low ? DesignLowPass2(fc, fs, a[0], a[1], a[2], b[1], b[2])
            : DesignHighPass2(fc, fs, a[0], a[1], a[2], b[1], b[2]);
    else
        low ? DesignLowPass3(fc, fs, a[0], a[1], a[2], a[3], b[1], b[2], b[3])
            : DesignHighPass3(fc, fs, prototype, a[0], a[1], a[2], a[3], b[1], b[2], b[3]);
    return s;
}

struct DesignCase {
    IirKind kind;
    int order;
};

class ButterworthDesign : public ::testing::TestWithParam<DesignCase> {};

TEST_P(ButterworthDesign, IsMinusThreeDecibelsAtItsCutoff)
{
    const auto [kind, order] = GetParam();
    for (double fs : {8000.0, 22050.0, 44100.0, 96000.0}) {
        for (double fc : {5.0, 100.0, 1000.0, 0.3 * fs, 0.475 * fs}) {
            const Section s = Design(kind, order, fc, fs);
            EXPECT_NEAR(SectionMagnitude(s.a, s.b, fc, fs), std::sqrt(0.5), 1e-5)
                << "fs " << fs << " fc " << fc;
        }
    }
}

TEST_P(ButterworthDesign, FollowsTheAnalyticResponseAcrossTheBand)
{
    const auto [kind, order] = GetParam();
    for (double fs : {8000.0, 44100.0, 96000.0}) {
        for (double fc : {20.0, 1000.0, 0.4 * fs}) {
            const Section s = Design(kind, order, fc, fs);
            // Steps by a constant factor, so low and high frequencies get equal attention: about
            // 92 points from fs / 997 up to just below fs / 2.
            for (double f = fs / 997.0; f < fs / 2; f *= 1.07) {
                const double expected = ButterworthMagnitude(kind, order, f, fc, fs);
                // The tolerance is relative, with a tiny absolute part for the stop band, where
                // the expected value goes towards 0.
                EXPECT_NEAR(SectionMagnitude(s.a, s.b, f, fs), expected, 2e-6 * expected + 1e-12)
                    << "fs " << fs << " fc " << fc << " f " << f;
            }
            // Unity in the pass band's far end, nothing at the other.
            const double pass = kind == IirKind::LowPass ? 0.0 : fs / 2;
            const double stop = kind == IirKind::LowPass ? fs / 2 : 0.0;
            EXPECT_NEAR(SectionMagnitude(s.a, s.b, pass, fs), 1.0, 1e-7);
            EXPECT_NEAR(SectionMagnitude(s.a, s.b, stop, fs), 0.0, 1e-7);
        }
    }
}

const DesignCase kDesigns[] = {{IirKind::LowPass, 1},  {IirKind::LowPass, 2},  {IirKind::LowPass, 3},
                               {IirKind::HighPass, 1}, {IirKind::HighPass, 2}, {IirKind::HighPass, 3}};

std::string DesignName(const ::testing::TestParamInfo<DesignCase>& info)
{
    // googletest needs unique names without spaces or punctuation; this gives LowPass1 or
    // HighPass3.
    return std::string(info.param.kind == IirKind::LowPass ? "LowPass" : "HighPass") +
           std::to_string(info.param.order);
}

INSTANTIATE_TEST_SUITE_P(AllOrders, ButterworthDesign, ::testing::ValuesIn(kDesigns), DesignName);

TEST(ChebyshevHighPass, RipplesThreeDecibelsAboveItsCutoff)
{
    // Third-order Chebyshev with 3 dB ripple, left at the prototype's gain of 1 / l.
    const double fs = 44100.0, fc = 1000.0;
    const double ripple = std::pow(10.0, 0.3);  // 3 dB as a power ratio
    const double eps2 = ripple - 1.0;
    const double peak = 1.0 / 0.2505943;
    const Section s = Design(IirKind::HighPass, 3, fc, fs, 1);
    for (double f = 30.0; f < fs / 2; f *= 1.05) {
        // The frequency ratio is inverted for a high-pass and warped by the tangent as in the
        // bilinear transform. At f = fc, x is 1 and t3 is 4 - 3 = 1, so the curve is down by the
        // full ripple, peak / sqrt(ripple), about 2.825; above fc it stays between that and peak.
        const double x = std::tan(M_PI * fc / fs) / std::tan(M_PI * f / fs);
        const double t3 = 4 * x * x * x - 3 * x;
        const double expected = peak / std::sqrt(1.0 + eps2 * t3 * t3);
        EXPECT_NEAR(SectionMagnitude(s.a, s.b, f, fs), expected, 1e-6 * expected + 1e-12) << "f " << f;
    }
    EXPECT_NEAR(SectionMagnitude(s.a, s.b, fc, fs), peak / std::sqrt(ripple), 1e-5);
}

TEST(ChebyshevHighPass, AnyOtherPrototypeIsButterworth)
{
    const Section butterworth = Design(IirKind::HighPass, 3, 700.0, 48000.0, 0);
    // Exact equality is meant: 2 and -1 have to give the very same coefficients as 0.
    for (int prototype : {2, -1}) {
        const Section s = Design(IirKind::HighPass, 3, 700.0, 48000.0, prototype);
        EXPECT_EQ(s.a, butterworth.a);
        EXPECT_EQ(s.b, butterworth.b);
    }
}

}  // namespace
}  // namespace faceton::test
