/*
 * Checks the default byte-count text against a table of counts, most of them next to a point where
 * the unit changes.
 */
#include "platform/intl/KQByteCountFormatter.h"

#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQByteCountFormatterTests : public KQTestEnvironment {};

TEST_F(KQByteCountFormatterTests, FileStyleDecimalUnits) {
    // Units step by 1000, and rounding can move a count up a unit: 999499 gives 999 KB, but 999500
    // would round to 1000 KB, so it reads 1.0 MB.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "Zero KB"},          {1, "1 byte"},          {999, "999 bytes"},     {1000, "1 KB"},
        {999499, "999 KB"},      {999500, "1.0 MB"},     {1500000, "1.5 MB"},    {2147483648ull, "2.1 GB"},
        {999950000000, "1.0 TB"}, {UINT64_MAX, "18.4 EB"},
    };
    for (const auto& [count, text] : cases) EXPECT_EQ(KQByteCountFormatter::stringFromByteCount(count), text) << count;
}

}  // namespace
