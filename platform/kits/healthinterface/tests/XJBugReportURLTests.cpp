// The bug-report address: every field as a query item, encoded so that a
// description's own "&", "=" or line breaks never add or cut fields.

#include <gtest/gtest.h>

#include "platform/kits/healthinterface/XJBugReportURL.h"

namespace {

TEST(XJBugReportURLTests, EveryFieldIsOneEncodedQueryItemInOrder) {
    XJBugReportDraft draft;
    draft.component = {"Rivora Records", "all", 7};
    draft.title = "[Feedback] ";
    draft.description = "a&b=c\n- no data";
    draft.autoDiagnostics = 2;
    const KQURL url = XJBugReportURLForDraft(draft);
    EXPECT_EQ(url.scheme(), XJBugReportURLScheme);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"componentName", "Rivora Records"}, {"componentVersion", "all"}, {"componentID", "7"}, {"title", "[Feedback] "},
        {"description", "a&b=c\n- no data"}, {"classification", "0"}, {"reproducibility", "0"}, {"autoDiagnostics", "2"},
    };
    auto items = url.queryItems();
    for (auto& item : items) item.second = KQURL::percentDecode(item.second);
    EXPECT_EQ(items, expected);
}

}  // namespace
