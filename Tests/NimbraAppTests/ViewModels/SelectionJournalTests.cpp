#include "NimbraApp/ViewModels/SelectionJournal.h"

#include <gtest/gtest.h>

namespace {

std::vector<QUuid> freshIDs(std::size_t count)
{
    std::vector<QUuid> ids(count);
    for (auto& id : ids)
        id = QUuid::createUuid();
    return ids;
}

} // namespace

TEST(SelectionJournal, GivesTheKnownChangesSinceARevisionAndNoneOnceAnyIsUnknown)
{
    SelectionJournal journal;
    EXPECT_EQ(journal.since(0)->size(), 0u);
    const auto a = freshIDs(2);
    const auto b = freshIDs(1);
    journal.record(a, true);
    journal.record(b, false);
    ASSERT_EQ(journal.revision(), 2u);
    const auto both = journal.since(0);
    ASSERT_TRUE(both && both->size() == 2);
    EXPECT_EQ((*both)[0].ids, a);
    EXPECT_TRUE((*both)[0].selected);
    EXPECT_EQ((*both)[1].ids, b);
    EXPECT_FALSE((*both)[1].selected);
    EXPECT_EQ(journal.since(1)->size(), 1u);
    EXPECT_EQ(journal.since(2)->size(), 0u);
    EXPECT_FALSE(journal.since(3)) << "a revision not reached yet";

    journal.recordUnknown();
    EXPECT_FALSE(journal.since(2)) << "the ids of the replacement are not known";
    journal.record(b, true);
    EXPECT_FALSE(journal.since(0));
    ASSERT_TRUE(journal.since(3));
    EXPECT_EQ(journal.since(3)->size(), 1u);
}

TEST(SelectionJournal, KeepsABoundedNumberOfIDs)
{
    SelectionJournal journal;
    journal.record(freshIDs(3000), true);
    journal.record(freshIDs(1000), true);
    EXPECT_TRUE(journal.since(0)) << "4096 ids are kept";
    journal.record(freshIDs(200), false);
    EXPECT_FALSE(journal.since(0)) << "the oldest change made room for the newest";
    ASSERT_TRUE(journal.since(1));
    EXPECT_EQ(journal.since(1)->size(), 2u);

    journal.record(freshIDs(5000), true);
    EXPECT_EQ(journal.revision(), 4u);
    EXPECT_FALSE(journal.since(3)) << "a change larger than the journal is not kept";
    EXPECT_EQ(journal.since(4)->size(), 0u);
}
