// The devices section of the Sources tab: the merge of device sources with
// peripherals and gym equipment, the phone's row, the page each row opens and
// failed fetches.

#include <gtest/gtest.h>

#include "health/QVProfile.h"
#include "health/ViewControllers/Sources/QVDeviceSourcesListTableViewSection.h"
#include "health/ViewControllers/Sources/QVStoredDataByCategoryViewController.h"
#include "health/Views/TableView Cells/QVSpinnerTableViewCell.h"
#include "health/tests/QVDataListTestSupport.h"
#include "health/tests/QVSectionTestSupport.h"
#include "platform/kits/healthinterface/XJIngestSettingsPages.h"
#include "platform/log/KQLogTesting.h"
#include "platform/motion/KQMotionTesting.h"
#include "platform/stores/health/XJHealthPeripheralsTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLabel.h"

namespace {

// Checks the devices section from the outside: test data goes into the store and peripheral hooks,
// a fetch makes the section read it, and the assertions look at row texts, accessories and the
// pages pushed on the test owner. The data has to be registered before the fetch that should see
// it, because rows change when the answers arrive. A device source can also exist as a Bluetooth
// peripheral with its own device record, so much of the setup is about which of the two supplies
// the row. Failures are armed for one coming call and then checked through the captured log.
class Section : public QVDeviceSourcesListTableViewSection {};

class QVDeviceSourcesListTableViewSectionTest : public KQTestEnvironment {
protected:
    // Nothing is fetched here, so a test can still see the loading row before its first fetch.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        owner->setProfile(QVTestKeepProfile(QVProfile::_initWithHealthStore(XJHealthStore::init())));
        section->initWithDelegateAtSection(owner, 1);
    }
    static XJSourceRef deviceSource(const std::string& name, const std::string& bundleIdentifier) {
        // The false says the source is not an application. A source made with true, such as "An
        // App" below, stays out of the section.
        auto source = XJSource::initWithNameBundleIdentifierIsApplication(name, bundleIdentifier, false);
        XJHealthStoreTesting::addSource(source);
        return source;
    }
    static XJDeviceRef device(XJDevice::Properties properties) {
        auto made = XJDevice::initWithProperties(std::move(properties));
        XJHealthStoreTesting::addDevice(made);
        return made;
    }
    // A Bluetooth peripheral of type 0 and its device.
    static KQUUID peripheral(XJDevice::Properties properties) {
        const KQUUID identifier = KQUUID::random();
        XJHealthPeripheralsTesting::addPeripheral(XJHealthPeripheral::initWithIdentifierType(identifier, XJHealthPeripheralTypeDevice));
        // The UUID string joins the device record to its peripheral. It replaces a local
        // identifier given by the caller, and must be set before the properties are moved into the
        // device.
        properties.localIdentifier = identifier.UUIDString();
        device(std::move(properties));
        return identifier;
    }
    // The answers come back through the run loop, so rows read before it is idle would still be
    // the old ones.
    void fetch() {
        section->reloadSources();
        runUntilIdle();
    }
    std::vector<std::string> rows() { return QVTestSectionRowTexts(*section, *owner->table); }
    // Compares the start of the line, since the error's own text follows the comma. The whole
    // capture is searched, so a line from an earlier fetch matches too; the last test uses a
    // different prefix for each failure.
    static bool logged(const KQLogCapture& capture, const std::string& prefix) {
        for (const auto& line : capture.linesAtLevel(KQLogLevel::Error))
            if (line.fullText.starts_with(prefix)) return true;
        return false;
    }
    std::shared_ptr<QVTestSectionOwner> owner = std::make_shared<QVTestSectionOwner>();
    std::shared_ptr<Section> section = std::make_shared<Section>();
};

TEST_F(QVDeviceSourcesListTableViewSectionTest, DeviceSourcesAndPeripheralsMergeIntoOneSortedList) {
    EXPECT_FALSE(section->identifiers());
    ASSERT_EQ(section->numberOfRows(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<QVSpinnerTableViewCell>(section->cellForRowTable(0, *owner->table))) << "loading";

    fetch();
    // An empty result is not the same as no result: the identifiers are now set though empty, and
    // the spinner gives way to a "None" row that refuses selection.
    ASSERT_TRUE(section->identifiers());
    EXPECT_EQ(rows(), (std::vector<std::string>{"None"}));
    EXPECT_EQ(section->willSelectRow(0), std::nullopt);

    XJHealthStoreTesting::addSource(XJSource::initWithNameBundleIdentifierIsApplication("An App", "com.example.app", true));
    auto gymSource = deviceSource("Gym", "com.example.gym");
    // The gym source is no application either, so this flag is what keeps it out of the list.
    gymSource->_setConnectedGymSource(true);
    const KQUUID strap = peripheral({"Strap device", "Strapco"});
    // The bundle identifier equals the peripheral's UUID string, which makes the two one entry.
    // The row shows the source's name, "Strap", and not "Strap device".
    deviceSource("Strap", strap.UUIDString());
    peripheral({"", ""});
    // Type 1 is not looked up as a device.
    const KQUUID other = KQUUID::random();
    XJHealthPeripheralsTesting::addPeripheral(XJHealthPeripheral::initWithIdentifierType(other, 1));
    // This peripheral has a matching device, so its absence from the rows comes from its type and
    // not from a failed match.
    device({"Other", "Otherco", "", "", "", other.UUIDString()});
    // Gym devices share one fixed local identifier and need no peripheral. Their text is
    // manufacturer then name ("Treadco Runner"), whichever of the two is filled ("Rowco", "bike"),
    // or else the model ("Scale model").
    device({"Runner", "Treadco", "", "", "", XJDeviceConnectedGymIdentifier});
    device({"", "Rowco", "", "", "", XJDeviceConnectedGymIdentifier});
    device({"bike", "", "", "", "", XJDeviceConnectedGymIdentifier});
    device({"", "", "Scale model", "", "", XJDeviceConnectedGymIdentifier});

    fetch();
    EXPECT_EQ(rows(), (std::vector<std::string>{"", "bike", "Rowco", "Scale model", "Strap", "Treadco Runner"}))
        << "no apps, no gym source, the strap once under its source, sorted ignoring case";
    // The strap's source supplies this identifier; the nameless peripheral and the gym devices add
    // none.
    EXPECT_EQ(*section->identifiers(), (std::set<std::string>{strap.UUIDString()}));
    // Row 4 is "Strap". The merged entry carries the source and no device, so it is handled as a
    // source when tapped.
    EXPECT_TRUE(section->_sourceForRow(4)->source());
    EXPECT_FALSE(section->_sourceForRow(4)->device());
}

TEST_F(QVDeviceSourcesListTableViewSectionTest, ThePhonesRowNeedsStepCounting) {
    auto phone = deviceSource("This Phone", "com.orvane.health.phone");
    phone->_setLocalDevice(true);
    for (const bool available : {false, true}) {
        KQMotionTesting::setStepCountingAvailable(available);
        // The section is fetched again after the switch, and the cell made anew, so both passes
        // read the current setting.
        fetch();
        auto cell = section->cellForRowTable(0, *owner->table);
        EXPECT_EQ(cell->accessoryType(),
                  available ? UXTableViewCellAccessoryType::DisclosureIndicator : UXTableViewCellAccessoryType::None);
        EXPECT_EQ(cell->selectionStyle(), available ? UXTableViewCellSelectionStyle::Default : UXTableViewCellSelectionStyle::None);
        EXPECT_EQ(section->willSelectRow(0), available ? std::optional<int64_t>(0) : std::nullopt);
    }
}

TEST_F(QVDeviceSourcesListTableViewSectionTest, EachEntryOpensThePageThatFitsIt) {
    auto watch = deviceSource("a watch", "com.orvane.health.watch");
    watch->_setOrvaneWatch(true);
    // This source and the next differ in name and bundle identifier alone, yet one opens the
    // ingest settings and the other the local device's data.
    auto thirdParty = deviceSource("b band", "com.example.band");
    auto firstParty = deviceSource("c phone", "com.orvane.health.phone");
    auto gym = device({"runner", "d Treadco", "", "", "", XJDeviceConnectedGymIdentifier});
    // With name and manufacturer empty the model is shown. Its percent signs must come out
    // unchanged, which fails if the text is ever used as a format string.
    auto strap = peripheral({"", "", "e %@ %n"});
    fetch();
    ASSERT_EQ(rows(), (std::vector<std::string>{"a watch", "b band", "c phone", "d Treadco runner", "e %@ %n"}));

    // The names start with a to e, so the sorted rows match the order of creation and row n pushes
    // page n.
    for (uint64_t row = 0; row < 5; ++row) {
        std::optional<std::pair<bool, bool>> done;
        section->didSelectRowRepresentedByCellWithCompletion(row, nullptr, [&](bool d, bool a) { done = {d, a}; });
        // The completion has to run before the call returns; otherwise done is still empty and the
        // comparison fails.
        EXPECT_EQ(done, std::make_pair(true, false)) << row;
    }
    ASSERT_EQ(owner->pushed.size(), 5u);
    auto watchPage = std::dynamic_pointer_cast<QVWatchStoredDataViewController>(owner->pushed[0]);
    ASSERT_TRUE(watchPage);
    EXPECT_EQ(watchPage->source(), watch);
    EXPECT_EQ(watchPage->profile(), owner->profile());
    auto ingest = std::dynamic_pointer_cast<XJSourceIngestSettingsViewController>(owner->pushed[1]);
    ASSERT_TRUE(ingest);
    EXPECT_EQ(ingest->source(), thirdParty);
    EXPECT_EQ(ingest->healthStore(), owner->profile()->healthStore());
    auto local = std::dynamic_pointer_cast<QVLocalDeviceStoredDataViewController>(owner->pushed[2]);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->source(), firstParty);
    auto gymPage = std::dynamic_pointer_cast<QVDeviceStoredDataViewController>(owner->pushed[3]);
    ASSERT_TRUE(gymPage);
    EXPECT_EQ(gymPage->device(), gym);
    EXPECT_EQ(gymPage->displayName(), "d Treadco runner");
    EXPECT_EQ(gymPage->profile(), owner->profile());
    auto deviceIngest = std::dynamic_pointer_cast<XJDeviceIngestSettingsViewController>(owner->pushed[4]);
    ASSERT_TRUE(deviceIngest);
    EXPECT_EQ(deviceIngest->device()->localIdentifier(), strap.UUIDString());
    EXPECT_EQ(deviceIngest->displayTypeController(), owner->profile()->displayTypeController());

    std::optional<std::pair<bool, bool>> done;
    // Rows run from 0 to 4. Row 5 pushes nothing but must still call the completion, this time
    // with true as the second value.
    section->didSelectRowRepresentedByCellWithCompletion(5, nullptr, [&](bool d, bool a) { done = {d, a}; });
    EXPECT_EQ(done, std::make_pair(true, true)) << "beyond the end";
    EXPECT_EQ(owner->pushed.size(), 5u);
}

TEST_F(QVDeviceSourcesListTableViewSectionTest, AFailedFetchLogsAndKeepsWhatTheOtherBrought) {
    deviceSource("Band", "com.example.band");
    peripheral({"Strap", "Strapco"});
    const KQErrorRef error = KQError::errorWithDomain("test", 1);

    KQLogCapture capture;
    XJHealthStoreTesting::failNext(XJStoreCall::Sources, error);
    fetch();
    EXPECT_TRUE(logged(capture, "Sources for devices not returned, "));
    // No earlier fetch had brought "Band", so there is nothing to fall back on and the strap
    // stands alone.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Strap"}));

    XJHealthPeripheralsTesting::failNextFetch(error);
    fetch();
    EXPECT_TRUE(logged(capture, "BTLE services not returned, "));
    // The armed source failure was used up by the first fetch, so "Band" arrives now, while
    // "Strap" is kept from before.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Band", "Strap"})) << "the devices as last fetched";

    // The device lookup runs after the peripherals answer: it takes the failure.
    section->reloadSources();
    // Armed after reloadSources() so that the plain source fetch has already been made. Armed
    // before it, the failure would hit that fetch, as in the first step of this test.
    XJHealthStoreTesting::failNext(XJStoreCall::Sources, error);
    runUntilIdle();
    EXPECT_TRUE(logged(capture, "Devices not returned, "));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Band", "Strap"})) << "a failed lookup keeps the device rows";
}

}  // namespace
