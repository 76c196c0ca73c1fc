#pragma once
// The building blocks the recursive filters share: a direct-form-II section of first to third
// order and the dispatch that gives each order a loop of its own.

#include <cstdint>
#include <type_traits>

namespace faceton {

enum class IirKind { LowPass, HighPass };

// Coefficients of w0 = x - b1*w1 - b2*w2 - b3*w3, y = a0*w0 + a1*w1 + a2*w2 + a3*w3; terms above
// the order are zero.
struct IirCoefficients {
    int order = 1;  // 1 ... 3
    double a[4] = {};
    double b[4] = {};  // b[0] unused (1)
};

// Delay values of one channel.
struct IirDelay {
    double w1 = 0.0;
    double w2 = 0.0;
    double w3 = 0.0;
};

// The order a slope choice selects: 0 first, 1 second, anything else third.
inline int OrderOfSlope(int32_t slope) { return slope == 0 ? 1 : slope == 1 ? 2 : 3; }

// Butterworth section of the given order at cut-off fc (Hz) for sample rate fs (Hz).
IirCoefficients DesignSection(IirKind kind, int order, double fc, double fs);

// One value through a section of order N (1 ... 3).
template<int N>
inline double RunSection(const IirCoefficients& c, IirDelay& d, double x)
{
    double w0 = x - c.b[1] * d.w1;
    if constexpr (N >= 2)
        w0 -= c.b[2] * d.w2;
    if constexpr (N >= 3)
        w0 -= c.b[3] * d.w3;
    double y = c.a[0] * w0 + c.a[1] * d.w1;
    if constexpr (N >= 2)
        y += c.a[2] * d.w2;
    if constexpr (N >= 3)
        y += c.a[3] * d.w3;
    d.w3 = d.w2;
    d.w2 = d.w1;
    d.w1 = w0;
    return y;
}

// Calls run with the section order as a compile-time constant, so each order gets a loop of its
// own: 1, 2, and 3 for anything else.
template<class Run>
inline int DispatchOrder(int order, Run&& run)
{
    switch (order) {
    case 1:
        return run(std::integral_constant<int, 1> {});
    case 2:
        return run(std::integral_constant<int, 2> {});
    default:
        return run(std::integral_constant<int, 3> {});
    }
}

}  // namespace faceton
