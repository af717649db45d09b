#include "registry/store/VXOSTransaction.h"
#include "registry/store/VXOSTransactionLogger.h"

#include "platform/core/KQAssert.h"
#include "platform/core/KQError.h"
#include "platform/fs/KQFileManagerTesting.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"

#include <gmock/gmock.h>

#include <regex>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kKeepAlive = "/var/owner/Library/DeviceRegistry.state/KeepAlive";
constexpr const char* kMasterName = "com.orvane.veskaregistryd";

class VXOSTransactionTest : public KQTestEnvironment {
protected:
    // The daemon-log lines of the logger, in order.
    std::vector<std::string> loggerLines() {
        std::vector<std::string> lines;
        for (const auto& line : log().lines()) {
            if (line.category == "daemon" && line.publicText.rfind("VXOSTransaction", 0) == 0) {
                lines.push_back(line.publicText);
            }
        }
        return lines;
    }
    std::vector<std::string> errorLines() {
        std::vector<std::string> lines;
        for (const auto& line : log().lines()) {
            if (line.level == KQLogLevel::Error) lines.push_back(line.publicText);
        }
        return lines;
    }
    bool masterAlive() {
        auto names = KQOSTransaction::liveNames();
        return std::find(names.begin(), names.end(), kMasterName) != names.end();
    }
};

TEST_F(VXOSTransactionTest, NameIsCallerNameDotFourUpperCaseHexCharacters) {
    auto token = VXOSTransaction::transactionWithName("pairing");
    EXPECT_TRUE(std::regex_match(token->name(), std::regex("pairing\\.[0-9A-F]{4}"))) << token->name();
    EXPECT_EQ(token->description(), "VXOSTransaction: " + token->name());
}

TEST_F(VXOSTransactionTest, OneTokenLogsItsLifeAndHoldsMarkerAndMasterOnlyWhileAlive) {
    EXPECT_FALSE(fileExists(kKeepAlive));
    auto token = VXOSTransaction::transactionWithName("init");
    const std::string name = token->name();
    // Recorded before the factory returns.
    EXPECT_TRUE(fileExists(kKeepAlive));
    EXPECT_TRUE(masterAlive());
    EXPECT_EQ(readFile(kKeepAlive), std::string());
    // Readable before the first unlock.
    EXPECT_EQ(KQFileManagerTesting::protectionClassOfItemAtPath(pathUnderRoot(kKeepAlive)), "none");

    token.reset();
    runUntilIdle();
    EXPECT_FALSE(fileExists(kKeepAlive));
    EXPECT_FALSE(masterAlive());
    EXPECT_THAT(loggerLines(), ElementsAre("VXOSTransaction master os-transaction created",
                                           "VXOSTransaction transactions: +" + name,
                                           "VXOSTransaction transactions: -" + name,
                                           "VXOSTransaction master os-transaction dropped"));
    EXPECT_THAT(errorLines(), IsEmpty());
}

TEST_F(VXOSTransactionTest, TwoTokensWithOneCallerNameAreListedApartInCreationOrder) {
    auto first = VXOSTransaction::transactionWithName("pairing");
    auto second = VXOSTransaction::transactionWithName("pairing");
    const std::string a = first->name(), b = second->name();
    EXPECT_EQ(VXOSTransactionLogger::sharedInstance()->outstandingTransactions().size(), 2u);

    first.reset();
    runUntilIdle();
    EXPECT_TRUE(masterAlive());
    EXPECT_TRUE(fileExists(kKeepAlive));

    second.reset();
    runUntilIdle();
    EXPECT_THAT(loggerLines(), ElementsAre("VXOSTransaction master os-transaction created",
                                           "VXOSTransaction transactions: +" + a,
                                           "VXOSTransaction transactions: " + a + ", +" + b,
                                           "VXOSTransaction transactions: -" + a + ", " + b,
                                           "VXOSTransaction transactions: -" + b,
                                           "VXOSTransaction master os-transaction dropped"));
}

TEST_F(VXOSTransactionTest, MasterComesBackForTheNextTokenAfterTheLastEnded) {
    VXOSTransaction::transactionWithName("discovery").reset();
    runUntilIdle();
    auto again = VXOSTransaction::transactionWithName("discovery");
    EXPECT_TRUE(masterAlive());
    EXPECT_TRUE(fileExists(kKeepAlive));
}

TEST_F(VXOSTransactionTest, LeftoverMarkerIsKeptUntilTheLastTokenEndsThenDeleted) {
    writeFile(kKeepAlive, "left by an earlier run");
    auto token = VXOSTransaction::transactionWithName("init");
    EXPECT_EQ(readFile(kKeepAlive), std::string("left by an earlier run"));
    token.reset();
    runUntilIdle();
    EXPECT_FALSE(fileExists(kKeepAlive));
}

TEST_F(VXOSTransactionTest, RemovingTwiceOrRemovingNothingChangesNothing) {
    auto logger = VXOSTransactionLogger::sharedInstance();
    auto keep = VXOSTransaction::transactionWithName("keep");
    auto token = VXOSTransaction::transactionWithName("twice");
    logger->removeTransaction(token.get());
    logger->removeTransaction(nullptr);
    runUntilIdle();
    const auto linesAfterFirstRemoval = loggerLines();

    token.reset();  // its own end is the second removal
    runUntilIdle();
    EXPECT_EQ(loggerLines(), linesAfterFirstRemoval);
    EXPECT_EQ(logger->outstandingTransactions().size(), 1u);
    EXPECT_TRUE(masterAlive());
}

TEST_F(VXOSTransactionTest, CreatingATokenOnTheLoggerQueueFailsLoudly) {
    bool asserted = false;
    VXOSTransactionLogger::sharedInstance()->queue()->async([&] {
        try {
            VXOSTransaction::transactionWithName("misuse");
        } catch (const KQAssertionFailure&) {
            asserted = true;
        }
    });
    runUntilIdle();
    EXPECT_TRUE(asserted);
}

struct MarkerFailureCase {
    const char* operation;      // file-manager operation made to fail
    int64_t code;               // its error code
    const char* expectedError;  // start of the logged error line, or "" for none
};

void PrintTo(const MarkerFailureCase& c, std::ostream* os) {
    *os << c.operation << " fails with " << c.code;
}

class VXOSTransactionMarkerFailureTest : public VXOSTransactionTest,
                                         public ::testing::WithParamInterface<MarkerFailureCase> {};

TEST_P(VXOSTransactionMarkerFailureTest, MarkerFailuresAreOnlyLoggedAndNeverBlockTheMaster) {
    const auto& failure = GetParam();
    const bool failsOnRemoval = std::string(failure.operation) == "removeItemAtPath";
    std::shared_ptr<VXOSTransaction> token;
    if (failsOnRemoval) token = VXOSTransaction::transactionWithName("t");

    KQFileManagerTesting::failNextCalls(failure.operation, 1, KQError::make(KQBaseErrorDomain, failure.code));
    if (failsOnRemoval) {
        token.reset();
    } else {
        token = VXOSTransaction::transactionWithName("t");
        EXPECT_TRUE(masterAlive());
        token.reset();
    }
    runUntilIdle();
    EXPECT_FALSE(masterAlive());
    if (std::string(failure.operation) == "createDirectoryAtPath") {
        EXPECT_TRUE(log().contains("Can't create path " + pathUnderRoot("/var/owner/Library/DeviceRegistry.state") +
                                   "! error="));
    }

    auto errors = errorLines();
    if (*failure.expectedError == '\0') {
        EXPECT_THAT(errors, IsEmpty());
    } else {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind(failure.expectedError, 0), 0u) << errors[0];
        EXPECT_THAT(errors[0], HasSubstr("KQBaseErrorDomain"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    FileErrors, VXOSTransactionMarkerFailureTest,
    ::testing::Values(
        MarkerFailureCase{"createDirectoryAtPath", KQFileWriteUnknownError, "Can't create path "},
        MarkerFailureCase{"writeData", KQFileWriteFileExistsError, ""},
        MarkerFailureCase{"writeData", KQFileWriteUnknownError, "Failed to create KeepAlive file with error: "},
        MarkerFailureCase{"removeItemAtPath", KQFileNoSuchFileError, ""},
        MarkerFailureCase{"removeItemAtPath", KQFileWriteNoPermissionError,
                          "Failed to delete KeepAlive file with error: "}));

} // namespace
