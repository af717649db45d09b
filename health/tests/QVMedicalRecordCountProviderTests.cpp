// The record count provider: the initial load, recounts on updates, failed
// queries and the client-queue rule.

#include <gtest/gtest.h>

#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordCountProvider.h"
#include "platform/core/KQAssert.h"
#include "platform/stores/health/XJCDADocument.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;

// Turns the three callbacks into one ordered list of comparable entries, so a test can check what
// was told, in which order, and that nothing else was. Clear the list before a step to see that
// step alone.
class Recorder : public QVMedicalRecordCountProviderObserver {
public:
    void medicalRecordCountProviderDidUpdateCountForCategories(QVMedicalRecordCountProvider& provider,
                                                               const std::vector<QVMedicalRecordCategoryRef>& categories) override {
        std::vector<int64_t> kinds;
        for (const auto& c : categories) kinds.push_back(c->categoryType());
        calls.push_back({"categories", kinds, {}});
        // The flag is sticky: a single category callback on another queue leaves it false for the
        // rest of the test. The other two callbacks don't touch it.
        onClientQueue = onClientQueue && KQQueue::current() == provider.clientQueue();
    }
    void medicalRecordCountProviderDidUpdateCountForSampleTypes(QVMedicalRecordCountProvider&,
                                                                const std::vector<XJObjectTypeRef>& types) override {
        std::vector<std::string> ids;
        for (const auto& t : types) ids.push_back(t->identifier());
        calls.push_back({"types", {}, ids});
    }
    void medicalRecordCountProviderDidUpdateAllRecordsCount(QVMedicalRecordCountProvider&) override { calls.push_back({"total", {}, {}}); }
    struct Call {
        std::string what;
        std::vector<int64_t> categories;
        std::vector<std::string> types;
        friend bool operator==(const Call&, const Call&) = default;
    };
    std::vector<Call> calls;
    bool onClientQueue = true;
};

// The category string decides where a result is counted: in the tests below "laboratory" lands in
// category 2 and "vital-signs" in category 3.
XJSampleRef result(const char* category) {
    XJDiagnosticTestResult::Fields fields;
    fields.category = category;
    return XJDiagnosticTestResult::make(T::recordFields(T::day(2024, 5, 1), "issueDate"), fields);
}

XJSampleRef condition() { return XJConditionRecord::make(T::recordFields(T::day(2024, 5, 2), "onsetDate"), {}); }

XJSampleRef document() {
    const std::string xml = R"(<?xml version="1.0"?><ClinicalDocument xmlns="urn:hl7-org:v3"><title>Summary</title></ClinicalDocument>)";
    KQErrorRef error;
    auto sample = XJCDADocumentSample::CDADocumentSampleWithDataStartDateEndDateMetadata(KQData(xml.begin(), xml.end()), KQDate::now(),
                                                                                        KQDate::now(), {}, &error);
    // A failed parse is reported with the error's text, but the null sample is still returned
    // because EXPECT does not stop the test.
    EXPECT_NE(sample, nullptr) << (error ? error->description() : "");
    return sample;
}

QVMedicalRecordCategoryRef category(int64_t kind) {
    return QVMedicalRecordDisplayItemProvider::supportedRecordCategoriesByCategoryType().at(kind);
}

class QVMedicalRecordCountProviderTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // A failed assertion then arrives as a KQAssertionFailure that a test can catch, which the
        // client-queue test depends on.
        setAssertionsThrow(true);
        // Six objects are in the store before any provider exists: two lab results, a vital sign,
        // a condition, an unknown record and a document. The counts in the tests start from these.
        XJHealthStoreTesting::addObjects({result("laboratory"), result("laboratory"), result("vital-signs"), condition(),
                                          XJUnknownRecord::make(T::recordFields(nullptr), {}), document()});
    }
    // Kept out of SetUp so that a test can look at the provider before its load has run. The
    // counts arrive only once the caller has drained the queues with runUntilIdle.
    void start() {
        provider = QVMedicalRecordCountProvider::initWithHealthStoreUpdateController(store, updates);
        provider->addObserver(recorder);
    }
    std::optional<int64_t> count(int64_t kind) { return provider->numberOfRecordsForCategory(category(kind)); }
    // Through the store and the update controller.
    void update(std::vector<XJSampleRef> added) {
        // Clearing first means the recorder afterwards holds just the calls this change caused.
        // Call it after the initial load, since the provider registers with the update controller
        // only then.
        recorder->calls.clear();
        XJHealthStoreTesting::addObjects(std::vector<XJObjectRef>(added.begin(), added.end()));
        runUntilIdle();
    }
    // The order of these members matters: they are initialised from top to bottom, and the update
    // controller is built from the store.
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    std::shared_ptr<XJSampleTypeUpdateController> updates = XJSampleTypeUpdateController::initWithHealthStore(store);
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<QVMedicalRecordCountProvider> provider;
};

TEST_F(QVMedicalRecordCountProviderTest, NothingUntilTheInitialLoadThenEveryCategoryAndTheTotalWithoutUnknownRecords) {
    start();
    // Before the load a count is nullopt, which differs from the 0 that an empty category reports
    // afterwards.
    EXPECT_EQ(count(2), std::nullopt);
    EXPECT_EQ(provider->allRecordsCount(), std::nullopt);
    runUntilIdle();
    struct Case {
        int64_t kind;
        int64_t expected;
    };
    for (const auto& c : {Case{1, 0}, Case{2, 2}, Case{3, 1}, Case{4, 1}, Case{5, 0}, Case{8, 1}}) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(count(c.kind), c.expected);
    }
    EXPECT_EQ(provider->CDASampleCount(), 1);
    // The total is 2 + 1 + 1 = 4. The unknown record is counted under category 8 and the document
    // under its sample type, and neither is added in.
    EXPECT_EQ(provider->allRecordsCount(), 4) << "unknown records stay outside the total";
    // The load reports types, then categories, then the total. Later updates tell the total before
    // the categories, so the expected lists below are ordered differently.
    ASSERT_EQ(recorder->calls.size(), 3u);
    EXPECT_EQ(recorder->calls[0].what, "types");
    EXPECT_EQ(recorder->calls[0].types, std::vector<std::string>{XJDocumentTypeIdentifierCDA});
    // The first report names all eight categories, those with a count of 0 included, because each
    // goes from no count to a known one.
    EXPECT_EQ(recorder->calls[1].categories, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(recorder->calls[2].what, "total");
    EXPECT_TRUE(recorder->onClientQueue);
}

TEST_F(QVMedicalRecordCountProviderTest, UpdatesRecountOnlyTheirCategoriesAndTellOnlyWhatChanged) {
    start();
    runUntilIdle();
    using Call = Recorder::Call;
    struct Case {
        const char* name;
        XJObjectTypeRef type;
        std::vector<XJSampleRef> added;
        std::vector<Call> expected;
    };
    // The cases run in order on one provider and build on each other. Lab results go from 2 to 3,
    // conditions from 1 to 2, documents from 1 to 2 and the total from 4 to 6, which the checks
    // after the loop rely on.
    const Case cases[] = {
        {"a lab result: lab results recounted, vitals unchanged", XJClinicalType::diagnosticTestResultType(), {result("laboratory")},
         {{"total", {}, {}}, {"categories", {2}, {}}}},
        {"a condition", XJClinicalType::conditionRecordType(), {condition()}, {{"total", {}, {}}, {"categories", {4}, {}}}},
        {"a document: its type only", XJDocumentType::documentTypeForIdentifier(XJDocumentTypeIdentifierCDA), {document()},
         {{"types", {}, {XJDocumentTypeIdentifierCDA}}}},
        {"an equal recount tells nobody", XJClinicalType::conditionRecordType(), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.added.empty()) {
            recorder->calls.clear();
            // The provider is told of a condition that was not added to the store. It recounts,
            // finds the same 2 as before and stays silent. The list must not be empty, or no
            // recount would be tested.
            provider->updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(c.type, {condition()}, {});
            runUntilIdle();
        } else {
            update(c.added);
        }
        EXPECT_EQ(recorder->calls, c.expected);
    }
    EXPECT_EQ(count(2), 3);
    EXPECT_EQ(count(4), 2);
    EXPECT_EQ(provider->CDASampleCount(), 2);
    EXPECT_EQ(provider->allRecordsCount(), 6);

    recorder->calls.clear();
    provider->updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(XJClinicalType::conditionRecordType(), {}, {});
    runUntilIdle();
    EXPECT_TRUE(recorder->calls.empty()) << "an empty update does nothing";
}

TEST_F(QVMedicalRecordCountProviderTest, StoreChangesReachTheProviderAfterTheLoadAndAFailedQueryKeepsTheCounts) {
    start();
    runUntilIdle();
    recorder->calls.clear();
    XJHealthStoreTesting::addObjects({condition()});
    runUntilIdle();
    EXPECT_EQ(count(4), 2) << "registered with the update controller after the load";

    // Only the next query fails. The store then holds three conditions, but the recount for the
    // third gets no answer, so the count stays at 2 and no observer is called.
    XJHealthStoreTesting::failNext(XJStoreCall::Query, KQError::make("com.kq.test", 1));
    recorder->calls.clear();
    XJHealthStoreTesting::addObjects({condition()});
    runUntilIdle();
    EXPECT_EQ(count(4), 2) << "the failed recount changes nothing";
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(QVMedicalRecordCountProviderTest, ReadersOnTheClientQueueStopAtTheirAssertion) {
    start();
    runUntilIdle();
    int stopped = 0;
    // The calls run on the client queue itself, where each has to hit its assertion. Every one has
    // its own try block, so the first failure does not hide the other two, and no exception leaves
    // the block passed to sync.
    provider->clientQueue()->sync([&] {
        for (auto read : std::vector<std::function<void()>>{[&] { count(2); }, [&] { provider->CDASampleCount(); },
                                                            [&] { provider->addObserver(recorder); }}) {
            try {
                read();
            } catch (const KQAssertionFailure&) {
                ++stopped;
            }
        }
    });
    EXPECT_EQ(stopped, 3);
}

TEST_F(QVMedicalRecordCountProviderTest, AnOlderPassAnsweringLateKeepsTheNewerCount) {
    using XJHealthStoreTesting::setCallAnswer;
    start();
    runUntilIdle();
    // Pass A asks first and is answered last.
    setCallAnswer(XJStoreCall::Query, XJCallAnswer::Hold);
    // This pass starts while queries are held, so its order is fixed now although its answer comes
    // much later.
    provider->updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(XJClinicalType::conditionRecordType(), {condition()}, {});
    runUntilIdle();
    // Pass B counts two conditions.
    setCallAnswer(XJStoreCall::Query, XJCallAnswer::AtOnce);
    update({condition()});
    // Has to hold before the late answer is released; otherwise the same 2 at the end would prove
    // nothing.
    ASSERT_EQ(count(4), 2);
    // A third condition's own pass fails; A, released now, counts three but is older than B.
    setCallAnswer(XJStoreCall::Query, XJCallAnswer::Hold);
    XJHealthStoreTesting::failNext(XJStoreCall::Query, KQError::make("com.kq.test", 1));
    update({condition()});
    // Both the oldest query and the failing one must still be waiting here, so that the release
    // really delivers an old answer after a newer one. A provider that took whichever answer came
    // last would end at 3.
    ASSERT_GE(XJHealthStoreTesting::heldCount(XJStoreCall::Query), 2u);
    XJHealthStoreTesting::releaseHeld(XJStoreCall::Query);
    runUntilIdle();
    EXPECT_EQ(count(4), 2);
}

TEST_F(QVMedicalRecordCountProviderTest, AReleasedObserverIsNeverCalled) {
    // The tally lives in a shared integer outside the observer, so it can still be read once the
    // observer is gone.
    struct Counting : QVMedicalRecordCountProviderObserver {
        explicit Counting(std::shared_ptr<int> heard) : heard(std::move(heard)) {}
        void medicalRecordCountProviderDidUpdateCountForCategories(QVMedicalRecordCountProvider&,
                                                                   const std::vector<QVMedicalRecordCategoryRef>&) override { ++*heard; }
        void medicalRecordCountProviderDidUpdateCountForSampleTypes(QVMedicalRecordCountProvider&,
                                                                    const std::vector<XJObjectTypeRef>&) override { ++*heard; }
        void medicalRecordCountProviderDidUpdateAllRecordsCount(QVMedicalRecordCountProvider&) override { ++*heard; }
        std::shared_ptr<int> heard;
    };
    start();
    runUntilIdle();
    auto heard = std::make_shared<int>(0);
    auto released = std::make_shared<Counting>(heard);
    provider->addObserver(released);
    update({condition()});
    // Shows that the observer was really registered, without which the silence checked below would
    // mean nothing.
    ASSERT_GT(*heard, 0);
    // This drops the last strong reference outside the provider. If the provider owned its
    // observers, the object would live on and the tally would rise with the next update.
    released.reset();
    *heard = 0;
    update({condition()});
    EXPECT_EQ(*heard, 0);
    // The update helper cleared the list, so the 2 are the total and the category call for this
    // one condition.
    EXPECT_EQ(recorder->calls.size(), 2u) << "the kept observer still hears";
}

TEST_F(QVMedicalRecordCountProviderTest, TearDownRemovesTheRegistration) {
    start();
    runUntilIdle();
    ASSERT_EQ(XJHealthStoreTesting::observedTypes().size(), 11u) << "the ten record types and the documents are watched";
    // The weak pointer shows that the reset below released the last owner. An update controller or
    // a pending block that kept the provider alive would leave it unexpired.
    std::weak_ptr<QVMedicalRecordCountProvider> weak = provider;
    provider.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(XJHealthStoreTesting::observedTypes().empty()) << "the provider takes its types off the update controller";
    // Objects are added directly and not through the helper, which would clear the recorder. The 3
    // calls expected below are those of the initial load.
    XJHealthStoreTesting::addObjects({condition()});
    runUntilIdle();
    EXPECT_TRUE(recorder->calls.size() == 3u) << "no pass after the provider is gone";
}

}  // namespace
