// The record detail sections, the detail page and the source data page with
// its shared JSON file.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "health/QVProfile.h"
#include "health/ViewControllers/Clinical/QVMedicalRecordDetailViewController.h"
#include "health/ViewControllers/Clinical/QVMedicalRecordSourceDataViewController.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/healthinterface/XJErrorTableViewCell.h"
#include "platform/fs/KQFileManagerTesting.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXActivityViewController.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXView.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;
using Provider = QVMedicalRecordDetailDataProvider;

// The callback runs on the provider's resource queue while the test reads the fields from outside
// it, hence the atomics.
class Recorder : public QVMedicalRecordDetailDataProviderDelegate {
public:
    void detailDataProviderHasDisplayItemUpdate(QVMedicalRecordDetailDataProvider& provider) override {
        ++calls;
        onResourceQueue = provider.resourceQueue()->isCurrent();
    }
    std::atomic<int> calls = 0;
    std::atomic<bool> onResourceQueue = false;
};

// The two switches choose which sections the detail page can build. Dosages add one section per
// entry, here two, and codings add a section under a header of its own.
XJMedicalRecordRef medication(bool dosages, bool codings) {
    XJMedicationRecord::Fields fields;
    if (dosages) fields.dosages = {XJMedicationDosage{std::nullopt, "twice", 0}, XJMedicationDosage{std::nullopt, "once", 1}};
    auto record = T::recordFields(T::day(2025, 3, 1), "assertionDate");
    record.note = "with food";
    if (codings) fields.medicationCodings = {T::coding("rx", "1", "Aspirin")};
    fields.assertionDate = T::day(2025, 3, 1);
    return XJMedicationRecord::make(record, fields);
}

class QVMedicalRecordDetailTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(XJHealthStore::init()));
    }
    std::shared_ptr<Provider> computed(const XJMedicalRecordRef& record) {
        auto provider = Provider::initWithHealthRecordsStoreMedicalRecordDelegate(profile->healthRecordsStore(), record, recorder);
        // The sections are computed asynchronously; without draining the queues the provider would
        // still report none.
        runUntilIdle();
        return provider;
    }
    // The two lists run in parallel, one entry per row. PrintTo makes a mismatch readable: a
    // header row in first place followed by a detail row in last place prints as "10@3 14@5".
    struct Section {
        std::vector<int64_t> types;
        std::vector<int64_t> placements;
        friend bool operator==(const Section&, const Section&) = default;
        friend void PrintTo(const Section& s, std::ostream* out) {
            for (size_t i = 0; i < s.types.size(); ++i) *out << s.types[i] << "@" << s.placements[i] << " ";
        }
    };
    static std::vector<Section> layout(Provider& p) {
        std::vector<Section> out;
        for (int64_t s = 0; s < p.numberOfSections(); ++s) {
            Section section;
            // The result is held in a local so that the list lives as long as the loop that walks
            // it. The index is in range, so the optional has a value.
            const auto items = p.displayItemsForSection(s);
            for (const auto& item : *items) {
                section.types.push_back(item->displayItemType);
                section.placements.push_back(item->placement);
            }
            out.push_back(section);
        }
        return out;
    }
    std::shared_ptr<QVProfile> profile;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(QVMedicalRecordDetailTest, SectionsFollowTheRecordsGroupsDetailsAndCodingsWithTheSourceDataLastAndAlone) {
    auto before = Provider::initWithHealthRecordsStoreMedicalRecordDelegate(profile->healthRecordsStore(), medication(true, true), recorder);
    // Until the computation is done there are no sections, the source data index is -1 and a
    // section lookup gives nullopt, so callers have to cope with all three.
    EXPECT_EQ(before->numberOfSections(), 0);
    EXPECT_EQ(before->sectionFHIRSourceData(), -1);
    EXPECT_EQ(before->displayItemsForSection(0), std::nullopt);
    runUntilIdle();
    EXPECT_EQ(recorder->calls, 1);
    EXPECT_TRUE(recorder->onResourceQueue);

    // category 2, title 13, detail 14, header 10, account 11, source 12
    struct Case {
        bool dosages, codings;
        std::vector<Section> expected;
    };
    // Read each section as row types, then placements: 3 opens a group, 4 is between, 5 closes it,
    // and 2 is a row that stands alone.
    const Section dosage{{14, 14}, {3, 5}}, source{{10, 11}, {3, 5}}, original{{12}, {2}};
    // With dosages the two detail rows form a section of their own after the dosage sections;
    // without them they join the category and title rows in section 0. That gives 7 sections with
    // both switches on, 4 with codings alone and 3 with neither.
    for (const auto& c : {
             Case{true, true, {{{2, 13}, {3, 5}}, dosage, dosage, {{14, 14}, {3, 5}}, {{10, 14}, {3, 5}}, source, original}},
             Case{false, true, {{{2, 13, 14, 14}, {3, 4, 4, 5}}, {{10, 14}, {3, 5}}, source, original}},
             Case{false, false, {{{2, 13, 14, 14}, {3, 4, 4, 5}}, source, original}},
         }) {
        SCOPED_TRACE(testing::Message() << c.dosages << c.codings);
        auto provider = computed(medication(c.dosages, c.codings));
        EXPECT_EQ(layout(*provider), c.expected);
        // The source data has to stay last whatever comes before it, so its index is 6, 3 and 2 in
        // the three cases.
        EXPECT_EQ(provider->sectionFHIRSourceData(), provider->numberOfSections() - 1);
        EXPECT_TRUE(provider->displayItemForSectionRow(provider->sectionFHIRSourceData(), 0)->extraTopPadding);
        // These indexes fit only the case with dosages: section 0 is the title, 1 and 2 are the
        // dosages and 3 the details. In the other cases section 3 is the source data or does not
        // exist.
        if (c.dosages) {
            EXPECT_TRUE((*provider->displayItemsForSection(3))[0]->extraTopPadding) << "the details section stands apart";
            EXPECT_TRUE((*provider->displayItemsForSection(0))[1]->separatorHidden);
        }
    }
    // The first provider was built from the same kind of record as the first case and still holds
    // its 7 sections after three others have been computed.
    EXPECT_EQ(before->numberOfSections(), 7);
}

TEST_F(QVMedicalRecordDetailTest, SectionTitlesAreUpperCasedAccentsIncluded) {
    installLibraryBundles();
    // The title contains an accented letter as two UTF-8 bytes, C3 A9, whose capital is C3 89.
    // Upper-casing that handles only ASCII letters would leave it as it is. The literal is split
    // after \xA9 because the "e" that follows is a hex digit and would become part of the escape.
    writeFile("/System/Share/PrivateLibraries/HealthInterface.library/en.lang/HealthInterface-Localizable-Clinical.strings",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
              "\t<key>MEDICAL_RECORD_DATA_SOURCE_TITLE</key><string>Donn\xC3\xA9" "es</string>\n</dict>\n</plist>\n");
    auto provider = computed(medication(false, false));
    // The section before the source data holds the record's source, and its row 0 is the header
    // with the title.
    const auto header = provider->displayItemForSectionRow(provider->sectionFHIRSourceData() - 1, 0);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->title, "DONN\xC3\x89" "ES");
}

// Adds a window with a navigation controller, so pages really appear, and a condition record tied
// to a seeded account. The detail page finds the account through the record, and the source page
// finds its text by the record's UUID.
class QVMedicalRecordPagesTest : public QVMedicalRecordDetailTest {
protected:
    void SetUp() override {
        QVMedicalRecordDetailTest::SetUp();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        account = T::account("North Clinic");
        T::seedAccount(account);
        auto fields = T::recordFields(T::day(2025, 3, 1), "onsetDate", account->identifier());
        fields.common.source = account->clinicalSource();
        record = XJConditionRecord::make(fields, {});
        T::seedRawSourceString(record->UUID(), R"({"resourceType": "Condition", "id": "c1"})");
    }
    std::shared_ptr<QVMedicalRecordSourceDataViewController> sourcePage() {
        auto page = QVMedicalRecordSourceDataViewController::initWithProfileMedicalRecord(profile, record);
        navigation->pushViewControllerAnimated(page, false);
        // Appearing starts the fetch of the source text, so the queues are drained before the page
        // is handed back with its text in place.
        runUntilIdle();
        return page;
    }
    // The result may be null: the page has a share button only on internal installs.
    const std::shared_ptr<UXBarButtonItem>& shareButton(QVMedicalRecordSourceDataViewController& page) {
        return page.navigationItem()->rightBarButtonItem();
    }
    std::shared_ptr<UXWindow> window = UXWindow::init();
    std::shared_ptr<UXNavigationController> navigation = UXNavigationController::initWithRootViewController(UXViewController::init());
    XJClinicalAccountRef account;
    XJMedicalRecordRef record;
};

TEST_F(QVMedicalRecordPagesTest, OnlyTheSourceDataRowSelectsAndOpensTheSourcePageOfTheSameRecord) {
    auto page = QVMedicalRecordDetailViewController::initWithProfileMedicalRecord(profile, record);
    navigation->pushViewControllerAnimated(page, false);
    runUntilIdle();
    EXPECT_EQ(page->account()->identifier(), account->identifier());
    auto& table = *page->tableView();
    // The source data is the last section, so the loop below covers all the sections that must
    // refuse selection.
    const int64_t last = page->numberOfSectionsInTableView(table) - 1;
    ASSERT_GT(last, 0);
    for (int64_t s = 0; s < last; ++s) {
        EXPECT_FALSE(UXTestDriver::selectRow(table, {s, 0}));
        EXPECT_EQ(page->tableViewWillSelectRowAtIndexPath(table, {s, 0}), std::nullopt);
        EXPECT_EQ(page->tableViewHeightForHeaderInSectionOfTable(table, s), 1.0);
        EXPECT_EQ(table.rectForFooterInSection(s).height(), 1.0) << "the table asks the page";
        EXPECT_EQ(page->tableViewViewForHeaderInSection(table, s), nullptr);
    }
    // Calling the delegate directly skips the refusal in the will-select step. The page has to
    // check the section here too and leave itself on top.
    page->tableViewDidSelectRowAtIndexPath(table, {0, 0});
    EXPECT_EQ(navigation->topViewController(), page);
    EXPECT_TRUE(UXTestDriver::selectRow(table, {last, 0}));
    runUntilIdle();
    auto opened = std::dynamic_pointer_cast<QVMedicalRecordSourceDataViewController>(navigation->topViewController());
    ASSERT_NE(opened, nullptr);
    // Compares pointers: the source page has to receive the very record the detail page shows, not
    // an equal one.
    EXPECT_EQ(opened->medicalRecord(), record);
    EXPECT_EQ(opened->profile(), profile);
}

TEST_F(QVMedicalRecordPagesTest, ARecordWithoutAccountStillShowsEverySection) {
    auto orphan = XJConditionRecord::make(T::recordFields(T::day(2025, 3, 1), "onsetDate"), {});
    auto page = QVMedicalRecordDetailViewController::initWithProfileMedicalRecord(profile, orphan);
    navigation->pushViewControllerAnimated(page, false);
    runUntilIdle();
    EXPECT_EQ(page->account(), nullptr);
    EXPECT_EQ(page->accountOwner(), nullptr);
    auto& table = *page->tableView();
    // The last section is the source data, so the account is in the one before it. Row 0 there is
    // the header and row 1 the account, which becomes an error cell when there is none.
    const int64_t accountSection = page->numberOfSectionsInTableView(table) - 2;
    auto accountRow = std::dynamic_pointer_cast<XJErrorTableViewCell>(page->tableViewCellForRowAtIndexPath(table, {accountSection, 1}));
    ASSERT_TRUE(accountRow) << "the error cell in the account row";
    EXPECT_EQ(accountRow->madeByClassName(), "QVMedicalRecordTableViewUtility");
}

TEST_F(QVMedicalRecordPagesTest, TheSourceTextIsFetchedOnceAndSharedOnInternalInstallsAsAnOwnerOnlyFileGoneAfterTheSheet) {
    XJHealthStoreTesting::setInstallBehavior(true, false, false, false);
    // A leftover of an earlier page, and a file that is not one.
    const auto directory = QVMedicalRecordSourceDataViewController::shareDirectory();
    // The leftover has the name pattern of a shared file: a timestamp, a space and the record's
    // class name. Opening the page has to delete it but leave the text file, so the directory
    // can't simply be emptied.
    writeFile(directory + "/20250101T101010 XJConditionRecord.json", "{}");
    writeFile(directory + "/keep.txt", "x");
    auto page = sourcePage();
    EXPECT_FALSE(fileExists(directory + "/20250101T101010 XJConditionRecord.json"));
    EXPECT_TRUE(fileExists(directory + "/keep.txt"));
    ASSERT_NE(shareButton(*page), nullptr);
    EXPECT_EQ(shareButton(*page)->systemItem(), UXBarButtonSystemItem::Action);
    EXPECT_TRUE(shareButton(*page)->isEnabled());
    const std::string text = page->sourceView()->attributedText()->string();
    EXPECT_EQ(text, R"({"resourceType": "Condition", "id": "c1"})");
    // A second appearance, made by hand, must leave the page in its fetched state.
    page->viewWillAppear(false);
    runUntilIdle();
    EXPECT_TRUE(page->hasFetchedSourceString());

    page->share();
    auto sheet = std::dynamic_pointer_cast<UXActivityViewController>(page->presentedViewController());
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->activityItems().size(), 1u);
    const std::string path = *sheet->activityItems()[0].fileURL;
    const std::string name = path.substr(path.rfind('/') + 1);
    EXPECT_EQ(name, QVMedicalRecordSourceDataViewController::shareFileNameForRecordAtDate(*record, KQDate::now()));
    // The literal works because the test environment's clock stands at the start of 2026; the
    // check above would pass with any clock that agreed with the page's.
    EXPECT_EQ(name, "20260101T000000 XJConditionRecord.json");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask strips the file type bits and leaves the permissions: read and write for the owner,
    // nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const auto contents = readFile(path);
    ASSERT_TRUE(contents);
    EXPECT_EQ(*contents, text);
    EXPECT_EQ(nlohmann::json::parse(*contents)["resourceType"], "Condition");
    // This needs jq on the machine, since a missing command also gives a non-zero status. The
    // quotes around the path are required because the file name contains a space.
    EXPECT_EQ(std::system(("jq -e . '" + path + "' > /dev/null").c_str()), 0);
    // "c1" is the id inside the source text, so finding it in a line would mean the contents had
    // leaked. The full text is searched, which covers the parts that the public text masks.
    for (const auto& line : log().lines()) EXPECT_EQ(line.fullText.find("c1"), std::string::npos) << "contents never logged: " << line.fullText;

    // Finishing the sheet is what deletes the file, so it has to exist up to this point.
    EXPECT_TRUE(sheet->_completeWithActivityType("com.kq.share.mail"));
    EXPECT_FALSE(fileExists(path));
}

TEST_F(QVMedicalRecordPagesTest, FailuresLogOneLineAndShowNothing) {
    XJHealthStoreTesting::setInstallBehavior(true, false, false, false);
    // No source text is seeded for this record's UUID, which makes the fetch fail.
    auto unknown = XJConditionRecord::make(T::recordFields(T::day(2025, 3, 1), "onsetDate"), {});
    auto page = QVMedicalRecordSourceDataViewController::initWithProfileMedicalRecord(profile, unknown);
    navigation->pushViewControllerAnimated(page, false);
    runUntilIdle();
    // Popping and pushing the same page makes it appear twice. A fetch repeated on the second
    // appearance would log a second error line.
    navigation->popViewControllerAnimated(false);
    navigation->pushViewControllerAnimated(page, false);
    runUntilIdle();
    auto lines = log().linesAtLevel(KQLogLevel::Error);
    ASSERT_EQ(lines.size(), 1u) << "one fetch, not again on a later appearance";
    EXPECT_TRUE(lines[0].publicText.starts_with("Failed to fetch source string for medical record <private>: ")) << lines[0].publicText;
    // The button exists on this install but stays disabled, as there is no text to share.
    EXPECT_FALSE(shareButton(*page)->isEnabled());

    auto shared = sourcePage();
    // Just the next write fails, as if the disk were full. The fetch has already finished by then,
    // so the failure hits the shared file.
    KQFileManagerTesting::failNextCallsWithErrno("writeData", 1, ENOSPC);
    shared->share();
    EXPECT_EQ(shared->presentedViewController(), nullptr);
    lines = log().linesAtLevel(KQLogLevel::Error);
    // The log still holds the fetch error from the first half, so the write error is the second
    // line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].fullText.starts_with("Failed to write resource for sharing with error ")) << lines[1].fullText;

    // The setting is changed before the last page is created; the pages made earlier keep out of
    // this check.
    XJHealthStoreTesting::setInstallBehavior(false, false, false, false);
    EXPECT_EQ(shareButton(*sourcePage()), nullptr) << "no share button outside internal installs";
}

}  // namespace
