#include <set>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/fs/KQFileManager.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/kits/softwareupdate/QWZDescriptor.h"
#include "platform/kits/softwareupdate/QWZDocumentation.h"
#include "platform/kits/softwareupdate/QWZDownload.h"
#include "platform/kits/softwareupdate/QWZProgress.h"
#include "swrelay/Shared/QWZTransaction.h"

namespace {

KQData archive(const std::shared_ptr<KQObject>& object) {
    auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(object));
    EXPECT_TRUE(data);
    return data.value_or(KQData{});
}

// The archived object's own dictionary: its coded keys and "$class".
KQDictionary archivedFields(const std::shared_ptr<KQObject>& object) {
    return KQPlist::valueFromData(archive(object))
        .dictionaryValue()
        .get("$top")
        .dictionaryValue()
        .get(KQKeyedArchiveRootObjectKey)
        .dictionaryValue();
}

// An archive of `object` whose root fields were replaced by `fields`.
KQData archiveWithFields(const std::shared_ptr<KQObject>& object, const KQDictionary& fields) {
    KQDictionary tree = KQPlist::valueFromData(archive(object)).dictionaryValue();
    tree.set("$top", KQDictionary{{KQKeyedArchiveRootObjectKey, fields}});
    return *KQPlist::dataFromValue(tree, KQPlistFormat::Binary);
}

template <class T>
std::shared_ptr<T> unarchive(const KQData& data) {
    return KQKeyedUnarchiver::unarchivedObjectOfClass(T::kqClass(), data).template objectAs<T>();
}

std::shared_ptr<QWZDescriptor> descriptor(std::optional<std::string> version, std::optional<std::string> build) {
    auto d = QWZDescriptor::init();
    d->setProductVersion(std::move(version));
    d->setProductBuildVersion(std::move(build));
    return d;
}

std::shared_ptr<QWZDescriptor> fullDescriptor() {
    auto d = descriptor("4.10", "21A100");
    d->setDocumentation(QWZDocumentation::initWithDocumentationBundleURL(KQURL::fileURLWithPath("/nowhere/Doc.bundle")));
    d->setDocumentationID("doc-1");
    d->setMarketingVersion("4.10");
    d->setPublisher("Orvane");
    d->setProductSystemName("Brisel");
    d->setDownloadSize(1000);
    d->setInstallationSize(2000);
    d->setTotalRequiredFreeSpace(3000);
    d->setUserDidAcceptTermsAndConditions(true);
    d->setUserInstallRequestType(QWZUserInstallRequestTypeTonight);
    d->setDenialReasons(KQError::make("Denial", 6, {{"ChargerConnected", false}}));
    d->setDateOfLastSentInstallNotification(KQDate(1000));
    d->setOsName("Brisel");
    d->setUnarchivedSize(40);
    d->setZudPrepareSize(2);
    d->setWillProceedWithInstallation(true);
    d->setIsAwaitingAdmissionControlForInstallation(true);
    d->setAutoSUStartTime(KQDate(2000));
    d->setAutoSUEndTime(KQDate(3000));
    d->setInstallTonightScheduled(true);
    d->setDisplayTermsRequested(true);
    return d;
}

class QWZModelsTests : public KQTestEnvironment {};

TEST_F(QWZModelsTests, DescriptorCodesTwentyFieldsByTheirExactKeys) {
    auto fields = archivedFields(fullDescriptor());
    std::set<std::string> keys;
    for (const auto& [key, value] : fields) keys.insert(key.stringValue());
    keys.erase("$class");
    EXPECT_EQ(keys, (std::set<std::string>{"documentation", "productVersion", "productBuildVersion", "documentationID",
                                           "MarketingVersion", "publisher", "productSystemName", "downloadSize",
                                           "installationSize", "TotalRequiredFreeSpace", "userDidAcceptTermsAndConditions",
                                           "userInstallRequestType", "denialReasons", "OSName", "unarchivedSize",
                                           "zudPrepareSize", "willProceedWithInstallation",
                                           "isAwaitingAdmissionControlForInstallation", "installTonightScheduled",
                                           "displayTermsRequested"}));

    // A copy goes through the archive: coded fields survive, the dates do not.
    auto original = fullDescriptor();
    auto copy = original->copyDescriptor();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), original.get());
    EXPECT_EQ(copy->description(), original->description());
    EXPECT_EQ(copy->preparationSize(), 42);
    EXPECT_EQ(copy->userInstallRequestType(), QWZUserInstallRequestTypeTonight);
    ASSERT_TRUE(copy->denialReasons());
    EXPECT_TRUE(copy->denialReasons()->is("Denial", 6));
    ASSERT_TRUE(copy->documentation());
    EXPECT_EQ(copy->documentation()->documentationBundleURL()->path(), "/nowhere/Doc.bundle");
    EXPECT_FALSE(copy->dateOfLastSentInstallNotification());
    EXPECT_FALSE(copy->autoSUStartTime());
    EXPECT_FALSE(copy->autoSUEndTime());

    // Missing keys decode as nil, 0 and NO.
    auto empty = unarchive<QWZDescriptor>(archive(QWZDescriptor::init()));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->productVersion());
    EXPECT_FALSE(empty->documentation());
    EXPECT_EQ(empty->downloadSize(), 0);
    EXPECT_FALSE(empty->displayTermsRequested());
}

TEST_F(QWZModelsTests, DescriptorsAreEqualAndHashByVersionAndBuildOnly) {
    auto a = fullDescriptor();
    auto b = descriptor("4.10", "21A100");
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(*descriptor("4.10", "21A101")));
    EXPECT_FALSE(a->isEqual(*descriptor("4.1", "21A100")));
    EXPECT_FALSE(a->isEqual(*QWZProgress::init()));
}

TEST_F(QWZModelsTests, DescriptorsCompareByNumericVersionThenBuild) {
    struct Case {
        std::optional<std::string> version, build, otherVersion, otherBuild;
        int expected;
    };
    for (const auto& c : {Case{"4.10", "A", "4.9", "A", 1}, Case{"4.9", "A", "4.10", "A", -1},
                          Case{"4.2", "21A9", "4.2", "21A10", -1}, Case{"4.2", "21B1", "4.2", "21A10", 1},
                          Case{"4.2", "21A10", "4.2", "21A10", 0}, Case{"10.0", "A", "9.9.9", "A", 1},
                          Case{std::nullopt, "A", "1.0", "A", -1}, Case{"1.0", "A", std::nullopt, "A", 1},
                          Case{std::nullopt, "B", std::nullopt, "A", 1}})
        EXPECT_EQ(descriptor(c.version, c.build)->compare(descriptor(c.otherVersion, c.otherBuild)), c.expected)
            << c.version.value_or("nil") << "/" << c.build.value_or("nil") << " vs "
            << c.otherVersion.value_or("nil") << "/" << c.otherBuild.value_or("nil");
    auto d = descriptor("1", "A");
    EXPECT_EQ(d->compare(d), 0);
    EXPECT_EQ(d->compare(nullptr), 1);
}

TEST_F(QWZModelsTests, UpdateNameFallsBackToOSNameAndVersionThenSoftwareUpdate) {
    auto d = descriptor("4.10", "A");
    d->setDocumentation(QWZDocumentation::initWithDocumentationBundleURL(std::nullopt));
    EXPECT_EQ(d->humanReadableUpdateName(), "Software Update");
    d->setOsName("Brisel");
    EXPECT_EQ(d->humanReadableUpdateName(), "Brisel 4.10");
    d->documentation()->setHumanReadableUpdateName("Brisel 4.10 (Spring)");
    EXPECT_EQ(d->humanReadableUpdateName(), "Brisel 4.10 (Spring)");
    d->setDocumentation(nullptr);
    d->setProductVersion(std::nullopt);
    EXPECT_EQ(d->humanReadableUpdateName(), "Software Update");
}

TEST_F(QWZModelsTests, DescriptionListsOneItemPerIndentedLine) {
    auto d = fullDescriptor();
    d->setDocumentation(nullptr);
    d->setDenialReasons(nullptr);
    const std::string pad(12, ' ');
    EXPECT_EQ(d->description(),
              "\n" + pad +
                  "terms: YES userInstallRequestType: QWZUserInstallRequestTypeTonight installTonightScheduled: YES "
                  "displayTermsRequested: YES\n" +
                  pad + "HumanReadableUpdateName: Brisel 4.10\n" + pad + "ProductVersion: 4.10\n" + pad +
                  "ProductBuildVersion: 21A100\n" + pad + "ProductSystemName: Brisel\n" + pad + "Publisher: Orvane\n" +
                  pad + "DownloadSize: 1000\n" + pad + "PreparationSize: 42\n" + pad + "InstallationSize: 2000\n" + pad +
                  "TotalRequiredFreeSpace: 3000\n" + pad + "DocumentationID: doc-1\n" + pad + "MarketingVersion: 4.10\n" +
                  pad + "CurrentDenialReasons: (null)\n" + pad + "OSName: Brisel\n");
}

TEST_F(QWZModelsTests, ProgressTravelsTimeRemainingAsAFloat) {
    auto progress = QWZProgress::init();
    progress->setPhase(QWZProgressPhaseDownloading);
    progress->setPortionComplete(0.25f);
    progress->setEstimatedTimeRemaining(1234.5678);
    progress->setIsDone(true);
    EXPECT_EQ(archivedFields(progress).get("estimatedTimeRemaining").doubleValue(),
              static_cast<double>(static_cast<float>(1234.5678)));

    auto back = progress->copyProgress();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->estimatedTimeRemaining(), static_cast<double>(1234.5678f));
    EXPECT_NE(back->estimatedTimeRemaining(), 1234.5678);
    EXPECT_EQ(back->phase(), "Downloading");
    EXPECT_EQ(back->portionComplete(), 0.25f);
    EXPECT_TRUE(back->isDone());
    EXPECT_EQ(back->description(), "Phase: Downloading\nPortion complete: 0.250000\nEstimated time remaining: 1234.567749");
}

TEST_F(QWZModelsTests, DownloadHoldsCopiesAndKeepsIdentityEquality) {
    auto d = descriptor("4.1", "A");
    d->setAutoSUStartTime(KQDate(5));
    auto download = QWZDownload::downloadWithDescriptorAndProgress(d, nullptr);
    ASSERT_TRUE(download->descriptor());
    EXPECT_NE(download->descriptor().get(), d.get());
    EXPECT_FALSE(download->descriptor()->autoSUStartTime());
    EXPECT_FALSE(download->progress());

    auto back = unarchive<QWZDownload>(archive(download));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->descriptor()->isEqual(*d));
    EXPECT_FALSE(back->isEqual(*download));
    EXPECT_TRUE(download->isEqual(*download));
    EXPECT_EQ(download->description(), KQFormat("Descriptor: %@\nProgress: (null)", download->descriptor()));

    // An object of the wrong class under a coded key fails the decode.
    auto wrong = archivedFields(download);
    wrong.set("progress", archivedFields(descriptor("1", "B")));
    EXPECT_TRUE(unarchive<QWZDownload>(archiveWithFields(download, archivedFields(download))));
    EXPECT_FALSE(unarchive<QWZDownload>(archiveWithFields(download, wrong)));
}

class QWZDocumentationTests : public KQTestEnvironment {
protected:
    // A documentation bundle with an English and a German name; no summary.
    std::string makeBundle() {
        writeFile("Assets/Doc.bundle/Bundle.plist", *KQPlist::dataFromValue(KQDictionary{}, KQPlistFormat::XML));
        writeFile("Assets/Doc.bundle/en.lang/documentation.strings",
                  *KQPlist::dataFromValue(KQDictionary{{"HumanReadableUpdateName", "Brisel 5"}}, KQPlistFormat::XML));
        writeFile("Assets/Doc.bundle/de.lang/documentation.strings",
                  *KQPlist::dataFromValue(KQDictionary{{"HumanReadableUpdateName", "Brisel 5 (de)"}}, KQPlistFormat::XML));
        writeFile("Assets/Doc.bundle/ReadMe.html", "<p>notes</p>");
        writeFile("Assets/Doc.bundle/License.html", "<p>licence</p>");
        return pathUnderRoot("Assets/Doc.bundle");
    }
    static std::string text(const std::optional<KQData>& d) { return d ? std::string(d->begin(), d->end()) : "nil"; }
};

TEST_F(QWZDocumentationTests, LoadsOncePerPhoneLanguageAndAMissingResourceLeavesOnlyItsField) {
    const std::string path = makeBundle();
    auto doc = QWZDocumentation::initWithDocumentationBundleURL(KQURL::fileURLWithPath(path));
    EXPECT_FALSE(doc->phoneLanguage());
    EXPECT_EQ(doc->humanReadableUpdateName(), "Brisel 5");
    EXPECT_EQ(doc->phoneLanguage(), "en");
    EXPECT_EQ(text(doc->releaseNotesSummary()), "nil");
    EXPECT_EQ(text(doc->releaseNotes()), "<p>notes</p>");
    EXPECT_EQ(text(doc->licenseAgreement()), "<p>licence</p>");

    // Same language: the bundle is not read again.
    KQFileManager::defaultManager()->removeItemAtPath(path + "/ReadMe.html");
    EXPECT_EQ(text(doc->releaseNotes()), "<p>notes</p>");

    // A new language reloads every field.
    KQIntlTesting::setPreferredLanguages({"de"});
    EXPECT_EQ(doc->humanReadableUpdateName(), "Brisel 5 (de)");
    EXPECT_EQ(text(doc->releaseNotes()), "nil");
    EXPECT_EQ(text(doc->licenseAgreement()), "<p>licence</p>");
    EXPECT_EQ(QWZDocumentation::currentPhoneLanguage(), "de");
    KQIntlTesting::setPreferredLanguages({});
    EXPECT_EQ(QWZDocumentation::currentPhoneLanguage(), "en");
}

TEST_F(QWZDocumentationTests, DecodedValuesStayWhenTheBundleIsNotOnThisDevice) {
    auto sent = QWZDocumentation::initWithDocumentationBundleURL(KQURL::fileURLWithPath("/watch/only/Doc.bundle"));
    sent->setHumanReadableUpdateName("From the watch");
    sent->setReleaseNotes(KQData{'r'});
    auto fields = archivedFields(sent);
    EXPECT_EQ(fields.get("documentationBundleURL").stringValue(), "file:///watch/only/Doc.bundle");
    EXPECT_TRUE(fields.contains("HumanReadableUpdateName"));
    EXPECT_FALSE(fields.contains("releaseNotesSummary"));

    auto received = unarchive<QWZDocumentation>(archive(sent));
    ASSERT_TRUE(received);
    EXPECT_TRUE(received->isEqual(*sent));
    EXPECT_EQ(received->humanReadableUpdateName(), "From the watch");
    EXPECT_EQ(text(received->releaseNotes()), "r");
    EXPECT_FALSE(received->isEqual(*QWZDocumentation::initWithDocumentationBundleURL(KQURL::fileURLWithPath("/other"))));

    // A decoded object whose bundle exists here reloads from it.
    const std::string path = makeBundle();
    auto local = QWZDocumentation::initWithDocumentationBundleURL(KQURL::fileURLWithPath(path));
    local->setHumanReadableUpdateName("Stale");
    auto reloaded = unarchive<QWZDocumentation>(archive(local));
    EXPECT_EQ(reloaded->humanReadableUpdateName(), "Brisel 5");
}

class QWZTransactionTests : public KQTestEnvironment {};

TEST_F(QWZTransactionTests, EachInstanceCountsOnceAndReleasesAtInvalidate) {
    const size_t liveBefore = KQOSTransaction::count();
    auto first = QWZTransaction::initWithName(QWZTransactionNameFetchingDocumentation);
    auto second = QWZTransaction::initWithName(QWZTransactionNameShowingUserNotification);
    EXPECT_EQ(QWZTransaction::openCount(), 2);
    EXPECT_EQ(KQOSTransaction::count(), liveBefore + 2);

    first->invalidate();
    EXPECT_FALSE(first->transaction());
    EXPECT_EQ(KQOSTransaction::count(), liveBefore + 1);
    first->invalidate();
    first.reset();  // dealloc after invalidate changes nothing
    EXPECT_EQ(QWZTransaction::openCount(), 1);

    second.reset();  // dealloc alone invalidates
    EXPECT_EQ(QWZTransaction::openCount(), 0);
    EXPECT_EQ(KQOSTransaction::count(), liveBefore);
}

}  // namespace
