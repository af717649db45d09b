/*
 * Exercises the relay's server between scripted clients and a scripted watch peer. Messages go in
 * from a client through send or request, or from the watch through watchSends; the tests then
 * compare what the peer received, what each client got back and what was logged. The daemon, peer
 * and log are shared by a whole test, so counts add up over its steps and earlier messages matter
 * to later checks. Broadcasts reach only clients that have sent AddClient, which is why many tests
 * register their clients first, while request gets its answer on the same connection without
 * registration.
 */
#include "swrelay/Daemon/QWZZizaziServer.h"

#include "platform/net/KQAssetsTesting.h"
#include "swrelay/Daemon/QWZInstallationMonitor.h"
#include "platform/kits/softwareupdate/QWZDownload.h"
#include "swrelay/tests/QWZRelayTest.h"

namespace {

class QWZZizaziServerTests : public QWZRelayTest {};

TEST_F(QWZZizaziServerTests, OnlyABooleanEntitlementLetsAClientThroughAndUnknownTypesAreDropped) {
    struct Case {
        KQValue entitlement;
        bool served;
        // Null means the case expects no particular log text, so the log check is skipped.
        const char* logged;
    };
    // Only a real boolean true is served. The integer 1 and the string "YES" are refused as a
    // wrong type, and a nil value is reported differently, as a missing entitlement.
    const Case cases[] = {
        {true, true, nullptr},
        {false, false, nullptr},
        {"YES", false, "entitlement has wrong type"},
        {int64_t{1}, false, "entitlement has wrong type"},
        {KQValue(), false, "client is not entitled"},
    };
    for (const auto& c : cases) {
        auto client = connect(c.entitlement);
        // Unknown types, also a table name with more after it, go nowhere and cancel nobody.
        send(client, {{QWZMessageTypeKey, "ScanForUpdatesNow"}});
        // This message has no type key at all, as opposed to an unknown value under it.
        send(client, {{"NoType", int64_t{1}}});
        // Checked for refused clients too: the entitlement decides only when a known type arrives,
        // so a client that is about to be cancelled is still connected here.
        EXPECT_FALSE(client->ended);
        send(client, {{QWZMessageTypeKey, QWZMessageTypeAddClient}});
        EXPECT_EQ(client->ended, !c.served) << c.entitlement.description();
        if (c.logged) {
            EXPECT_TRUE(log().contains(c.logged));
        }
    }
    // Five connections were made in this one test, and only the `true` case may have left an
    // entry.
    EXPECT_EQ(daemon->server->clients().size(), 1u);
    // A single AddClient also proves that neither of the two unknown messages, sent by all five
    // clients, reached the watch.
    EXPECT_EQ(watchReceived(), std::vector<std::string>{"AddClient"});
}

// Registration is not deduplicated: the server keeps one entry per AddClient, and a broadcast
// walks the entries. Removal goes by connection, so it must take out all entries of the failed
// one.
TEST_F(QWZZizaziServerTests, ClientsRegisteredTwiceHearTwiceAndOneErrorRemovesBoth) {
    auto twice = connect();
    auto once = connect();
    send(twice, {{QWZMessageTypeKey, QWZMessageTypeAddClient}});
    send(twice, {{QWZMessageTypeKey, QWZMessageTypeAddClient}});
    send(once, {{QWZMessageTypeKey, QWZMessageTypeAddClient}});
    // Three entries exist now, two for `twice` and one for `once`, so this one message from the
    // watch becomes three sends.
    watchSends({{QWZMessageTypeKey, QWZMessageTypeUserInstallRequestTypeChanged}, {"Count", int64_t{2}}});
    EXPECT_EQ(twice->types(), (std::vector<std::string>{"UserInstallRequestTypeChanged", "UserInstallRequestTypeChanged"}));
    EXPECT_EQ(once->types(), std::vector<std::string>{"UserInstallRequestTypeChanged"});
    EXPECT_EQ(once->received[0].getInt64("Count"), 2);

    KQQIPCTesting::interruptConnection(twice->connection);
    // The connection error is handled asynchronously, so the queue must drain before the client
    // list is read.
    runUntilIdle();
    // Three entries drop to one. A result of two would mean that only the first match had been
    // removed.
    EXPECT_EQ(daemon->server->clients().size(), 1u);
    EXPECT_TRUE(log().contains("got qipc error on peer connection"));

    // With nobody registered a broadcast sends nothing.
    KQQIPCTesting::interruptConnection(once->connection);
    runUntilIdle();
    watchSends({{QWZMessageTypeKey, QWZMessageTypeUserInstallRequestTypeChanged}});
    // The one message is still the one from the first broadcast.
    EXPECT_EQ(once->received.size(), 1u);
}

TEST_F(QWZZizaziServerTests, MessagesAreForwardedWithOnlyStringDataAndIntegerValues) {
    // The replies mix kinds on purpose, so that the way back from watch to client is filtered as
    // well as the way out.
    peer->onData([](QLXScriptedPeer& p, const QLXPeerMessage& m) {
        const auto type = decode(m).get(QWZMessageTypeKey).stringValue();
        if (type == QWZMessageTypeQueryManagerState)
            p.replyData(m, encode({{QWZManagerStateKey, int64_t{3}}, {"When", KQDate::now()}, {"Ratio", 2.5},
                                   {"List", KQArray{"a"}}, {"Flag", true}}));
        if (type == QWZMessageTypeUserDidAcceptTermsAndConditionsWithReply) p.replyData(m, encode({{"Done", "yes"}}));
    });
    auto client = connect();
    send(client, {{QWZMessageTypeKey, QWZMessageTypeScanForUpdates}, {"Flag", true}, {"Count", int64_t{5}},
                  {"Name", "x"}, {"Blob", KQData{1}}, {"Unsigned", uint64_t{7}}});
    ASSERT_EQ(peer->received().size(), 1u);
    // On the way to the watch the boolean and the unsigned 7 disappear, while the signed 5, the
    // string and the data pass unchanged.
    EXPECT_EQ(decode(peer->received()[0]),
              (KQDictionary{{QWZMessageTypeKey, "ScanForUpdates"}, {"Count", int64_t{5}}, {"Name", "x"}, {"Blob", KQData{1}}}));

    auto state = request(client, {{QWZMessageTypeKey, QWZMessageTypeQueryManagerState}});
    ASSERT_TRUE(state);
    // On the way back the date, the array and the boolean are dropped, and the double is kept as
    // an integer: 2.5 becomes 2. The two directions therefore treat numbers differently.
    EXPECT_EQ(state->values(), (KQDictionary{{QWZManagerStateKey, int64_t{3}}, {"Ratio", int64_t{2}}}));

    // The longer name has its own entry, which expects a reply.
    auto accepted = request(client, {{QWZMessageTypeKey, QWZMessageTypeUserDidAcceptTermsAndConditionsWithReply}});
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->getString("Done"), "yes");

    // A reply-expected type sent without asking for a reply is dropped.
    const size_t sent = peer->received().size();
    send(client, {{QWZMessageTypeKey, QWZMessageTypePurgeUpdate}});
    // Compared with the count taken just before, since the peer has already received the earlier
    // messages of this test.
    EXPECT_EQ(peer->received().size(), sent);
}

TEST_F(QWZZizaziServerTests, WhileTheWatchInstallsTheRelayAnswersForIt) {
    auto installing = descriptor("5.0");
    // Everything below depends on this call: from here on the server sees an installation in
    // progress and answers in the watch's place.
    QWZInstallationMonitor::sharedInstallationMonitor()->trovikDidBeginInstallingDescriptor(installing);
    auto sender = connect();
    auto other = connect();
    send(sender, {{QWZMessageTypeKey, QWZMessageTypeAddClient}});
    send(other, {{QWZMessageTypeKey, QWZMessageTypeAddClient}});

    // The version differs from the installing 5.0 so the checks can tell which descriptor an
    // answer carries: the one the client asked about or the one being installed.
    const KQValue archived = QWZArchivedDataForObject(KQValue(descriptor("5.1")));
    send(sender, {{QWZMessageTypeKey, QWZMessageTypeScanForUpdates}});
    send(sender, {{QWZMessageTypeKey, QWZMessageTypeStartDownload}, {QWZDescriptorKey, archived}});
    send(sender, {{QWZMessageTypeKey, QWZMessageTypeInstallUpdate}, {QWZDescriptorKey, archived}});
    // These refusals go to every registered client, not just the sender, and arrive in the order
    // of the requests.
    for (const auto& client : {sender, other}) {
        ASSERT_EQ(client->types(), (std::vector<std::string>{"ScanResult", "DownloadProgress", "InstallResult"}));
        const char* texts[] = {"Cannot scan while update is being installed",
                               "Cannot start download while update is being installed",
                               "Cannot install update while update is being installed"};
        for (size_t i = 0; i < 3; ++i) {
            auto error = errorIn(client->received[i]);
            ASSERT_TRUE(error);
            // The three refusals share one code and differ only in their text.
            EXPECT_EQ(error->code(), 21);
            EXPECT_EQ(error->localizedDescription(), texts[i]);
        }
        // The refused download still carries a download object around the requested descriptor,
        // 5.1, next to the error.
        auto download = QWZUnarchivedObjectForKey<QWZDownload>(client->received[1].values(), QWZDownloadKey);
        ASSERT_TRUE(download);
        EXPECT_EQ(download->descriptor()->productVersion(), "5.1");
    }

    auto state = request(sender, {{QWZMessageTypeKey, QWZMessageTypeQueryManagerState}});
    ASSERT_TRUE(state);
    // The peer has no script in this test, so the state must come from the relay itself, together
    // with the descriptor given to the monitor.
    EXPECT_EQ(state->getInt64(QWZManagerStateKey), 10);
    auto reported = QWZUnarchivedObjectForKey<QWZDescriptor>(state->values(), QWZDescriptorKey);
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->productVersion(), "5.0");
    EXPECT_FALSE(reported->documentation());
    auto purge = request(sender, {{QWZMessageTypeKey, QWZMessageTypePurgeUpdate}});
    ASSERT_TRUE(purge);
    EXPECT_EQ(errorIn(*purge)->localizedDescription(), "cannot purge update while update is being installed");
    // These two types get no reply at all during an installation, not even an error.
    for (const char* silent : {QWZMessageTypeGetSupportsInstallTonight, QWZMessageTypeSetUserInstallRequestType}) {
        // Starts as true so that the check below passes only if request itself reports that no
        // answer came.
        bool answered = true;
        EXPECT_FALSE(request(sender, {{QWZMessageTypeKey, silent}}, &answered));
        EXPECT_FALSE(answered) << silent;
    }
    // Registration is still forwarded during an installation; the scan, download, install, query
    // and purge messages are not.
    EXPECT_EQ(watchReceived(), (std::vector<std::string>{"AddClient", "AddClient"}));
    EXPECT_TRUE(log().contains("trovik is installing; short circuiting message of type ScanForUpdates"));
    // No documentation was looked up for the installing descriptor, which fits the missing
    // documentation checked above.
    EXPECT_TRUE(KQAssetsTesting::journal("query").empty());
}

TEST_F(QWZZizaziServerTests, AFailedForwardBecomesAResultForTheSenderOnly) {
    auto sender = connect();
    auto other = connect();
    send(sender, {{QWZMessageTypeKey, QWZMessageTypeAddClient}});
    send(other, {{QWZMessageTypeKey, QWZMessageTypeAddClient}});
    // Silenced only after both registrations, so those are forwarded normally and just the
    // messages below go unanswered.
    peer->setSilent(true);
    // Sent without a descriptor, so the download object made for the failure has none either, as
    // checked further down.
    send(sender, {{QWZMessageTypeKey, QWZMessageTypeStartDownload}});
    send(sender, {{QWZMessageTypeKey, QWZMessageTypeUserDidAcceptTermsAndConditions}});
    // AddClient has no result type, so its failure can only be logged; the sender's list below
    // must not grow because of it.
    send(sender, {{QWZMessageTypeKey, QWZMessageTypeAddClient}});
    // Shared with the reply handler, which runs later, while time is advanced. The inner optional
    // stays empty until a message arrives, so an error event leaves it unset.
    auto reply = std::make_shared<std::optional<KQQIPCDictionary>>();
    sender->connection->sendWithReply(KQQIPCDictionary({{QWZMessageTypeKey, QWZMessageTypeQueryManagerState}}), nullptr,
                                      [reply](const KQQIPCPeerEvent& e) { if (e.isMessage()) *reply = e.message; });
    // Moves time on past the unanswered forwards; draining the queue then lets the failures reach
    // the sender.
    advance(91);
    runUntilIdle();
    // Two entries for four messages: the second AddClient is only logged, and the query fails
    // through its own reply.
    EXPECT_EQ(sender->types(),
              (std::vector<std::string>{"DownloadProgress", "UserDidAcceptTermsAndConditionsCompletion"}));
    // Unlike the refusals during an installation, a failed forward concerns only the client whose
    // message it was.
    EXPECT_TRUE(other->received.empty());
    auto download = QWZUnarchivedObjectForKey<QWZDownload>(sender->received[0].values(), QWZDownloadKey);
    ASSERT_TRUE(download);
    EXPECT_FALSE(download->descriptor());
    EXPECT_EQ(errorIn(sender->received[0])->code(), 2);
    ASSERT_TRUE(*reply);
    EXPECT_EQ(errorIn(**reply)->code(), 2);
    EXPECT_TRUE(log().contains("no result message type for dropped message"));
    EXPECT_TRUE(log().contains("failed to forward message of type QueryManagerState"));
}

TEST_F(QWZZizaziServerTests, DescriptorsReachClientsWithTheirDocumentation) {
    KQAssetsTesting::publishAsset(QWZDocumentationAssetType, "doc",
                                  {{"Device", "Wrist66,12"}, {"SWDocumentationID", "DOC1"}});
    // Same documentation identifier as the plain descriptor, but with documentation attached, so a
    // needless lookup would show up in the journal count.
    auto withDocs = descriptor("6.0", "DOC1");
    withDocs->setDocumentation(QWZDocumentation::initWithDocumentationBundleURL(KQURL::URLWithString("file:///x")));
    peer->onData([&](QLXScriptedPeer& p, const QLXPeerMessage& m) {
        const auto type = decode(m).get(QWZMessageTypeKey).stringValue();
        if (type == QWZMessageTypeQueryManagerState)
            p.replyData(m, encode({{QWZDescriptorKey, QWZArchivedDataForObject(KQValue(descriptor("6.0", "DOC1")))}}));
        if (type == QWZMessageTypePurgeUpdate)
            p.replyData(m, encode({{QWZDescriptorKey, QWZArchivedDataForObject(KQValue(withDocs))}}));
    });
    auto client = connect();
    auto state = request(client, {{QWZMessageTypeKey, QWZMessageTypeQueryManagerState}});
    ASSERT_TRUE(state);
    auto attached = QWZUnarchivedObjectForKey<QWZDescriptor>(state->values(), QWZDescriptorKey);
    ASSERT_TRUE(attached && attached->documentation());
    EXPECT_FALSE(errorIn(*state));
    // The watch sent this descriptor without documentation, so the relay had to query once to
    // attach it.
    EXPECT_EQ(KQAssetsTesting::journal("query").size(), 1u);

    auto purge = request(client, {{QWZMessageTypeKey, QWZMessageTypePurgeUpdate}});
    ASSERT_TRUE(purge);
    // The URL is the one the watch supplied, so the relay passed existing documentation through
    // rather than replacing it.
    EXPECT_EQ(QWZUnarchivedObjectForKey<QWZDescriptor>(purge->values(), QWZDescriptorKey)
                  ->documentation()->documentationBundleURL()->absoluteString(),
              "file:///x");
    EXPECT_EQ(KQAssetsTesting::journal("query").size(), 1u);  // already documented: no fetch

    // A download's descriptor is documented too.
    send(client, {{QWZMessageTypeKey, QWZMessageTypeAddClient}});
    // The two requests above worked unregistered, but this message starts at the watch and reaches
    // the client only because it has just sent AddClient.
    auto download = QWZDownload::downloadWithDescriptorAndProgress(descriptor("6.0", "DOC1"), nullptr);
    watchSends({{QWZMessageTypeKey, QWZMessageTypeDownloadProgress},
                {QWZDownloadKey, QWZArchivedDataForObject(KQValue(download))}});
    ASSERT_EQ(client->types(), std::vector<std::string>{"DownloadProgress"});
    auto relayed = QWZUnarchivedObjectForKey<QWZDownload>(client->received[0].values(), QWZDownloadKey);
    ASSERT_TRUE(relayed && relayed->descriptor());
    EXPECT_TRUE(relayed->descriptor()->documentation());
}

TEST_F(QWZZizaziServerTests, DictionaryConversionsKeepOnlyTheirKinds) {
    KQQIPCDictionary target;
    target.set("Stale", "old");
    target.set("Kept", "k");
    // The dictionary is merged into the target. "Kept" is not mentioned and survives, while
    // "Stale" is mentioned with an array, a kind that cannot be carried, so the old string is
    // removed instead of lingering. Numbers become signed integers: 1.9 gives 1 and unsigned 4
    // gives 4.
    auto message = QWZMessageFromDictionary({{"S", "s"}, {"D", KQData{2}}, {"I", int64_t{-3}}, {"U", uint64_t{4}},
                                             {"F", 1.9}, {"Stale", KQArray{}}},
                                            &target);
    EXPECT_EQ(message.values(), (KQDictionary{{"S", "s"}, {"D", KQData{2}}, {"I", int64_t{-3}}, {"U", int64_t{4}},
                                              {"F", int64_t{1}}, {"Kept", "k"}}));
    QWZSetArchivedObjectInMessage(message, "Obj", KQValue(descriptor("1.0")));
    QWZSetArchivedObjectInMessage(message, "", KQValue(descriptor("1.0")));
    QWZSetArchivedObjectInMessage(message, "Nil", KQValue());
    EXPECT_EQ(QWZArchivedObjectFromMessage(message, "Obj", QWZDescriptor::kqClass()).objectAs<QWZDescriptor>()
                  ->productVersion(),
              "1.0");
    // A nil object adds no key, so a receiver sees absence rather than an empty archive.
    EXPECT_FALSE(message.values().contains("Nil"));
    EXPECT_TRUE(QWZArchivedObjectFromMessage(message, "Absent", QWZDescriptor::kqClass()).isNil());
    // A request type either has a result type of its own, like InstallResult, or gets "Completion"
    // appended. The two without one match the failure test above: AddClient is only logged and
    // QueryManagerState answers in its reply.
    EXPECT_EQ(QWZResultMessageTypeForRequest("InstallUpdate"), "InstallResult");
    EXPECT_EQ(QWZResultMessageTypeForRequest("SetUserInstallRequestType"), "SetUserInstallRequestTypeCompletion");
    EXPECT_FALSE(QWZResultMessageTypeForRequest("AddClient"));
    EXPECT_FALSE(QWZResultMessageTypeForRequest("QueryManagerState"));
}

}  // namespace
