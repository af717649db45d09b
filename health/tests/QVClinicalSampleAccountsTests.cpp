// The developer sample accounts: the shipped file and broken ones read
// through the app's main bundle, the platform objects built from them, and a
// connection that creates the static account and hands its first batch to the
// health-records store through a temporary file that never stays behind.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "health/Clinical/QVClinicalSampleAccountsLoader.h"
#include "health/QVProfile.h"
#include "platform/core/KQException.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;
// Runs the sample-accounts loader over the shipped resource folder and over small bundles written
// during the test. The loader reads its file through the main bundle, so the helpers replace that
// bundle before they create a loader. Parsed accounts are read from the loader's cache, and the
// prefixed identifiers found there are the keys for building a provider or connecting to a
// gateway. Connecting reports through a completion, which a helper waits for; the store's testing
// functions then tell which accounts exist and which bytes were ingested. The file name here must
// match the one the loader asks the bundle for.
constexpr const char kFile[] = "DeveloperSample_Patient1.fhir-batched-account.json";

// Loaders made within one test share the fixture's profile, and so its store, which lets a test
// connect twice and see the account reused.
class QVClinicalSampleAccountsTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        profile = QVProfile::_initWithHealthStore(XJHealthStore::init());
    }
    // A bundle whose sample file holds `text`.
    std::shared_ptr<QVClinicalSampleAccountsLoader> loaderOver(const std::optional<std::string>& text) {
        // The counter gives every call its own folder, App1, then App2, so no loader meets a file
        // left by an earlier one.
        const std::string folder = root() + "/App" + std::to_string(++bundles);
        std::filesystem::create_directories(folder);
        // The file helper takes a path relative to the root, so the root and its slash are cut
        // off: with root "/tmp/x", "/tmp/x/App1" becomes "App1". Without a text the folder stays
        // empty, which is the missing-file case.
        if (text) writeFile(folder.substr(root().size() + 1) + "/" + kFile, *text);
        // Replaced before the loader is made, so the loader finds this folder whenever it reads.
        KQBundle::setMainBundle(KQBundle::bundleWithPath(folder));
        return QVClinicalSampleAccountsLoader::initWithProfile(profile);
    }
    // Points at the resource folder named by the build, so the shipped file itself is tested and
    // not a copy.
    std::shared_ptr<QVClinicalSampleAccountsLoader> shippedLoader() {
        KQBundle::setMainBundle(KQBundle::bundleWithPath(QV_DEVELOPER_RESOURCES_DIR));
        return QVClinicalSampleAccountsLoader::initWithProfile(profile);
    }
    // Starts the load, lets pending work finish and returns what the completion received. A
    // completion that never comes, or comes twice, fails the count. The callback writes to locals
    // by reference, so it has to run before this returns.
    std::pair<XJClinicalAccountRef, KQErrorRef> connect(const std::shared_ptr<QVClinicalSampleAccountsLoader>& loader,
                                                        const std::string& gatewayID) {
        std::pair<XJClinicalAccountRef, KQErrorRef> answer;
        int calls = 0;
        loader->loadFirstSampleAccountDataBatchForGatewayWithExternalIDCompletion(gatewayID, [&](auto account, KQErrorRef error) {
            ++calls;
            answer = {account, error};
        });
        runUntilIdle();
        EXPECT_EQ(calls, 1);
        return answer;
    }
    // Collects the loader's temporary files by a marker anywhere in their names; an empty list
    // means that cleaning up took place.
    std::vector<std::string> sampleFilesLeft() {
        std::vector<std::string> left;
        const std::string tmp = KQFileManager::defaultManager()->temporaryDirectory();
        for (const auto& entry : std::filesystem::directory_iterator(tmp)) {
            if (entry.path().filename().string().find("_SimulatorSampleData") != std::string::npos) left.push_back(entry.path());
        }
        return left;
    }
    // Pastes both pieces into the JSON unquoted and unchecked, which lets a case put the wrong
    // kind of value in either place. The default is a single empty batch; "[]" gives an account
    // with none.
    static std::string account(const std::string& provider, const std::string& batches = "[{}]") {
        return R"({"providers":[{"provider":)" + provider + R"(,"batches":)" + batches + "}]}";
    }

    std::shared_ptr<QVProfile> profile;
    int bundles = 0;
};

// Accepts a null error so that it can be used in failure messages, where there may be no error to
// describe.
std::string descriptionOf(const KQErrorRef& error) {
    return error ? error->localizedDescription() : std::string("(no error)");
}

TEST_F(QVClinicalSampleAccountsTest, TheShippedFileGivesPrefixedProvidersGatewaysAndFreshBatchIDs) {
    auto loader = shippedLoader();
    // Asserted because the following lines index the first account.
    ASSERT_EQ(loader->cachedAccounts().size(), 1u);
    const auto& provider = loader->cachedAccounts()[0]->provider();
    // The file's own identifiers get a fixed prefix in the cache. Later lookups take the prefixed
    // form, so a bare identifier from the file is not the key to use.
    EXPECT_EQ(provider->identifier(), "SIMULATOR_SAMPLE_PROVIDER_BATCH_PREFIX_developer-sample-clinic-1");
    EXPECT_EQ(provider->gateway()->identifier(), "SIMULATOR_SAMPLE_GATEWAY_PREFIX_developer-sample-portal-1");
    EXPECT_EQ(loader->cachedAccounts()[0]->batches().size(), 2u);

    auto first = loader->sampleAccountsAsSearchResults();
    // Asked for twice to compare the batch identifiers at the end of this block: each call issues
    // a new one, while the external identifier stays that of the provider.
    auto second = loader->sampleAccountsAsSearchResults();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->externalID(), provider->identifier());
    EXPECT_EQ(first[0]->title(), "Developer Sample Clinic");
    EXPECT_EQ(first[0]->locality(), "Sampleton");
    EXPECT_EQ(first[0]->region(), "Devshire");
    EXPECT_TRUE(first[0]->isSupported());
    EXPECT_FALSE(first[0]->isMultiple());
    EXPECT_EQ(first[0]->brand()->externalID(), "SIMULATOR_FAKEBRANDID");
    EXPECT_EQ(first[0]->brand()->batchID(), "SIMULATOR_FAKEBRANDBATCHID");
    EXPECT_NE(first[0]->batchID(), second[0]->batchID());

    KQErrorRef error;
    // The identifier of a search result is all that is needed to build the full provider, since
    // the loader finds the account in its cache.
    auto built = loader->providerForSearchResultWithExternalID(provider->identifier(), &error);
    ASSERT_TRUE(built) << descriptionOf(error);
    ASSERT_EQ(built->gateways().size(), 1u);
    const auto& gateway = built->gateways()[0];
    EXPECT_EQ(gateway->externalID(), provider->gateway()->identifier());
    EXPECT_EQ(gateway->status(), XJClinicalGatewayStatusActive);
    EXPECT_EQ(gateway->type(), 2);
    EXPECT_FALSE(gateway->displayableDescription().empty());
    // The provider and its only gateway carry the same brand.
    EXPECT_EQ(built->brand(), gateway->brand());
    EXPECT_EQ(built->address().at(XJClinicalProviderAddressLocalityKey), "Sampleton");
    // Joined with "or", so any one of the three being set fails the check.
    EXPECT_FALSE(built->latitude() || built->phoneNumber() || built->hasMultipleLocations());

    // The prefix is right and the rest unknown, so it takes a full match, not just the prefix, to
    // find an account.
    EXPECT_FALSE(loader->providerForSearchResultWithExternalID("SIMULATOR_SAMPLE_PROVIDER_BATCH_PREFIX_other", &error));
    EXPECT_EQ(descriptionOf(error), "No matching cached sample account found, please start over");
}

TEST_F(QVClinicalSampleAccountsTest, AProviderWithoutTownOrRegionGetsPlaceholdersInItsAddressOnly) {
    auto loader = loaderOver(account(R"({"identifier":"p1","title":"P","gateway":{"identifier":"g1","title":"G"}})"));
    auto results = loader->sampleAccountsAsSearchResults();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->externalID(), "SIMULATOR_SAMPLE_PROVIDER_BATCH_PREFIX_p1");
    // The search result leaves the missing texts out. Placeholders appear only in the address of
    // the provider built from it, checked below.
    EXPECT_FALSE(results[0]->locality() || results[0]->region() || results[0]->subtitle());
    // A caller with no interest in the error may pass null for it.
    auto provider = loader->providerForSearchResultWithExternalID(results[0]->externalID(), nullptr);
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->address().at(XJClinicalProviderAddressLocalityKey), QVClinicalSamplePlaceholderLocality);
    EXPECT_EQ(provider->address().at(XJClinicalProviderAddressAdministrativeAreaKey), QVClinicalSamplePlaceholderRegion);
    EXPECT_EQ(provider->gateways()[0]->externalID(), "SIMULATOR_SAMPLE_GATEWAY_PREFIX_g1");
}

TEST_F(QVClinicalSampleAccountsTest, ABadFileGivesNoAccountsAtAllAndIsNotReadAgain) {
    // A valid gateway shared by the cases whose fault lies elsewhere, so that each has a single
    // thing wrong.
    const std::string goodGateway = R"("gateway":{"identifier":"g1","title":"G"})";
    // One broken file per entry. A container of the wrong kind is reported with the kind found,
    // whereas the number 7 as gateway identifier is reported as an empty one. The last entry has a
    // good batch before a bad one: a single bad batch rejects the whole file.
    struct Case {
        const char* name;
        // No value means that no file is written, unlike an empty text, which would be written as
        // an empty file.
        std::optional<std::string> text;
        std::string description;
    } cases[] = {
        {"no file", std::nullopt, "Unable to read sample account from filename DeveloperSample_Patient1.fhir-batched-account.json"},
        {"top level not an object", "[]", "Expected JSON dict from JSON object to be a dictionary but found a array"},
        {"providers not an array", R"({"providers":{}})", "Expected providers to be a array but found a dictionary"},
        {"provider not an object", R"({"providers":[{"provider":"p","batches":[]}]})", "Expected provider to be a dictionary but found a string"},
        {"empty provider identifier", account(R"({"identifier":"","title":"P",)" + goodGateway + "}"),
         "Must have `provider.identifier` but it's empty"},
        {"empty provider title", account(R"({"identifier":"p1","title":"",)" + goodGateway + "}"),
         "Must have `provider.title` but it's empty"},
        {"no gateway", account(R"({"identifier":"p1","title":"P"})"), "Expected gateway to be a dictionary but found a null"},
        {"gateway identifier not text", account(R"({"identifier":"p1","title":"P","gateway":{"identifier":7,"title":"G"}})"),
         "Must have `provider.gateway.identifier` but it's empty"},
        {"empty gateway title", account(R"({"identifier":"p1","title":"P","gateway":{"identifier":"g1","title":""}})"),
         "Must have `provider.gateway.title` but it's empty"},
        {"batches not an array", account(R"({"identifier":"p1","title":"P",)" + goodGateway + "}", R"({})"),
         "Expected batches to be a array but found a dictionary"},
        {"a batch not an object", account(R"({"identifier":"p1","title":"P",)" + goodGateway + "}", R"([{},3])"),
         "Expected batch to be a dictionary but found a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case so that the counts below belong to this file alone.
        log().clear();
        auto loader = loaderOver(c.text);
        EXPECT_TRUE(loader->cachedAccounts().empty());
        // A second request for the accounts; the single log entry expected next shows that the
        // failure is neither parsed nor reported again.
        EXPECT_TRUE(loader->sampleAccountsAsSearchResults().empty());
        // Asserted because the failure message on the next line takes the last log line, which
        // must exist.
        ASSERT_EQ(log().count("Error parsing Simulator sample accounts"), 1u);
        EXPECT_EQ(log().count(c.description), 1u) << log().lines().back().fullText;
        EXPECT_EQ(log().count("com.kq.health.error"), 1u) << "an invalid-argument error of the health domain";

        // Mending the file does not bring the accounts back to this loader.
        writeFile(KQBundle::mainBundle()->bundlePath().substr(root().size() + 1) + "/" + kFile,
                  account(R"({"identifier":"p1","title":"P",)" + goodGateway + "}"));
        // The path now holds a valid account, so another read would return one. An empty list
        // therefore shows that the failed result was kept.
        EXPECT_TRUE(loader->cachedAccounts().empty());
        EXPECT_EQ(log().count("Error parsing Simulator sample accounts"), 1u);
    }
}

TEST_F(QVClinicalSampleAccountsTest, ConnectingCreatesTheStaticAccountOnceAndIngestsTheFirstBatchAsCompactJSON) {
    auto loader = shippedLoader();
    // Taken from the cache because the connection expects the prefixed identifier.
    const std::string gatewayID = loader->cachedAccounts()[0]->provider()->gateway()->identifier();
    auto [made, error] = connect(loader, gatewayID);
    ASSERT_TRUE(made) << descriptionOf(error);
    EXPECT_EQ(made->gateway()->externalID(), gatewayID);
    EXPECT_EQ(made->title(), "Sample Patient Portal");
    EXPECT_EQ(made->subtitle(), "Developer Sample Clinic");

    ASSERT_EQ(T::ingestedDocuments().size(), 1u);
    // A copy, so it stays valid when the second connection adds another document to the store's
    // list.
    const auto ingested = T::ingestedDocuments()[0];
    // The document is filed under the account just returned by the connection.
    EXPECT_EQ(ingested.account, made->identifier());
    // Only the batch's resources are sent, not the batch around them. Without an indent argument
    // dump writes no line breaks or padding, and comparing bytes fixes the key order as well.
    EXPECT_EQ(ingested.bytes, loader->cachedAccounts()[0]->batches()[0]->resourceObjectsByResourceType().dump());
    // JSON escapes a line break inside a string, so a raw one could only come from formatting.
    EXPECT_EQ(ingested.bytes.find('\n'), std::string::npos) << "compact";
    EXPECT_TRUE(sampleFilesLeft().empty());

    // jq, as a developer reading the file would, accepts what reached the store.
    const std::string captured = root() + "/captured-ingest.json";
    // The helper takes the name relative to the root while the shell needs the full path; both
    // mean the same file.
    writeFile("captured-ingest.json", ingested.bytes);
    // The quotes keep a path with spaces in one piece. With -e, jq fails on a null or false result
    // as well as on text it cannot parse.
    const int status = std::system(("jq -e . '" + captured + "' > /dev/null").c_str());
    // The value returned is a wait status, so a normal exit has to be confirmed before the exit
    // code is extracted. A missing jq shows up as a non-zero code from the shell.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "jq -e . refused the ingest file (is jq installed?)";

    // Connecting again reuses the account and ingests the first batch again.
    auto again = connect(loader, gatewayID);
    // The second connection returns the first account: two documents are stored, but still one
    // account.
    EXPECT_EQ(again.first, made);
    EXPECT_EQ(T::ingestedDocuments().size(), 2u);
    EXPECT_EQ(T::accounts().size(), 1u);
}

TEST_F(QVClinicalSampleAccountsTest, ConnectionFailuresAreReportedAndNoSampleFileStaysBehind) {
    // Nothing in the cache has this gateway, so the connection ends with the same message as a
    // failed provider lookup.
    auto none = connect(shippedLoader(), "SIMULATOR_SAMPLE_GATEWAY_PREFIX_unknown");
    EXPECT_FALSE(none.first);
    EXPECT_EQ(descriptionOf(none.second), "No matching cached sample account found, please start over");

    auto empty = loaderOver(account(R"({"identifier":"p1","title":"P","gateway":{"identifier":"g1","title":"G"}})", "[]"));
    // An empty list of batches is valid when read; it only becomes an error when someone connects.
    ASSERT_EQ(empty->cachedAccounts().size(), 1u) << "an account without batches is still listed";
    auto noBatch = connect(empty, "SIMULATOR_SAMPLE_GATEWAY_PREFIX_g1");
    EXPECT_FALSE(noBatch.first);
    EXPECT_EQ(descriptionOf(noBatch.second), "There are no sample data batches for this account");
    // The batch has to be looked for before the account is created, otherwise a failed connection
    // would leave an empty account in the store.
    EXPECT_TRUE(T::accounts().empty()) << "no account is made without a batch to ingest";

    // A failed ingestion is logged; the caller already has its account, and the file still goes.
    auto loader = shippedLoader();
    // Set before connecting, because it applies to the next ingestion to start.
    T::failNextIngestion(KQError::make("test.domain", 9));
    auto failed = connect(loader, loader->cachedAccounts()[0]->provider()->gateway()->identifier());
    EXPECT_TRUE(failed.first) << "the ingestion is started, not waited for";
    // The log is the one place this failure shows, since the completion has already handed over
    // the account.
    EXPECT_EQ(log().count("Error triggering ingestion for Simulator sample account"), 1u);
    // The temporary file has to be removed on the failing path too, not just after a successful
    // ingestion.
    EXPECT_TRUE(sampleFilesLeft().empty());

    // Turns failed assertions into exceptions that the test can catch. It comes last because it
    // changes how later calls in the test behave.
    setAssertionsThrow(true);
    // Both arguments break the call's requirements, so this shows that the call is refused, not
    // which argument was noticed first.
    EXPECT_THROW(loader->loadFirstSampleAccountDataBatchForGatewayWithExternalIDCompletion("", nullptr), KQException);
    // A file cannot be made without a batch, and that is an assertion, not an error handed back to
    // the caller.
    EXPECT_THROW(loader->_createTemporaryFileForDataBatch(nullptr, nullptr), KQException);
}

}  // namespace
