#pragma once
// How far long work has got, for a front end that wants to show it (a progress line, the status
// bar). The loops that do the work report their own units through WorkProgress::Report; a front
// end that listens installs a scope on its thread for the time of a command. Nothing is threaded
// through the signatures in between, and with no one listening a report costs one load of a
// thread-local pointer.
//
// An operation of several steps (an undo copy, the edit, the envelope) declares how many there
// are with a scope of its own, so that its share rises once from 0 to the whole instead of
// starting over with each step. Each step is an equal part: the share says how many steps are
// done, not how much time is left. Scopes live on one thread and end in the reverse order of
// their start, as RAII objects do.

#include <cstdint>
#include <functional>

namespace faceton {

class WorkProgress {
public:
    // The listener hears the share done in these units; kUnits is the whole.
    static constexpr uint64_t kUnits = 10000;
    using Listener = std::function<void(uint64_t done, uint64_t total)>;

    // Passes what the work on this thread reports to listener while it lives, made of parts steps.
    // An empty listener keeps the reports from whoever listens outside the scope.
    explicit WorkProgress(Listener listener, int parts = 1);
    // The step of the enclosing work that begins now, itself made of parts steps; it counts as done
    // when the scope ends. Does nothing when no one listens.
    explicit WorkProgress(int parts);
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // A loop has done done of total units, reported after each portion of its work. A report that
    // does not go on from the last one (a new total, or done no larger) is the next step's.
    static void Report(uint64_t done, uint64_t total)
    {
        if (WorkProgress* listening = current_)
            listening->Take(done, total);
    }

private:
    void Take(uint64_t done, uint64_t total);
    void Pass(uint64_t share);

    static inline thread_local WorkProgress* current_ = nullptr;

    WorkProgress* outer_ = nullptr;
    const bool own_ = false; // installed by a listener, not a step of the enclosing work
    Listener listener_;
    const uint64_t parts_;
    uint64_t part_ = 0; // the step running now, counted from 1; 0 before the first report
    bool nextPart_ = false; // a scope of its own has begun the next step
    uint64_t lastDone_ = 0;
    uint64_t lastTotal_ = 0;
    uint64_t shown_ = 0; // the share passed on last
};

} // namespace faceton
