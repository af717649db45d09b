// The authorization record a page changes and the access row.

#include <gtest/gtest.h>

#include "health/ViewControllers/Sources/QVAccessTableViewCell.h"
#include "health/ViewControllers/Sources/QVAuthorizationRecord.h"
#include "platform/core/KQException.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLabel.h"

namespace {

class QVAuthorizationRecordTest : public KQTestEnvironment {};

TEST_F(QVAuthorizationRecordTest, TheStatusChangesWhileTheRequestsStayThePlatformRecords) {
    struct Case {
        bool sharing, reading;
    };
    // Sharing alone, reading alone and both together, so a record that swapped the two flags or
    // tied them to each other would fail.
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        // The starting status is the same even where reading was not requested, so the record has
        // to carry it over instead of working it out from the requests.
        auto platform = _XJAuthorizationRecord::initWithStatusRequestedSharingRequestedReading(
            XJAuthorizationStatusReadingAllowed, c.sharing, c.reading);
        auto record = QVAuthorizationRecord::initWithInternalAuthorizationRecord(platform);
        EXPECT_EQ(record->status(), XJAuthorizationStatusReadingAllowed);
        record->setStatus(XJAuthorizationStatusNeitherAllowed);
        EXPECT_EQ(record->status(), XJAuthorizationStatusNeitherAllowed);
        EXPECT_EQ(platform->status(), XJAuthorizationStatusReadingAllowed) << "the platform record is untouched";
        // Read after the status has changed, which shows that setStatus leaves both requests
        // alone.
        EXPECT_EQ(record->requestedSharing(), c.sharing);
        EXPECT_EQ(record->requestedReading(), c.reading);
    }
    try {
        // A record needs a platform record behind it, so the plain init throws. FAIL is reached
        // only if it returns, and it then leaves the test at once.
        QVAuthorizationRecord::init();
        FAIL();
    } catch (const KQException& e) {
        EXPECT_EQ(e.name(), KQInvalidArgumentException);
        EXPECT_EQ(e.reason(), "The -init method is not available on QVAuthorizationRecord");
    }
}

TEST_F(QVAuthorizationRecordTest, TheAccessRowLeadsToDataSourcesAndAccess) {
    auto cell = QVAccessTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default,
                                                                    QVAccessTableViewCell::defaultReuseIdentifier());
    EXPECT_EQ(cell->reuseIdentifier(), "QVAccessTableViewCell");
    EXPECT_EQ(cell->text(), "Data Sources & Access");
    EXPECT_EQ(cell->textLabel()->text(), "Data Sources & Access") << "the label is what shows";
    // The cell is made with the default style and nothing else is set here, so the arrow, like the
    // text, comes from the cell itself.
    EXPECT_EQ(cell->accessoryType(), UXTableViewCellAccessoryType::DisclosureIndicator);
}

}  // namespace
