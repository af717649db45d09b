/*
 * Makes two stackshot requests and checks that they are kept in call order with their reasons, and
 * that the first one's code is both stored and logged.
 */
#include <gtest/gtest.h>

#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/diagnostics/KQStackshot.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQStackshotTests : public KQTestEnvironment {};

TEST_F(KQStackshotTests, RequestsAreRecordedInOrderWithTheirCode) {
    KQStackshot::writeStackshotReportWithReasonExceptionCode("first", 0xcabfab77);
    KQStackshot::writeStackshotReportWithReasonExceptionCode("second", 1);
    auto requests = KQDiagnosticsTesting::stackshotRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].reason, "first");
    EXPECT_EQ(requests[0].exceptionCode, 0xcabfab77u);
    EXPECT_EQ(requests[1].reason, "second");
    // The log line gives the code in lowercase hex with a 0x prefix.
    EXPECT_TRUE(log().contains("Stackshot requested: first (0xcabfab77)"));
}

}  // namespace
