#include <gtest/gtest.h>

#include "platform/settingskit/XTOAuthAccountRedirectURLController.h"
#include "platform/settingskit/XTURLHandling.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

TEST(XTURLHandlingTests, AnItemSplitsIntoObjectAndANumberOrARowName) {
    struct Case {
        const char* item;
        const char* object;
        std::optional<double> offset;
        std::optional<std::string> row;
    };
    const Case cases[] = {
        {"GENERAL_LINK", "GENERAL_LINK", std::nullopt, std::nullopt},
        {"GENERAL_LINK#120", "GENERAL_LINK", 120, std::nullopt},
        {"GENERAL_LINK#-4.5", "GENERAL_LINK", -4.5, std::nullopt},
        {"ROOT#PRIVACY_ID", "ROOT", std::nullopt, "PRIVACY_ID"},
        {"A#12px", "A", std::nullopt, "12px"},
        {"A#", "A", std::nullopt, std::nullopt},
        {"#7", "", 7, std::nullopt},
        {"A#1#2", "A", std::nullopt, "1#2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        KQDictionary pair = ObjectAndOffsetForURLPair(c.item);
        EXPECT_EQ(pair[XTURLObjectKey].stringValue(), c.object);
        EXPECT_EQ(pair.contains(XTURLOffsetValueKey), c.offset.has_value());
        if (c.offset) { EXPECT_DOUBLE_EQ(pair[XTURLOffsetValueKey].doubleValue(), *c.offset); }
        EXPECT_EQ(pair.contains(XTURLOffsetItemKey), c.row.has_value());
        if (c.row) { EXPECT_EQ(pair[XTURLOffsetItemKey].stringValue(), *c.row); }
    }
}

TEST(XTURLHandlingTests, MalformedPercentEncodingGivesNoText) {
    EXPECT_EQ(XTStringByRemovingPercentEncoding("GENERAL_LINK%23120"), std::optional<std::string>("GENERAL_LINK#120"));
    EXPECT_EQ(XTStringByRemovingPercentEncoding("caf%C3%A9"), std::optional<std::string>("caf\xC3\xA9"));
    EXPECT_EQ(XTStringByRemovingPercentEncoding(""), std::optional<std::string>(""));
    for (const char* bad : {"%", "%2", "%zz1", "a%G0", "%C3", "%FF", "%C0%80"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(XTStringByRemovingPercentEncoding(bad), std::nullopt);
    }
}

class XTOAuthRedirectTests : public KQTestEnvironment {};

// A redirect is taken only by a wait it fits, the more specific of two, and once.
TEST_F(XTOAuthRedirectTests, ARedirectGoesToTheWaitItFitsOnce) {
    auto& redirects = XTOAuthAccountRedirectURLController::sharedInstance();
    const struct {
        const char* url;
        const char* takenBy;  // none: not taken
    } cases[] = {
        {"acct://host/cbx", nullptr},
        {"acct://host/cb?code=1", "short"},
        {"acct://host/cb/deep#state", "long"},
        {"acct://host/cb", "short"},
        {"other://host/cb", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::string taker;
        redirects.waitForRedirectURL("acct://host/cb", [&](const std::string&) { taker = "short"; });
        redirects.waitForRedirectURL("acct://host/cb/deep", [&](const std::string&) { taker = "long"; });
        EXPECT_EQ(redirects.handleOAuthRedirectURL(c.url), c.takenBy != nullptr);
        EXPECT_EQ(taker, c.takenBy ? c.takenBy : "");
    }
    redirects.cancelWaitForRedirectURL("acct://host/cb");
    redirects.cancelWaitForRedirectURL("acct://host/cb/deep");
    EXPECT_FALSE(redirects.handleOAuthRedirectURL("acct://host/cb")) << "no wait left";
}

}  // namespace
