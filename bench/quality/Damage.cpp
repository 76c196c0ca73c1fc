/*
 * Damages a sound in memory by adding clicks, hiss or hum to its samples in place. Each function
 * seeds its own generator, so its draws do not depend on what ran before it. Every sum is held to
 * full scale, so the order of calls can matter once samples reach the limit. Only the clicks
 * report where they went, as spans counted in frames.
 */
#include "bench/quality/Damage.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace faceton::bench {

namespace {

constexpr double kPi = 3.14159265358979323846;

double Amplitude(double levelDb)
{
    return std::pow(10.0, levelDb / 20);
}

// The bounds are uneven because the largest positive 16-bit value lies one step below 1.0.
double Limited(double v)
{
    return std::clamp(v, -1.0, 32767.0 / 32768.0);
}

} // namespace

std::vector<Span> InjectClicks(Audio& audio, const ClickDamage& damage)
{
    std::mt19937 random(damage.seed);
    const size_t frames = audio.Frames();
    std::vector<Span> spans;
    // The upper bound is an unsigned subtraction, so the sound needs at least from + 2 * minGap +
    // maxLength frames, 4040 with the defaults.
    std::uniform_int_distribution<size_t> place(
        damage.from + damage.minGap, frames - damage.minGap - damage.maxLength);
    std::uniform_int_distribution<int> length(damage.minLength, damage.maxLength);
    std::uniform_real_distribution<double> amplitude(damage.minAmplitude, damage.maxAmplitude);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // At most 100 tries per wanted click: a crowded sound ends with fewer spans than count instead
    // of looping forever.
    for (int attempt = 0; static_cast<int>(spans.size()) < damage.count && attempt < damage.count * 100;
         ++attempt) {
        const Span s {place(random), static_cast<size_t>(length(random))};
        // With a gap of 2000, a click at 10000 of length 40 lets the next one start at 12040 or
        // later.
        const bool clear = std::none_of(spans.begin(), spans.end(), [&](const Span& o) {
            return s.start < o.start + o.length + damage.minGap
                && o.start < s.start + s.length + damage.minGap;
        });
        if (!clear)
            continue;
        const double peak = amplitude(random) * (unit(random) < 0.5 ? -1 : 1);
        for (size_t c = 0; c < audio.channels.size(); ++c) {
            const double share = 0.7 + 0.3 * unit(random);
            for (size_t i = 0; i < s.length; ++i) {
                // A sharp rise and a ragged decay, as a dust particle gives.
                const double t = (static_cast<double>(i) + 0.5) / static_cast<double>(s.length);
                // The square root moves the crest to a quarter of the length; a one-frame click
                // has t = 0.5 and a sine of about 0.80.
                const double shape = std::sin(kPi * std::sqrt(t)) * (0.75 + 0.25 * unit(random));
                double& v = audio.channels[c][s.start + i];
                v = Limited(v + peak * share * shape);
            }
        }
        spans.push_back(s);
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    return spans;
}

void AddHiss(Audio& audio, double levelDb, bool pink, uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    // A full-scale sine has an RMS of 0.707, so 0 dB maps to that and not to 1.
    const double rms = Amplitude(levelDb) / std::sqrt(2.0);
    for (auto& ch : audio.channels) {
        std::vector<double> noise(ch.size());
        // Pink by the usual sum of first-order sections over a white source.
        double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
        double power = 0;
        for (double& n : noise) {
            const double w = gauss(random);
            if (pink) {
                b0 = 0.99886 * b0 + w * 0.0555179;
                b1 = 0.99332 * b1 + w * 0.0750759;
                b2 = 0.96900 * b2 + w * 0.1538520;
                b3 = 0.86650 * b3 + w * 0.3104856;
                b4 = 0.55000 * b4 + w * 0.5329522;
                b5 = -0.7616 * b5 - w * 0.0168980;
                n = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
                // Set after n is formed, so b6 adds the previous white value, not the current one.
                b6 = w * 0.115926;
            } else {
                n = w;
            }
            power += n * n;
        }
        // Scaling by the measured power gives each channel the wanted level whatever the pink
        // sections' gain; only the limiting can change it.
        const double scale = rms / std::sqrt(power / static_cast<double>(noise.size()));
        for (size_t i = 0; i < ch.size(); ++i)
            ch[i] = Limited(ch[i] + noise[i] * scale);
    }
}

void AddHum(Audio& audio, double fundamental, int highest, double levelDb, double drift, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> phase(0.0, 2 * kPi);
    const double a = Amplitude(levelDb);
    // Drawn once, before the channel loop, so all channels carry the same hum.
    std::vector<double> phases(static_cast<size_t>(highest));
    for (double& p : phases)
        p = phase(random);
    for (auto& ch : audio.channels) {
        double cycle = 0; // of the fundamental, in radians
        for (size_t i = 0; i < ch.size(); ++i) {
            const double t = static_cast<double>(i) / audio.rate;
            const double f = fundamental + drift * std::sin(2 * kPi * t / 20);
            double v = 0;
            for (int k = 1; k <= highest; ++k)
                v += a * std::sin(k * cycle + phases[static_cast<size_t>(k - 1)]);
            ch[i] = Limited(ch[i] + v);
            // Summing the phase step by step keeps the wave continuous while f drifts, and k *
            // cycle keeps each harmonic at exactly k times the fundamental.
            cycle += 2 * kPi * f / audio.rate;
        }
    }
}

} // namespace faceton::bench
