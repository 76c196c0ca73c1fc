/*
 * Measures how close a processed sound comes to its clean original: error energy overall and
 * around known clicks, spectral distance, and the level of a single line. The scores compare
 * samples at equal frame indices and do not look for a shift, so a delayed output has to go
 * through DelayFrames and Aligned first. The spectral measures and the delay search share one
 * in-place transform, which works on power-of-two lengths only. Where the output is too short, its
 * samples count as zero and so as error.
 */
#include "bench/quality/QualityScore.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace faceton::bench {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Takes a ratio of powers, not amplitudes: 0.1 gives -10 dB. Zero yields minus infinity, which
// callers pass on as a result.
double Db(double ratio)
{
    if (ratio <= 0)
        return -std::numeric_limits<double>::infinity();
    return 10 * std::log10(ratio);
}

// Divides by n rather than n - 1, the periodic form: copies shifted by n / 2 add up to exactly 1.
std::vector<double> Hann(size_t n)
{
    std::vector<double> w(n);
    for (size_t i = 0; i < n; ++i)
        w[i] = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) / static_cast<double>(n));
    return w;
}

// Power spectrum (bins 0 .. n/2) of one Hann-windowed frame starting at from.
std::vector<double> FramePower(const std::vector<double>& x, size_t from, const std::vector<double>& window)
{
    const size_t n = window.size();
    std::vector<double> re(n, 0.0), im(n, 0.0);
    // Samples beyond the end stay zero, so an empty channel gives a spectrum of zeros.
    for (size_t i = 0; i < n && from + i < x.size(); ++i)
        re[i] = x[from + i] * window[i];
    Fft(re, im);
    std::vector<double> power(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k)
        power[k] = re[k] * re[k] + im[k] * im[k];
    return power;
}

// The square of the sum, not the sum of squares: it scales the peak bin of a sine, while
// LineLevelDb needs the other for a whole lobe.
double WindowPower(const std::vector<double>& window)
{
    double sum = 0;
    for (const double w : window)
        sum += w;
    return sum * sum;
}

} // namespace

// Forward transform in place, without scaling. Both vectors must have the same power-of-two
// length.
void Fft(std::vector<double>& re, std::vector<double>& im)
{
    const size_t n = re.size();
    // Puts the input in bit-reversed order, with j counting as i does but from the top bit down.
    // For n = 8, index 1 swaps with 4 and 3 with 6; the test i < j keeps a pair from being swapped
    // back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    // Joins transforms of half the length into ones of length len, until one covers all n values.
    // Both inputs of a pair are read before either is overwritten.
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * kPi / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1, 0);
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> a(re[i + k], im[i + k]);
                const std::complex<double> b
                    = w * std::complex<double>(re[i + k + len / 2], im[i + k + len / 2]);
                re[i + k] = (a + b).real();
                im[i + k] = (a + b).imag();
                re[i + k + len / 2] = (a - b).real();
                im[i + k + len / 2] = (a - b).imag();
                w *= step;
            }
        }
    }
}

// The skip mask is either empty or has an entry for each clean frame. Plus infinity means no error
// was found, which is also the result when every frame is skipped.
double SnrDb(const Audio& clean, const Audio& out, const std::vector<bool>& skip)
{
    double signal = 0, error = 0;
    for (size_t c = 0; c < clean.channels.size(); ++c)
        for (size_t i = 0; i < clean.Frames(); ++i) {
            if (!skip.empty() && skip[i])
                continue;
            const double s = clean.channels[c][i];
            const double o = c < out.channels.size() && i < out.Frames() ? out.channels[c][i] : 0.0;
            signal += s * s;
            error += (o - s) * (o - s);
        }
    if (error == 0)
        return std::numeric_limits<double>::infinity();
    return Db(signal / error);
}

std::vector<bool> SpanMask(const std::vector<Span>& spans, size_t frames, size_t margin)
{
    std::vector<bool> mask(frames, false);
    for (const Span& s : spans) {
        // Start 100, length 10 and margin 20 mark frames 80 to 129; the comparison avoids an
        // unsigned underflow near the start.
        const size_t from = s.start > margin ? s.start - margin : 0;
        const size_t to = std::min(frames, s.start + s.length + margin);
        for (size_t i = from; i < to; ++i)
            mask[i] = true;
    }
    return mask;
}

// Each click is judged in its span widened by margin on both sides. Windows that overlap would
// count their shared samples twice in the totals.
ClickScore ScoreClicks(const Audio& clean, const Audio& impaired, const Audio& out,
    const std::vector<Span>& spans, size_t margin)
{
    ClickScore score;
    double injectedTotal = 0, leftTotal = 0;
    size_t fixed = 0;
    const size_t frames = clean.Frames();
    for (const Span& s : spans) {
        const size_t from = s.start > margin ? s.start - margin : 0;
        const size_t to = std::min(frames, s.start + s.length + margin);
        double injected = 0, left = 0;
        for (size_t c = 0; c < clean.channels.size(); ++c)
            for (size_t i = from; i < to; ++i) {
                const double d = impaired.channels[c][i] - clean.channels[c][i];
                const double o = i < out.Frames() ? out.channels[c][i] : 0.0;
                injected += d * d;
                left += (o - clean.channels[c][i]) * (o - clean.channels[c][i]);
            }
        injectedTotal += injected;
        leftTotal += left;
        // A click counts as fixed when its error energy has fallen by at least 10 dB; any error
        // the filter itself adds within the window counts against it.
        if (left * 10 <= injected)
            ++fixed;
    }
    score.fixedShare = spans.empty() ? 1.0 : static_cast<double>(fixed) / static_cast<double>(spans.size());
    // With nothing injected there is no ratio to form, and 0 dB is reported.
    score.energyLeftDb = injectedTotal > 0 ? Db(leftTotal / injectedTotal) : 0;
    score.snrOutsideDb = SnrDb(clean, out, SpanMask(spans, frames, margin));
    return score;
}

// Averages, over all frames that are not silent in the clean sound, the RMS difference in dB
// between the two spectra. Doubling the amplitude gives about 6 dB where the bins lie above the
// floor. A result of 0 can also mean that no frame was loud enough or long enough to compare.
double LogSpectralDistanceDb(const Audio& clean, const Audio& out)
{
    constexpr size_t n = 2048, hop = 1024;
    const std::vector<double> window = Hann(n);
    const double norm = WindowPower(window) / 4; // a full-scale sine's peak bin
    const double floor = 1e-10 * norm; // -100 dBFS
    double sum = 0;
    size_t count = 0;
    for (size_t c = 0; c < clean.channels.size(); ++c)
        for (size_t from = 0; from + n <= clean.Frames(); from += hop) {
            double meanSquare = 0;
            for (size_t i = 0; i < n; ++i)
                meanSquare += clean.channels[c][from + i] * clean.channels[c][from + i];
            // A full-scale sine's mean square is 1/2: below -70 dBFS the frame counts as silence.
            if (meanSquare / n < 0.5e-7)
                continue;
            const auto pc = FramePower(clean.channels[c], from, window);
            const auto po = FramePower(
                c < out.channels.size() ? out.channels[c] : std::vector<double> {}, from, window);
            double d2 = 0;
            // Starts at 1 to leave out the constant component. Raising both powers to the floor
            // makes bins that are inaudible in both sounds count as equal and keeps zeros out of
            // the ratio.
            for (size_t k = 1; k < pc.size(); ++k) {
                const double d = Db(std::max(pc[k], floor) / std::max(po[k], floor));
                d2 += d * d;
            }
            sum += std::sqrt(d2 / static_cast<double>(pc.size() - 1));
            ++count;
        }
    return count ? sum / static_cast<double>(count) : 0;
}

double LineLevelDb(const Audio& audio, double frequency, double halfWidth)
{
    constexpr size_t n = 65536, hop = n / 2;
    const std::vector<double> window = Hann(n);
    // Power of a sine of amplitude 1 summed over its positive-frequency lobe (Parseval):
    // n * sum(w^2) / 4.
    double w2 = 0;
    for (const double w : window)
        w2 += w * w;
    const double fullScale = static_cast<double>(n) * w2 / 4;
    const double binHz = static_cast<double>(audio.rate) / n;
    // Rounded outwards so that the band is covered: at 44.1 kHz a bin is about 0.673 Hz, and 50 Hz
    // with a half width of 1 takes bins 72 to 76.
    const size_t lo = static_cast<size_t>(std::max(0.0, std::floor((frequency - halfWidth) / binHz)));
    const size_t hi = static_cast<size_t>(std::ceil((frequency + halfWidth) / binHz));
    double total = 0;
    size_t segments = 0;
    for (const auto& x : audio.channels)
        for (size_t from = 0; from + n <= x.size(); from += hop) {
            const auto p = FramePower(x, from, window);
            for (size_t k = lo; k <= hi && k < p.size(); ++k)
                total += p[k];
            ++segments;
        }
    // A sound shorter than 65536 frames has no full segment and therefore no level.
    if (segments == 0)
        return -std::numeric_limits<double>::infinity();
    return Db(total / static_cast<double>(segments) / fullScale);
}

// Finds the shift with the strongest cross-correlation. A positive result means that out is late.
// On a tie the lowest lag wins, so silence returns -maxLag.
long DelayFrames(const Audio& reference, const Audio& out, long maxLag)
{
    constexpr size_t n = 1 << 19; // about 12 s at 44.1 kHz, zero-padded against wrap-around
    // Only the first half of the buffer is filled; the zeros after it keep lags of up to n / 2 in
    // either direction apart.
    const size_t use = std::min({reference.Frames(), out.Frames(), n / 2});
    std::vector<double> ar(n, 0.0), ai(n, 0.0), br(n, 0.0), bi(n, 0.0);
    for (size_t i = 0; i < use; ++i) {
        for (const auto& ch : reference.channels)
            ar[i] += ch[i];
        for (const auto& ch : out.channels)
            br[i] += ch[i];
    }
    Fft(ar, ai);
    Fft(br, bi);
    // conj(A) * B, transformed back by the forward transform of the conjugate.
    std::vector<double> cr(n), ci(n);
    for (size_t k = 0; k < n; ++k) {
        cr[k] = ar[k] * br[k] + ai[k] * bi[k];
        ci[k] = -(ar[k] * bi[k] - ai[k] * br[k]);
    }
    // The factor n left in the result does not move the maximum, so it is not divided out.
    Fft(cr, ci);
    long best = 0;
    double bestValue = -std::numeric_limits<double>::infinity();
    for (long lag = -maxLag; lag <= maxLag; ++lag) {
        // Negative lags sit at the end of the circular result: -3 is read at n - 3.
        const double v = cr[static_cast<size_t>((lag + static_cast<long>(n)) % static_cast<long>(n))];
        if (v > bestValue) {
            bestValue = v;
            best = lag;
        }
    }
    return best;
}

Audio Aligned(const Audio& out, long lag, size_t frames)
{
    Audio a;
    a.rate = out.rate;
    for (const auto& ch : out.channels) {
        std::vector<double> x(frames, 0.0);
        for (size_t i = 0; i < frames; ++i) {
            // Signed, since a negative lag points before the start. With a lag of 3, frame 0 takes
            // sample 3 of out, and frames without a source stay zero.
            const long j = static_cast<long>(i) + lag;
            if (j >= 0 && static_cast<size_t>(j) < ch.size())
                x[i] = ch[static_cast<size_t>(j)];
        }
        a.channels.push_back(std::move(x));
    }
    return a;
}

} // namespace faceton::bench
