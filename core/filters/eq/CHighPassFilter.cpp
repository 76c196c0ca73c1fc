/*
 * Fixes the Butterworth base to its high-pass kind; block processing is inherited.
 */
#include "core/filters/eq/CHighPassFilter.h"

namespace faceton {

CHighPassFilter::CHighPassFilter(const FilterEnvironment& env)
    : CButterworthFilter(env, IirKind::HighPass, kTypeId, "HiPassSet", "Hi Pass")
{
}

} // namespace faceton
