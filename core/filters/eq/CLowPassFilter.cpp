/*
 * Passes the low-pass kind and preset names to the base, overriding nothing.
 */
#include "core/filters/eq/CLowPassFilter.h"

namespace faceton {

CLowPassFilter::CLowPassFilter(const FilterEnvironment& env)
    : CButterworthFilter(env, IirKind::LowPass, kTypeId, "LowPassSet", "LowPass")
{
}

} // namespace faceton
