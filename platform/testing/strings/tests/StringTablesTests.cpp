/*
 * Runs the string key check over the source root with the owners from StringTableOwners and turns
 * each reported problem into a test failure. Setting KQ_STRINGS_VERBOSE also prints what the check
 * saw.
 */
#include <gtest/gtest.h>

#include <iostream>

#include "platform/core/KQString.h"

#include "platform/testing/strings/tests/StringTableOwners.h"

namespace {

TEST(StringTables, EveryKeyTheCodeAsksForHasItsText) {
    const KQStringKeyReport report = KQCheckStringKeys(KQ_SOURCE_ROOT, StringTableOwners());
    // A scan that found nothing would report no problems and pass.
    EXPECT_FALSE(report.uses.empty());
    for (const auto& problem : report.problems) ADD_FAILURE() << problem;
    if (getenv("KQ_STRINGS_VERBOSE"))
        for (const auto& line : report.unfollowed) std::cout << "unfollowed: " << line << "\n";
    if (getenv("KQ_STRINGS_VERBOSE"))
        for (const auto& line : report.lookups) std::cout << "lookup: " << line << "\n";
    // Newlines in the table become "|", so each use stays on one tab-separated line.
    if (getenv("KQ_STRINGS_VERBOSE"))
        for (const auto& use : report.uses)
            std::cout << "use:\t" << use.owner << "\t" << KQString::replaceAll(use.table, "\n", "|") << "\t" << use.key << "\t" << use.where << "\t"
                      << (use.arguments ? std::to_string(*use.arguments) : "") << "\n";
}

}  // namespace
