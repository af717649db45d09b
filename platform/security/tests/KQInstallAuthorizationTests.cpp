#include "platform/security/KQInstallAuthorization.h"

#include "platform/security/KQInstallAuthorizationTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQInstallAuthorizationTests : public KQTestEnvironment {};

TEST_F(KQInstallAuthorizationTests, TicketsComeOnlyFromTheSignOnService) {
    KQData ticket{1, 2, 3};
    KQErrorRef error = KQError::make("stale", 1);
    // No service: refused, nothing built in.
    EXPECT_EQ(KQInstallAuthorization::createSSOServiceTicket(nullptr, &ticket, &error), KQInstallAuthorizationNoService);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), KQInstallAuthorizationErrorDomain);
    EXPECT_EQ(ticket, (KQData{1, 2, 3}));

    KQInstallAuthorizationTesting::setTicket(KQData{7, 7});
    EXPECT_EQ(KQInstallAuthorization::createSSOServiceTicket(nullptr, &ticket, &error), 0);
    EXPECT_EQ(ticket, (KQData{7, 7}));
    EXPECT_FALSE(error);

    KQInstallAuthorizationTesting::failNextRequest(-25293, KQError::make("auth", -25293));
    EXPECT_EQ(KQInstallAuthorization::createSSOServiceTicket(nullptr, &ticket, &error), -25293);
    EXPECT_EQ(error->code(), -25293);
    EXPECT_EQ(KQInstallAuthorization::createSSOServiceTicket(nullptr, &ticket, &error), 0);
    EXPECT_EQ(KQInstallAuthorizationTesting::requestCount(), 4);
}

}  // namespace
