#include "core/platform/WorkProgress.h"

#include <algorithm>
#include <utility>

namespace faceton {

WorkProgress::WorkProgress(Listener listener, int parts)
    : outer_(current_)
    , own_(true)
    , listener_(std::move(listener))
    , parts_(static_cast<uint64_t>(std::max(parts, 1)))
{
    current_ = this;
}

WorkProgress::WorkProgress(int parts)
    : outer_(current_)
    , parts_(static_cast<uint64_t>(std::max(parts, 1)))
{
    if (!outer_)
        return;
    outer_->nextPart_ = true;
    current_ = this;
}

WorkProgress::~WorkProgress()
{
    if (current_ != this)
        return;
    current_ = outer_;
    // A step is done when its scope ends, whether or not all its own steps had work to do.
    if (!own_ && shown_ < kUnits)
        Pass(kUnits);
}

void WorkProgress::Take(uint64_t done, uint64_t total)
{
    if (total == 0)
        return;
    // Within a loop done only grows: anything else is the next loop.
    if (part_ == 0 || nextPart_ || total != lastTotal_ || done <= lastDone_) {
        ++part_;
        nextPart_ = false;
    }
    lastDone_ = done;
    lastTotal_ = total;
    // Work beyond the steps declared leaves the share where it is rather than let it run back
    // or reach the whole before the end.
    if (part_ > parts_)
        return;
    const uint64_t within = std::min(done, total) * kUnits / total;
    Pass(((part_ - 1) * kUnits + within) / parts_);
}

void WorkProgress::Pass(uint64_t share)
{
    if (share <= shown_)
        return;
    shown_ = share;
    if (!own_)
        outer_->Take(share, kUnits);
    else if (listener_)
        listener_(share, kUnits);
}

} // namespace faceton
