// The category-interaction metric: the category id travels only when set.

#include <gtest/gtest.h>

#include "platform/diagnostics/RecordsCategoryInteractionMetricEvent.h"

namespace {

TEST(RecordsCategoryInteractionMetricEventTest, TheCategoryIdIsWrittenOnlyWhenSet) {
    // Both cases run through the same encode and decode, so the optional field is the only
    // difference between them.
    for (bool optedIn : {false, true}) {
        SCOPED_TRACE(optedIn);
        auto event = RecordsCategoryInteractionMetricEvent::init();
        event->setType(1);
        if (optedIn) event->setCategoryId(11);
        auto decoded = RecordsCategoryInteractionMetricEvent::initWithData(event->data());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->type(), 1u);
        // Presence is checked rather than the value, since an id that was left out must differ
        // from one that was sent as 0.
        EXPECT_EQ(decoded->hasCategoryId(), optedIn);
        if (optedIn) { EXPECT_EQ(decoded->categoryId(), 11); }
    }
}

}  // namespace
