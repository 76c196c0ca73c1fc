#include "core/filters/eq/CLowPassFilter.h"

namespace faceton {

CLowPassFilter::CLowPassFilter(const FilterEnvironment& env) : CButterworthFilter(env, IirKind::LowPass)
{
    typeId_ = 19;
    sectionBase_ = "LowPassSet";
    displayName_ = "LowPass";
}

}  // namespace faceton
