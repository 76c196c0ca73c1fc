// The share of work made of steps: one part per step, rising only, held when work comes that no
// step was declared for.

#include <gtest/gtest.h>

#include <vector>

#include "core/platform/WorkProgress.h"

namespace faceton::test {
namespace {

class WorkProgressTest : public ::testing::Test {
protected:
    WorkProgress::Listener Record()
    {
        return [this](uint64_t done, uint64_t total) {
            EXPECT_EQ(total, WorkProgress::kUnits);
            shares.push_back(done);
        };
    }

    std::vector<uint64_t> shares;
};

TEST_F(WorkProgressTest, LoopsThatStartOverAreTheNextStepAndNestedStepsShareTheirPart)
{
    {
        const WorkProgress listening(Record());
        const WorkProgress steps(2);
        WorkProgress::Report(1, 4);
        WorkProgress::Report(4, 4);
        // The same total again: a second loop, not more of the first.
        WorkProgress::Report(2, 4);
        WorkProgress::Report(4, 4);
    }
    EXPECT_EQ(shares, (std::vector<uint64_t> {1250, 5000, 7500, 10000}));
}

TEST_F(WorkProgressTest, AStepWithoutWorkCountsAsDoneAndUndeclaredWorkHoldsTheShare)
{
    {
        const WorkProgress listening(Record(), 3);
        WorkProgress::Report(50, 100);
        {
            const WorkProgress nothingToDo(2);
        }
        WorkProgress::Report(10, 20);
        // More loops than steps: the share neither runs back nor runs on to the whole.
        WorkProgress::Report(5, 30);
        WorkProgress::Report(29, 30);
        {
            const WorkProgress unshown(WorkProgress::Listener {});
            WorkProgress::Report(1, 2);
        }
    }
    EXPECT_EQ(shares, (std::vector<uint64_t> {1666, 6666, 8333}));
}

TEST_F(WorkProgressTest, WithNoOneListeningStepsAndReportsDoNothing)
{
    const WorkProgress steps(3);
    WorkProgress::Report(1, 2);
    const WorkProgress listening(Record());
    WorkProgress::Report(1, 2);
    EXPECT_EQ(shares, (std::vector<uint64_t> {5000}));
}

} // namespace
} // namespace faceton::test
