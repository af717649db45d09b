/*
 * Checks what JVDSendParametersFor returns for a kind of send: the service, the priority, the
 * payload type and the option dictionary. The first test walks a table of expected rows, and the
 * second covers sends whose identifier must be UUID text. Both work on plain values, so no daemon,
 * watch or event loop has to be started.
 */
#include "watchapp-connectivity/daemon/JVDSendTable.h"

#include <gtest/gtest.h>

#include "platform/devicelink/QLXDefines.h"
#include "watchapp-connectivity/daemon/JVDDeviceLinkErrors.h"

namespace {

constexpr const char kApp[] = "com.example.app";
constexpr const char kID[] = "0A0B0C0D-0000-4000-8000-000000000001";

}  // namespace

TEST(JVDSendTable, EveryRowTakesItsServicePriorityAndOptions) {
    const KQArray coupra{KQValue(kApp), KQValue("com.example.app.watch")};
    // The identifier appears in two forms: as the parsed bytes for QLXSendMessageOptionUUIDKey,
    // and as the original text in the app response's peer response identifier. The parse result is
    // dereferenced unchecked, so kID has to stay valid UUID text.
    const KQValue uuid(*dataFromUUIDString(kID));
    // Rows with this value use the link's longest timeout. The app request and the app response
    // use 15.0 instead, and the paired-sync start sets no timeout option.
    const KQValue max(QLXMaxMessageTimeout);
    using S = JVDServiceChoice;
    using T = JVDPayloadSendType;
    struct Row {
        const char* name;
        JVDSend send;
        // Becomes the last field of the lookup's context. The two File rows differ in nothing else
        // that goes in, and their priority moves from 100 to 200 while the options stay the same.
        bool increased;
        S service;
        int64_t priority;
        // Empty for the file and user info rows, where the lookup is expected to return no payload
        // type.
        std::optional<T> type;
        KQDictionary options;
    };
    const std::vector<Row> rows = {
        {"daemon started", JVDSend::DaemonStarted, false, S::Main, 300, T::DaemonStarted,
         {{QLXSendMessageOptionQueueOneIdentifierKey, "JVDPayloadSendTypeDaemonStarted"},
          {QLXSendMessageOptionNonWakingKey, true}, {QLXSendMessageOptionTimeoutKey, max}}},
        {"installed apps", JVDSend::InstalledAppsUpdated, false, S::Main, 300, T::InstalledAppsUpdated,
         {{QLXSendMessageOptionQueueOneIdentifierKey, "JVDPayloadSendTypeInstalledAppsUpdated"},
          {QLXSendMessageOptionTimeoutKey, max}}},
        {"first-unlock state", JVDSend::FirstUnlockState, false, S::ClassD, 300, T::FirstUnlockState,
         {{QLXSendMessageOptionQueueOneIdentifierKey, "JVDProtoCompanionFirstUnlockState"},
          {QLXSendMessageOptionTimeoutKey, max}}},
        {"first-unlock ack", JVDSend::FirstUnlockAck, false, S::ClassD, 200, T::FirstUnlockAck,
         {{QLXSendMessageOptionQueueOneIdentifierKey, "JVDProtoCompanionFirstUnlockAck"},
          {QLXSendMessageOptionTimeoutKey, max}}},
        {"paired-sync start", JVDSend::TwinSyncComplicationsStarted, false, S::ClassD, 200,
         T::TwinSyncComplicationsStarted,
         {{QLXSendMessageOptionQueueOneIdentifierKey, "JVDProtoTwinSyncComplicationsStarted"},
          {QLXSendMessageOptionUUIDKey, uuid}}},
        {"app request", JVDSend::AppRequest, false, S::Main, 200, T::Request,
         {{QLXSendMessageOptionCoupraIdentifiersOverrideKey, coupra}, {QLXSendMessageOptionTimeoutKey, 15.0},
          {QLXSendMessageOptionNonWakingKey, true}, {QLXSendMessageOptionSubServiceKey, kApp},
          {QLXSendMessageOptionExpectsPeerResponseKey, true}, {QLXSendMessageOptionUUIDKey, uuid}}},
        {"app response", JVDSend::AppResponse, false, S::Main, 200, T::Response,
         {{QLXSendMessageOptionCoupraIdentifiersOverrideKey, coupra}, {QLXSendMessageOptionTimeoutKey, 15.0},
          {QLXSendMessageOptionNonWakingKey, true}, {QLXSendMessageOptionSubServiceKey, kApp},
          {QLXSendMessageOptionPeerResponseIdentifierKey, kID}}},
        {"application context", JVDSend::ApplicationContext, false, S::Main, 200, T::ApplicationContext,
         {{QLXSendMessageOptionQueueOneIdentifierKey, kApp}, {QLXSendMessageOptionSubServiceKey, kApp},
          {QLXSendMessageOptionTimeoutKey, max}, {QLXSendMessageOptionNonWakingKey, true},
          {QLXSendMessageOptionBypassCoupraKey, true}}},
        {"file", JVDSend::File, false, S::Main, 100, std::nullopt,
         {{QLXSendMessageOptionSubServiceKey, kApp}, {QLXSendMessageOptionUUIDKey, uuid},
          {QLXSendMessageOptionTimeoutKey, max}, {QLXSendMessageOptionCoupraIdentifiersOverrideKey, coupra},
          {QLXSendMessageOptionWantsProgress, true}}},
        {"file, increased priority", JVDSend::File, true, S::Main, 200, std::nullopt,
         {{QLXSendMessageOptionSubServiceKey, kApp}, {QLXSendMessageOptionUUIDKey, uuid},
          {QLXSendMessageOptionTimeoutKey, max}, {QLXSendMessageOptionCoupraIdentifiersOverrideKey, coupra},
          {QLXSendMessageOptionWantsProgress, true}}},
        {"user info", JVDSend::UserInfo, false, S::Main, 200, std::nullopt,
         {{QLXSendMessageOptionSubServiceKey, kApp}, {QLXSendMessageOptionUUIDKey, uuid},
          {QLXSendMessageOptionTimeoutKey, max}, {QLXSendMessageOptionCoupraIdentifiersOverrideKey, coupra},
          {QLXSendMessageOptionNonWakingKey, true}}},
    };
    for (const Row& row : rows) {
        // The rows share the same assertion lines below, so the trace is what tells which row
        // failed.
        SCOPED_TRACE(row.name);
        auto p = JVDSendParametersFor(row.send, {kApp, kID, coupra, row.increased});
        // The result is dereferenced below, so a missing one has to stop here. A fatal assertion
        // leaves the whole test, so rows after the failing one go unchecked.
        ASSERT_TRUE(p);
        EXPECT_EQ(p->service, row.service);
        EXPECT_EQ(p->priority, row.priority);
        EXPECT_EQ(p->type, row.type);
        // The dictionaries are compared whole, so an extra option fails just as a missing or
        // changed one does. A new option in the send table therefore needs the same change in its
        // row here.
        EXPECT_EQ(KQValue(p->options), KQValue(row.options));
    }
}

// The four sends in the loop have a UUID option in the table above. Text such as "../../x" cannot
// be turned into that option's bytes, so the lookup gives no parameters at all rather than
// parameters without the option.
TEST(JVDSendTable, SendsNamedByTheirIdentifierNeedCanonicalUUIDText) {
    for (JVDSend send : {JVDSend::TwinSyncComplicationsStarted, JVDSend::AppRequest, JVDSend::File, JVDSend::UserInfo})
        EXPECT_FALSE(JVDSendParametersFor(send, {kApp, "../../x", {}, false}));
    // The application context's row has no option built from the identifier; it is queued under
    // the app's own identifier, so the lookup does not depend on UUID text.
    EXPECT_TRUE(JVDSendParametersFor(JVDSend::ApplicationContext, {kApp, "", {}, false}));
}
