/*
 * Chooses the closed-form design for a filter kind and order and packs its results into one
 * coefficient set, whose unused terms keep their zero defaults.
 */
#include "core/dsp/IirSection.h"

#include "core/dsp/IirDesign.h"

namespace faceton {

IirCoefficients DesignSection(IirKind kind, int order, double fc, double fs)
{
    IirCoefficients c;
    c.order = order;
    double* a = c.a;
    double* b = c.b;
    const bool low = kind == IirKind::LowPass;
    switch (order) {
    case 1:
        low ? DesignLowPass1(fc, fs, a[0], a[1], b[1]) : DesignHighPass1(fc, fs, a[0], a[1], b[1]);
        break;
    case 2:
        low ? DesignLowPass2(fc, fs, a[0], a[1], a[2], b[1], b[2])
            : DesignHighPass2(fc, fs, a[0], a[1], a[2], b[1], b[2]);
        break;
    default:
        // Records the order really designed: a request for 0 or 5 yields a third-order section,
        // matching the fallback of DispatchOrder.
        c.order = 3;
        low ? DesignLowPass3(fc, fs, a[0], a[1], a[2], a[3], b[1], b[2], b[3])
            : DesignHighPass3(fc, fs, 0, a[0], a[1], a[2], a[3], b[1], b[2], b[3]);
        break;
    }
    return c;
}

}  // namespace faceton
