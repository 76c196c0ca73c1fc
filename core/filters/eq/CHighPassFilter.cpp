#include "core/filters/eq/CHighPassFilter.h"

namespace faceton {

CHighPassFilter::CHighPassFilter(const FilterEnvironment& env) : CButterworthFilter(env, IirKind::HighPass)
{
    typeId_ = 12;
    sectionBase_ = "HiPassSet";
    displayName_ = "Hi Pass";
}

}  // namespace faceton
