// The internal bug-report address: every field one encoded query item, so that
// a description's own "&", "=" or line breaks never add or cut fields, and the
// scheme and component come from our settings when they are set.

#include <gtest/gtest.h>

#include "platform/core/KQURL.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJInternalBugReportURL.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Builds the address from a report, parses it again with KQURL, and compares the decoded fields
// with what went in. The round trip is the point: an encoding mistake shows up as a changed,
// missing or additional item. The settings test writes user defaults between builds, so it also
// shows that they are read each time an address is made.
class XJInternalBugReportURLTest : public KQTestEnvironment {
protected:
    // The component travels as a pair, the settings key to look up and the value to use when that
    // setting gives nothing. The description holds the characters that would split a query if left
    // bare, and the title ends in a space that must survive.
    static XJInternalBugReport report() {
        return {.componentKey = XJBugReporterHealthRecordsFeedbackComponentKey,
                .componentDefault = XJBugReporterHealthRecordsFeedbackComponentDefault,
                .title = "[Feedback] ",
                .description = "a&b=c\n- no data",
                .classification = 9,
                .reproducibility = 6,
                .autoDiagnostics = 2};
    }
    static std::vector<std::pair<std::string, std::string>> decodedItems(const KQURL& url) {
        auto items = url.queryItems();
        // Decoding has to follow the splitting into items. Decoded first, the description's "&"
        // and "=" would read as separators and yield a false field "b" with the value "c".
        for (auto& item : items) item.second = KQURL::percentDecode(item.second);
        return items;
    }
};

TEST_F(XJInternalBugReportURLTest, EveryFieldIsOneEncodedQueryItemInOrder) {
    const auto url = KQURL::URLWithString(XJInternalBugReportURLString(report()));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), XJBugReporterURLSchemeDefault);
    // A list of pairs, not a map, so that order, duplicates and surplus fields all count in the
    // comparison.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"componentID", XJBugReporterHealthRecordsFeedbackComponentDefault},
        {"title", "[Feedback] "},
        {"description", "a&b=c\n- no data"},
        {"classification", "9"},
        {"reproducibility", "6"},
        {"autoDiagnostics", "2"},
    };
    EXPECT_EQ(decodedItems(*url), expected);
}

TEST_F(XJInternalBugReportURLTest, TheSchemeAndComponentAreOurSettingsAndAnEmptySettingKeepsTheDefault) {
    auto defaults = KQUserDefaults::standardUserDefaults();
    defaults->setObjectForKey(KQValue(std::string("tracker")), XJBugReporterURLSchemeKey);
    defaults->setObjectForKey(KQValue(std::string("42")), XJBugReporterHealthRecordsFeedbackComponentKey);
    auto url = KQURL::URLWithString(XJInternalBugReportURLString(report()));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "tracker");
    EXPECT_EQ(url->queryValue("componentID"), "42");

    // The settings are present but empty here, which is a different state from never having been
    // set; both must lead to the default.
    defaults->setObjectForKey(KQValue(std::string()), XJBugReporterURLSchemeKey);
    defaults->setObjectForKey(KQValue(std::string()), XJBugReporterHealthRecordsFeedbackComponentKey);
    url = KQURL::URLWithString(XJInternalBugReportURLString(report()));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), XJBugReporterURLSchemeDefault);
    EXPECT_EQ(url->queryValue("componentID"), XJBugReporterHealthRecordsFeedbackComponentDefault);
}

}  // namespace
