/*
 * Checks the real FFT against a transform computed directly from its definition, and the Hamming
 * window against its formula. DirectPackedDft supplies the expected spectrum for repeatable noise
 * from RandomSignal; the parameterised tests run this comparison over many lengths, through caller
 * data and through the work's own arrays. The plain tests pin down scaling, signs, refused lengths
 * and the separation of works. A work has to be prepared with InitRealFft before it transforms,
 * and a forward followed by a backward transform returns the input times its length.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/dsp/Numerics.h"

namespace faceton {
namespace {

// The packed layout computed straight from its definition, with exact angle reduction and a
// long double table so that the reference stays well below the tolerance.
std::vector<double> DirectPackedDft(const std::vector<double>& x)
{
    const size_t n = x.size();
    std::vector<long double> cosine(n), sine(n);
    for (size_t i = 0; i < n; ++i) {
        const long double angle = 2.0L * std::numbers::pi_v<long double> * static_cast<long double>(i) / n;
        cosine[i] = std::cos(angle);
        sine[i] = std::sin(angle);
    }
    // Both tables cover one full turn, and the index is reduced modulo n in integers, so a high k
    // costs no accuracy. With n = 8, j = 5 and k = 3 the product 15 picks entry 7.
    auto component = [&](size_t k, const std::vector<long double>& table) {
        long double sum = 0.0L;
        for (size_t j = 0; j < n; ++j)
            sum += x[j] * table[(j * k) % n];
        return static_cast<double>(sum);
    };
    std::vector<double> out(n, 0.0);
    out[0] = component(0, cosine);
    // Value k takes two slots, its real part at 2k - 1 and its imaginary part at 2k. For n = 8 k
    // runs from 1 to 3 and fills slots 1 to 6, leaving slot 7 for the Nyquist term; for n = 5 it
    // runs to 2 and fills slots 1 to 4 with nothing left over.
    for (size_t k = 1; 2 * k < n; ++k) {
        out[2 * k - 1] = component(k, cosine);
        out[2 * k] = -component(k, sine);
    }
    if (n % 2 == 0)
        out[n - 1] = component(n / 2, cosine);
    return out;
}

std::vector<double> RandomSignal(size_t n, unsigned seed)
{
    // A seed repeats its signal within one build. The standard fixes the numbers of mt19937 but
    // not how the distribution turns them into doubles, so tests must not expect particular
    // values.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(n);
    for (auto& v : x)
        v = dist(rng);
    return x;
}

// An empty vector gives 0. A NaN is passed over, because the comparison inside std::max is false
// for it and m stays.
double MaxAbs(const std::vector<double>& v)
{
    double m = 0.0;
    for (double x : v)
        m = std::max(m, std::fabs(x));
    return m;
}

class RealFftLength : public ::testing::TestWithParam<int> { };

// Powers of two cover every length the filters use; the odd and mixed lengths check the layout
// where there is no Nyquist term.
INSTANTIATE_TEST_SUITE_P(Lengths, RealFftLength,
    ::testing::Values(2, 3, 5, 6, 12, 15, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384));

TEST_P(RealFftLength, ForwardMatchesDirectTransform)
{
    const int n = GetParam();
    const auto x = RandomSignal(n, 17u + n);
    RealFftWork work;
    ASSERT_TRUE(InitRealFft(n, work));
    auto data = x;
    ASSERT_TRUE(RealFftForward(data, work));
    const auto expected = DirectPackedDft(x);
    // Rounding grows roughly with sqrt(n) times log n for both sides.
    const double tolerance = 1e-12 * n;
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(data[i], expected[i], tolerance) << "n=" << n << " i=" << i;
}

// Neither direction divides by the length, so the round trip scales by n; whoever needs the
// original back has to divide. The tolerance grows with n for the same reason.
TEST_P(RealFftLength, BackwardOfForwardIsInputTimesLength)
{
    const int n = GetParam();
    const auto x = RandomSignal(n, 5u + n);
    RealFftWork work;
    ASSERT_TRUE(InitRealFft(n, work));
    auto data = x;
    ASSERT_TRUE(RealFftForward(data, work));
    ASSERT_TRUE(RealFftBackward(data, work));
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(data[i], n * x[i], 1e-12 * n) << "n=" << n << " i=" << i;
}

// The work's own arrays: a frame built in Signal() transforms without copies, and a spectrum the
// caller writes into Spectrum() (no forward transform before it) comes back as its signal.
TEST_P(RealFftLength, WorkArraysTransformInPlace)
{
    const int n = GetParam();
    const auto x = RandomSignal(n, 29u + n);
    RealFftWork work;
    ASSERT_TRUE(InitRealFft(n, work));
    ASSERT_EQ(work.Signal().size(), static_cast<size_t>(n));
    ASSERT_EQ(work.Spectrum().size(), static_cast<size_t>(n));
    std::copy(x.begin(), x.end(), work.Signal().begin());
    ASSERT_TRUE(work.Forward());
    const auto expected = DirectPackedDft(x);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(work.Signal()[i], x[i]) << "the forward transform keeps its input; n=" << n;
        ASSERT_NEAR(work.Spectrum()[i], expected[i], 1e-12 * n) << "n=" << n << " i=" << i;
    }
    // Signal() still holds x here, so a backward transform that did nothing would fail the check
    // for n * x.
    ASSERT_TRUE(work.Backward());
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(work.Signal()[i], n * x[i], 1e-12 * n) << "n=" << n << " i=" << i;

    const auto y = RandomSignal(n, 31u + n);
    const auto spectrum = DirectPackedDft(y);
    std::copy(spectrum.begin(), spectrum.end(), work.Spectrum().begin());
    ASSERT_TRUE(work.Backward());
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(work.Signal()[i], n * y[i], 1e-12 * n) << "written spectrum, n=" << n << " i=" << i;
}

TEST(RealFft, BackwardMatchesDirectInverseOfPackedSpectrum)
{
    // A spectrum with a single value set must come back as the matching cosine or sine, so that
    // a filter modifying one band resynthesises exactly that band.
    const int n = 16;
    RealFftWork work;
    ASSERT_TRUE(InitRealFft(n, work));
    struct Case {
        int index;
        double expected(int j) const
        {
            const double a = 2.0 * std::numbers::pi * j / n;
            if (index == 0)
                return 1.0;
            if (index == n - 1)
                return (j % 2 == 0) ? 1.0 : -1.0;
            // Slots 2k - 1 and 2k belong to the same k: indexes 5 and 6 both give 3.
            const int k = (index + 1) / 2;
            // A middle value stands for itself and its conjugate partner, which is not stored,
            // hence the factor 2. The DC and Nyquist terms have no partner and come back with
            // amplitude 1.
            return index % 2 == 1 ? 2.0 * std::cos(k * a) : -2.0 * std::sin(k * a);
        }
    };
    // The picks cover DC (0), Nyquist (15) and the real and imaginary slots of a low and a middle
    // frequency, plus the last imaginary slot, 14.
    for (int index : {0, 1, 2, 5, 6, 14, 15}) {
        std::vector<double> data(n, 0.0);
        data[index] = 1.0;
        ASSERT_TRUE(RealFftBackward(data, work));
        const Case c {index};
        for (int j = 0; j < n; ++j)
            EXPECT_NEAR(data[j], c.expected(j), 1e-12) << "index " << index << " j " << j;
    }
}

TEST(RealFft, ConstantOfLengthEightIsPureDc)
{
    RealFftWork work;
    ASSERT_TRUE(InitRealFft(8, work));
    std::vector<double> data(8, 3.5);
    ASSERT_TRUE(RealFftForward(data, work));
    EXPECT_NEAR(data[0], 8 * 3.5, 1e-12);
    for (int i = 1; i < 8; ++i)
        EXPECT_NEAR(data[i], 0.0, 1e-12) << i;
    ASSERT_TRUE(RealFftBackward(data, work));
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(data[i], 8 * 3.5, 1e-12) << i;
}

// A cosine of amplitude 1 puts n / 2 = 4 into its own frequency; the other half belongs to the
// conjugate that the packed layout leaves out.
TEST(RealFft, CosineOfLengthEightLandsInFirstRealPart)
{
    RealFftWork work;
    ASSERT_TRUE(InitRealFft(8, work));
    std::vector<double> data(8);
    for (int j = 0; j < 8; ++j)
        data[j] = std::cos(2.0 * std::numbers::pi * j / 8);
    ASSERT_TRUE(RealFftForward(data, work));
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(data[i], i == 1 ? 4.0 : 0.0, 1e-12) << i;
}

TEST(RealFft, LengthOneIsIdentityAndBadLengthsAreRefused)
{
    RealFftWork one;
    ASSERT_TRUE(InitRealFft(1, one));
    std::vector<double> data {2.5};
    EXPECT_TRUE(RealFftForward(data, one));
    EXPECT_TRUE(RealFftBackward(data, one));
    EXPECT_EQ(data[0], 2.5);

    RealFftWork none;
    EXPECT_FALSE(InitRealFft(0, none));
    EXPECT_FALSE(InitRealFft(-4, none));
    // A refused length leaves the work unprepared: its length stays 0 and a later transform is
    // refused too.
    EXPECT_EQ(none.Length(), 0);
    EXPECT_FALSE(RealFftForward(data, none));

    // Data of another length than the work was prepared for is left alone.
    RealFftWork eight;
    ASSERT_TRUE(InitRealFft(8, eight));
    std::vector<double> sixteen(16, 1.0);
    EXPECT_FALSE(RealFftForward(sixteen, eight));
    EXPECT_FALSE(RealFftBackward(sixteen, eight));
    EXPECT_EQ(sixteen, std::vector<double>(16, 1.0));
}

TEST(RealFft, UnpreparedWorkHasNoArraysAndRefusesToTransform)
{
    RealFftWork work;
    EXPECT_TRUE(work.Signal().empty());
    EXPECT_TRUE(work.Spectrum().empty());
    EXPECT_FALSE(work.Forward());
    EXPECT_FALSE(work.Backward());
    EXPECT_FALSE(InitRealFft(0, work));
    EXPECT_TRUE(work.Signal().empty());
    EXPECT_FALSE(work.Forward());
}

TEST(RealFft, WorksOfOneLengthAreIndependentAndReusable)
{
    // Two channels each own a work of the same length; interleaved use must not mix their data,
    // and a moved work keeps its transform.
    const int n = 512;
    RealFftWork left, right;
    ASSERT_TRUE(InitRealFft(n, left));
    ASSERT_TRUE(InitRealFft(n, right));
    const auto a = RandomSignal(n, 1);
    const auto b = RandomSignal(n, 2);
    const auto expectedA = DirectPackedDft(a);
    const auto expectedB = DirectPackedDft(b);
    for (int round = 0; round < 3; ++round) {
        auto da = a;
        auto db = b;
        ASSERT_TRUE(RealFftForward(da, left));
        ASSERT_TRUE(RealFftForward(db, right));
        for (int i = 0; i < n; ++i) {
            ASSERT_NEAR(da[i], expectedA[i], 1e-9);
            ASSERT_NEAR(db[i], expectedB[i], 1e-9);
        }
    }
    RealFftWork moved = std::move(left);
    EXPECT_EQ(moved.Length(), n);
    auto da = a;
    ASSERT_TRUE(RealFftForward(da, moved));
    EXPECT_NEAR(da[0], expectedA[0], 1e-9);
}

TEST(HammingWindow, FollowsItsFormulaAndIsSymmetric)
{
    std::vector<double> w(1024);
    HammingWindow(w);
    EXPECT_NEAR(w[0], 0.543478261 - 0.46, 1e-15);
    EXPECT_NEAR(w[1023], 0.543478261 - 0.46, 1e-12);
    for (size_t i = 0; i < w.size(); ++i) {
        EXPECT_NEAR(w[i], 0.543478261 - 0.46 * std::cos(2.0 * std::numbers::pi * i / 1023.0), 1e-12) << i;
        EXPECT_NEAR(w[i], w[1023 - i], 1e-12) << i;
    }
    // The peak lies near the middle, where the cosine approaches -1: 0.543478261 + 0.46 =
    // 1.003478261.
    EXPECT_LT(MaxAbs(w), 1.0035);

    // With one slot the formula's divisor, length minus one, is 0; the result just has to be
    // finite.
    std::vector<double> single(1);
    HammingWindow(single);
    EXPECT_TRUE(std::isfinite(single[0]));
}

} // namespace
} // namespace faceton
