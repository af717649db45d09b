// The share extension run as a real process on a fresh root, with the files
// another app shares: a zip of records imports its two valid documents, and
// the health app's own export archive offers exactly the document copies it
// holds, without an alert.

#include <future>

#include "health/Models/Export/QVExportManager.h"
#include "health/QVProfile.h"
#include "platform/core/KQURL.h"
#include "platform/stores/health/XJCDADocument.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQPictureCheck.h"
#include "platform/testing/KQSessionProcessTest.h"

class CareShareExtensionIntegrationTests : public KQSessionProcessTest {
protected:
    std::string report() { return read(reportPath()).value_or(""); }
};

TEST_F(CareShareExtensionIntegrationTests, AZipOfRecordsImportsItsTwoValidDocuments) {
    const auto played = KQReportBeforeEachPicture(read(std::string(CSE_EXAMPLES) + "/import-records.json").value_or(""));
    ASSERT_EQ(play(CSE_PROGRAM, played.script, {"--item-file", CSE_EXAMPLES "/records.zip"}), 0) << errors();
    // The list of the archive's documents as the person importing them sees it.
    KQExpectSessionPicturesShowTheirLabels(played, report(), root());
    const std::string rows = report();
    EXPECT_NE(rows.find("Visit Summary"), std::string::npos) << rows;
    EXPECT_NE(rows.find("Discharge Note"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("Cannot Import Documents"), std::string::npos) << rows;
}

TEST_F(CareShareExtensionIntegrationTests, TheAppsOwnExportArchiveOffersExactlyItsDocumentCopies) {
    // The health app's export of a store holding two documents, made here.
    const std::string xml = read(std::string(CSE_EXAMPLES) + "/visit-summary.xml").value_or("");
    std::vector<XJObjectRef> documents;
    for (int i = 0; i < 2; ++i) {
        KQErrorRef error;
        documents.push_back(XJCDADocumentSample::CDADocumentSampleWithDataStartDateEndDateMetadata(
            KQDataWithString(xml), KQDate(566547170), KQDate(566547170 + 86400.0 * i), {}, &error));
        ASSERT_TRUE(documents.back()) << (error ? error->localizedDescription() : "");
    }
    XJHealthStoreTesting::addObjects(documents);
    auto profile = QVProfile::_initWithHealthStore(XJHealthStore::init());
    auto manager = QVExportManager::initWithProfile(profile);
    std::promise<std::optional<std::string>> finished;
    manager->createExportFileWithCompletion(
        [&finished](const std::optional<std::string>& url, KQErrorRef) { finished.set_value(url); });
    auto future = finished.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    auto url = future.get();
    ASSERT_TRUE(url);

    const auto played = KQReportBeforeEachPicture(read(std::string(CSE_EXAMPLES) + "/preview-then-cancel.json").value_or(""));
    ASSERT_EQ(play(CSE_PROGRAM, played.script, {"--item-file", KQURL::URLWithString(*url)->path()}), 0) << errors();
    KQExpectSessionPicturesShowTheirLabels(played, report(), root());
    // The screen's last report (one is taken before each picture too).
    const std::string rows = KQLastReportTree(report());
    // Two rows of the copies' title, and nothing of the export's own documents.
    size_t titles = 0;
    for (size_t at = rows.find("Visit Summary"); at != std::string::npos; at = rows.find("Visit Summary", at + 1)) ++titles;
    EXPECT_EQ(titles, 2u) << rows;
    EXPECT_EQ(rows.find("Rivora Data Export"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("Cannot Import Documents"), std::string::npos) << rows;
}
