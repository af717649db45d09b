#include "swrelay/Daemon/QWZWatchMessageHandlers.h"

#include "platform/launch/KQApplicationLauncher.h"
#include "platform/launch/KQUserAlert.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "swrelay/Daemon/QWZDocumentationFetcher.h"
#include "swrelay/Daemon/QWZInstallationMonitor.h"
#include "swrelay/Daemon/QWZInternalSSO.h"
#include "swrelay/Daemon/QWZLog.h"
#include "swrelay/Daemon/QWZTwinUnlockManager.h"
#include "swrelay/Daemon/QWZUserNotification.h"
#include "swrelay/Daemon/QWZZizaziServer.h"
#include "platform/kits/softwareupdate/QWZDefines.h"
#include "platform/kits/softwareupdate/QWZDownload.h"
#include "swrelay/Shared/QWZTransaction.h"
#include "platform/kits/softwareupdate/QWZUtilities.h"

namespace {

using Relay = QWZRelayContext;

std::shared_ptr<QWZDescriptor> descriptorOf(const KQDictionary& message) {
    return QWZUnarchivedObjectForKey<QWZDescriptor>(message, QWZDescriptorKey);
}
KQErrorRef errorOf(const KQDictionary& message) { return QWZUnarchivedObjectForKey<KQError>(message, QWZErrorKey); }
std::string text(const char* key) { return QWZUserNotification::localizedString(key); }

void showPaneAlert(const char* header, const char* message, const char* defButton, const char* altButton,
                   std::function<void()> dismissal = nullptr) {
    QWZUserNotification::init()
        ->showUserNotificationHeaderMessageDefButtonAltButtonZizaziPaneShowOnLockLockScreenDismissalHandler(
            text(header), text(message), text(defButton), text(altButton), std::string(QWZSoftwareUpdatePaneURL), true,
            std::move(dismissal));
}

using Body = std::function<void(const Relay& relay, const KQDictionary& message, const std::string& identifier)>;

// The endpoint keeps its handlers, so they hold the daemon's objects weakly.
QWZMessageHandler weakly(const std::shared_ptr<const Relay>& relay, Body body) {
    std::weak_ptr<const Relay> weak = relay;
    return [weak, body = std::move(body)](const KQDictionary& message, const std::string& identifier) {
        if (auto strong = weak.lock()) body(*strong, message, identifier);
    };
}

// An asynchronous task that attaches documentation and broadcasts.
void attachAndBroadcast(const Relay& relay, const KQDictionary& message, const std::string&) {
    relay.serializer->enqueueAsynchronousTask([&](std::function<void()> done) {
        auto server = relay.server;
        QWZAttachDocumentation(relay.fetcher, message, [server, done](KQDictionary attached) {
            server->forwardQLXMessage(attached);
            done();
        });
    });
}

void broadcastUnchanged(const Relay& relay, const KQDictionary& message, const std::string&) {
    relay.serializer->enqueueAsynchronousTask([&](std::function<void()> done) {
        relay.server->forwardQLXMessage(message);
        done();
    });
}

void fetchDocumentation(const Relay& relay, const KQDictionary& message, const std::string& identifier) {
    auto descriptor = descriptorOf(message);
    if (!descriptor) {
        KQLogError(QWZLog(), "malformed fetch documentation message");
        relay.endpoint->sendErrorReplyToMessageIsCritical(
            QWZCreateError(QWZErrorDomain, QWZErrorMalformedMessage, nullptr, "Missing %s key in message", QWZDescriptorKey),
            identifier, true);
        return;
    }
    std::optional<KQURL> overrideURL;
    const KQValue server = message.get(QWZDocumentationAssetServerURLKey);
    if (QWZAllowsAssetServerOverride() && server.isString()) overrideURL = KQURL::URLWithString(server.stringValue());
    auto transaction = QWZTransaction::initWithName(QWZTransactionNameFetchingDocumentation);
    auto endpoint = relay.endpoint;
    relay.fetcher->fetchDocumentationForDescriptorLocalOnlyShouldOverrideURLOverrideURLCompletion(
        descriptor, false, overrideURL.has_value(), overrideURL,
        [endpoint, identifier, transaction](std::shared_ptr<QWZDocumentation> documentation, KQErrorRef error) {
            if (error) {
                endpoint->sendErrorReplyToMessageIsCritical(error, identifier, true);
            } else {
                KQLogDefault(QWZLog(), "successful doc download; sending reply");
                endpoint->sendReplyToMessageIsCritical(
                    {{QWZDocumentationKey, QWZArchivedDataForObject(KQValue(documentation))}}, identifier, true);
            }
            transaction->invalidate();
        });
}

void createUnlockStash(const Relay& relay, const std::string& identifier) {
    auto transaction = QWZTransaction::initWithName(QWZTransactionNameCreatingUnlockStash);
    auto manager = QWZTwinUnlockManager::init();
    auto endpoint = relay.endpoint;
    manager->supportsTwinUnlock([manager, endpoint, identifier, transaction](bool supported, KQErrorRef error) {
        if (error) {
            KQLogError(QWZLog(), "failed to determine if device supports paired unlock: %@", error);
            endpoint->sendErrorReplyToMessageIsCritical(error, identifier, true);
            return;
        }
        if (supported) {
            KQLogDefault(QWZLog(), "paired unlock supported");
            manager->stageUnlockStash([endpoint, identifier, transaction](KQErrorRef stageError) {
                if (stageError) {
                    KQLogError(QWZLog(), "failed to stage unlock stash on trovik: %@", stageError);
                    endpoint->sendErrorReplyToMessageIsCritical(stageError, identifier, true);
                } else {
                    KQLogDefault(QWZLog(), "did stage unlock stash on trovik");
                    endpoint->sendReplyToMessageIsCritical({{QWZCreateUnlockStashResponseKey, QWZCreatedUnlockStash}},
                                                           identifier, true);
                }
                transaction->invalidate();
            });
            return;
        }
        KQLogDefault(QWZLog(), "paired unlock not supported");
        int32_t code = 0;
        auto alert = KQUserNotification::create(
            0, 1,
            {{KQUserNotificationAlertHeaderKey, text("ENTER_PASSCODE_HEADER")},
             {KQUserNotificationAlertMessageKey, text("ENTER_PASSCODE_MESSAGE")},
             {KQUserNotificationDefaultButtonTitleKey, text("CLOSE_BUTTON")}},
            &code);
        if (!alert || code != 0) {
            KQLogError(QWZLog(), "failed to display notification: %d", code);
        } else {
            auto showing = QWZTransaction::initWithName(QWZTransactionNameShowingUserNotification);
            std::shared_ptr<KQUserNotification> shown = std::move(alert);
            KQQueue::global()->async([shown, showing]() mutable {
                uint32_t flags = 0;
                shown->receiveResponse(0, &flags);
                shown.reset();
                showing->invalidate();
            });
        }
        // The watch's answer does not depend on the alert being shown.
        endpoint->sendReplyToMessageIsCritical({{QWZCreateUnlockStashResponseKey, QWZTwinUnlockNotSupported}}, identifier,
                                               true);
    });
}

}  // namespace

void QWZRegisterWatchMessageHandlers(const std::shared_ptr<const QWZRelayContext>& context) {
    auto& endpoint = *context->endpoint;
    endpoint.setHandlerForMessagesOfType(
        weakly(context, [](const Relay& relay, const KQDictionary& m, const std::string& id) { fetchDocumentation(relay, m, id); }),
        QWZMessageTypeFetchDocumentation);
    endpoint.setHandlerForMessagesOfType(weakly(context, attachAndBroadcast), QWZMessageTypeDownloadProgress);
    endpoint.setHandlerForMessagesOfTypes(weakly(context, attachAndBroadcast),
                                          {QWZMessageTypeInstallationCanProceed, QWZMessageTypeInstallationWillProceed});
    endpoint.setHandlerForMessagesOfType(
        weakly(context, [](const Relay& relay, const KQDictionary& m, const std::string& ) {
            relay.serializer->enqueueSynchronousTask([&] {
                auto error = errorOf(m);
                KQLogError(QWZLog(), "Download error: %@ with userInfo: %@", error,
                           error ? KQValue(error->userInfo()) : KQValue());
                QWZUserNotification::init()->showDownloadAndPrepareError(error);
            });
        }),
        QWZMessageTypeShowDownloadandPrepareError);
    endpoint.setHandlerForMessagesOfType(
        weakly(context, [](const Relay& relay, const KQDictionary& m, const std::string& id) {
            auto error = errorOf(m);
            if (error && error->code() == 4) QWZBadgeCompanionApp(0);
            attachAndBroadcast(relay, m, id);
        }),
        QWZMessageTypeScanResult);
    endpoint.setHandlerForMessagesOfType(
        weakly(context, [](const Relay& relay, const KQDictionary& m, const std::string& ) {
            KQLogDefault(QWZLog(), "Received %s", QWZMessageTypeInstallResult);
            relay.serializer->enqueueAsynchronousTask([&](std::function<void()> done) {
                QWZAttachDocumentation(relay.fetcher, m, [relay, done](KQDictionary attached) {
                    if (!errorOf(attached)) {
                        QWZBadgeCompanionApp(0);
                        QWZInstallationMonitor::sharedInstallationMonitor()->trovikDidBeginInstallingDescriptor(
                            descriptorOf(attached));
                    }
                    relay.server->forwardQLXMessage(attached);
                    done();
                });
            });
        }),
        QWZMessageTypeInstallResult);
    endpoint.setHandlerForMessagesOfType(
        weakly(context, [](const Relay& relay, const KQDictionary& m, const std::string& ) {
            relay.serializer->enqueueSynchronousTask([&] {
                auto error = errorOf(m);
                if (error) KQLogError(QWZLog(), "Install error %@ with userInfo %@", error, KQValue(error->userInfo()));
                QWZUserNotification::init()->showInstallationError(error);
            });
        }),
        QWZMessageTypeShowInstallError);
    endpoint.setHandlerForMessagesOfType(
        weakly(context, [](const Relay& relay, const KQDictionary&, const std::string& id) {
            auto transaction = QWZTransaction::initWithName(QWZTransactionNameRetrievingSsoToken);
            auto endpoint = relay.endpoint;
            QWZInternalSSO::init()->retrieveSSOToken([endpoint, id, transaction](std::optional<KQData> ticket,
                                                                                 KQErrorRef error) {
                if (error)
                    endpoint->sendErrorReplyToMessageIsCritical(error, id, true);
                else
                    endpoint->sendReplyToMessageIsCritical(
                        {{QWZSsoTokenKey, QWZArchivedDataForObject(ticket ? KQValue(*ticket) : KQValue())}}, id, true);
                transaction->invalidate();
            });
        }),
        QWZMessageTypeRetrieveSsoToken);
    endpoint.setHandlerForMessagesOfType(
        weakly(context, [](const Relay& relay, const KQDictionary&, const std::string&) {
            bool exists = false;
            const KQValue off = KQPreferences::sharedInstance()->valueForKey(QWZPreferencesDomain,
                                                                             QWZDisableAvailabilityAlertsKey, &exists);
            if (exists && (off.isBool() || off.isNumber()) && off.boolValue()) {
                KQLogDefault(QWZLog(), "Not displaying update alert due to default setting");
                return;
            }
            relay.serializer->enqueueSynchronousTask([] { QWZBadgeCompanionApp(1); });
        }),
        QWZMessageTypeBadgeZizaziApp);
    endpoint.setHandlerForMessagesOfType(
        weakly(context, [](const Relay& relay, const KQDictionary&, const std::string&) {
            relay.serializer->enqueueSynchronousTask(
                [] { showPaneAlert("UPDATE_AVAILABLE_HEADER", "UPDATE_AVAILABLE_MESSAGE", "DETAILS_BUTTON", "CLOSE_BUTTON"); });
        }),
        QWZMessageTypeShowUpdateAvailable);
    endpoint.setHandlerForMessagesOfType(
        weakly(context, [](const Relay& relay, const KQDictionary&, const std::string& id) { createUnlockStash(relay, id); }),
        QWZMessageTypeCreateUnlockStash);
    endpoint.setHandlerForMessagesOfType(
        weakly(context, [](const Relay& relay, const KQDictionary& m, const std::string& ) {
            auto transaction = QWZTransaction::initWithName(QWZTransactionNamePurgingUpdateAssets);
            relay.fetcher->purgeAssetsNotMatchingDescriptorCompletion(descriptorOf(m),
                                                                      [transaction] { transaction->invalidate(); });
        }),
        QWZMessageTypePerformMigration);
    endpoint.setHandlerForMessagesOfType(weakly(context, broadcastUnchanged), QWZMessageTypeUserDidAcceptTermsAndConditionsChanged);
    endpoint.setHandlerForMessagesOfType(weakly(context, broadcastUnchanged), QWZMessageTypeUserInstallRequestTypeChanged);
    endpoint.setHandlerForMessagesOfType(
        weakly(context, [](const Relay& relay, const KQDictionary&, const std::string& id) {
            relay.endpoint->sendReplyToMessageIsCritical(
                {{QWZCompanionLockStateKey,
                  QWZArchivedDataForObject(KQValue(int64_t{QWZTwinUnlockManager::lockState()}))}},
                id, true);
        }),
        QWZMessageTypeGetCompanionLockState);
    endpoint.setHandlerForMessagesOfType(
        weakly(context, [](const Relay& relay, const KQDictionary& m, const std::string& ) {
            auto descriptor = descriptorOf(m);
            auto endpoint = relay.endpoint;
            showPaneAlert("UNLOCK_COMPANION_HEADER", "UNLOCK_COMPANION_MESSAGE", "OK_BUTTON", "CLOSE_BUTTON",
                          [endpoint, descriptor] {
                              endpoint->sendMessageIsCriticalCompletion(
                                  KQDictionary{{QWZMessageTypeKey, QWZMessageTypeInstallUpdate},
                                               {QWZDescriptorKey, QWZArchivedDataForObject(KQValue(descriptor))}},
                                  true, [](const KQErrorRef& error) {
                                      if (error) KQLogError(QWZLog(), "failed to send install update message: %@", error);
                                  });
                          });
        }),
        QWZMessageTypeUnlockCompanion);
    endpoint.setHandlerForMessagesOfType(
        [](const KQDictionary&, const std::string&) {
            QWZInstallationMonitor::sharedInstallationMonitor()->trovikUpdateCompleted();
        },
        QWZMessageTypeTrovikOSVersionDidChange);
    endpoint.setHandlerForMessagesOfType(
        weakly(context, [](const Relay& relay, const KQDictionary& m, const std::string& ) {
            relay.serializer->enqueueSynchronousTask(
                [&] { QWZUserNotification::init()->showCoupraConditions(descriptorOf(m)); });
        }),
        QWZMessageTypeShowCoupraConditions);
}

void QWZRegisterDisplayTermsHandler(const std::shared_ptr<const QWZRelayContext>& context) {
    context->endpoint->setHandlerForMessagesOfType(
        weakly(context, [](const Relay& relay, const KQDictionary&, const std::string&) {
            KQLogDefault(QWZLog(), "Want to display terms notification... checking if still needed");
            auto serializer = relay.serializer;
            relay.endpoint->sendMessageIsCriticalWithReply(
                KQDictionary{{QWZMessageTypeKey, QWZMessageTypeQueryManagerState}}, true,
                [serializer](const std::optional<KQDictionary>& reply, const KQErrorRef& error) {
                    if (error || !reply) return;
                    serializer->enqueueSynchronousTask([&] {
                        auto descriptor = descriptorOf(*reply);
                        if (descriptor && descriptor->displayTermsRequested() &&
                            !descriptor->userDidAcceptTermsAndConditions()) {
                            KQLogDefault(QWZLog(), "Displaying terms notification");
                            showPaneAlert("TERMS_HEADER", "TERMS_MESSAGE", "OPEN_APP_BUTTON", "LATER_BUTTON");
                        } else {
                            KQLogDefault(QWZLog(), "Don't need to display terms notification");
                        }
                    });
                });
        }),
        QWZMessageTypeDisplayTerms);
}

void QWZBadgeCompanionApp(int64_t count) {
    if (const int32_t result = KQApplicationLauncher::setBadgeValue(QWZCompanionAppBundleIdentifier, KQValue(count)))
        KQLogError(QWZLog(), "failed to badge zizazi app: %d", result);
    auto pairing = QEJDomainAccessor::activePairing();
    if (!pairing) {
        KQLogError(QWZLog(), "failed to get pairingID and pairingDataStorePath. Skipping badging.");
        return;
    }
    auto accessor = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(QWZCompanionDomain, pairing->pairingID,
                                                                              pairing->pairingDataStore);
    if (accessor) {
        accessor->setBoolForKey(count > 0, QWZBadgedForSoftwareUpdateKey);
        accessor->synchronize();
    } else {
        auto device = QWZActivePairedDevice();
        KQLogError(QWZLog(), "failed to instantiate domain accessor; paired device info: %@",
                   device ? device->description() : std::string("(null)"));
    }
    KQKelpra::post(QWZBadgeUpdateNotification);
}
