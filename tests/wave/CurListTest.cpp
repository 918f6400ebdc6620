/*
 * Checks a list of positions kept in ascending order, with an optional second row that carries a
 * value for each. Entries are numbered from 1, which leaves 0 free as Find's answer for nothing
 * below.
 */
#include "wave/CurList.h"

#include <gtest/gtest.h>

namespace vk27 {
namespace {

TEST(CurList, KeepsPositionsAscendingWithTheirValues)
{
    TRef<TCurList> list = New<TCurList>(2);
    list->Add(30, 3);
    list->Add(10, 1);
    list->Add(20, 2);
    // Equal positions keep the order in which they were added, so 2 comes before 22.
    list->Add(20, 22); // an equal position goes after the existing one
    ASSERT_EQ(list->Count(), 4);
    const std::int32_t positions[] = {10, 20, 20, 30};
    const std::int32_t values[] = {1, 2, 22, 3};
    for (std::int32_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(list->Get(i, 1), positions[i - 1]);
        EXPECT_EQ(list->Get(i, 2), values[i - 1]);
    }
    EXPECT_EQ(list->Get(0, 1), 0);
    EXPECT_EQ(list->Get(5, 1), 0);
}

TEST(CurList, RowsAreClampedAndRowTwoOfOneRowReadsRowOne)
{
    // The number of rows is held between 1 and 2, so 0 becomes 1 and 7 becomes 2.
    EXPECT_EQ(TRef<TCurList>(New<TCurList>(0))->RowCount(), 1);
    TRef<TCurList> list = New<TCurList>(7);
    EXPECT_EQ(list->RowCount(), 2);
    TRef<TCurList> single = New<TCurList>(1);
    single->Add(5, 99);
    EXPECT_EQ(single->Get(1, 2), 5);
}

TEST(CurList, FindAnswersTheLastPositionBelow)
{
    TRef<TCurList> list = New<TCurList>();
    EXPECT_EQ(list->Find(100), 0);
    for (std::int32_t p : {10, 20, 20, 30})
        list->Add(p);
    struct TCase {
        // The answer counts the positions strictly below: for 20 that is the 10 alone, for 21 it
        // is 10, 20 and 20, so 3.
        std::int32_t Position, Index;
    } const cases[] = {{5, 0}, {10, 0}, {11, 1}, {20, 1}, {21, 3}, {30, 3}, {31, 4}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Position);
        EXPECT_EQ(list->Find(c.Position), c.Index);
    }
}

TEST(CurList, ClearEmptiesAndTheListIsUsableAgain)
{
    TRef<TCurList> list = New<TCurList>(2);
    for (std::int32_t p = 0; p < 5000; ++p)
        list->Add(p, -p);
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    list->Add(7, 8);
    EXPECT_EQ(list->Get(1, 2), 8);
}

} // namespace
} // namespace vk27
