#pragma once
// Local pairing: the device link's own record of the watches paired with this
// phone over the local link, and of the default paired device. Every
// function with a completion calls it exactly once, on the given queue (a
// global queue when none is given).
//
// A watch added with QLXLocalPairingAddPairedDevice is being paired (listed
// by QLXLocalPairingGetPairingDevicesWithCompletionBlock) until its set-up is
// completed, and stays unconnected until QLXLocalPairingConnectPairedDevice.
// Only the default paired device is ever connected; connecting a watch that
// is being paired makes it the default (every service hears the switch). Functions that name a
// watch that is not paired answer QLXErrorDomain / QLXErrorUnknownDevice.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

using QLXLocalPairingCompletion = std::function<void(KQErrorRef error)>;
using QLXLocalPairingDevicesCompletion = std::function<void(std::vector<KQUUID> bluetoothIdentifiers, KQErrorRef error)>;
// No list: every service.
using QLXServiceList = std::optional<std::vector<std::string>>;

void QLXLocalPairingGetPairedDevicesWithCompletionBlock(QLXLocalPairingDevicesCompletion completion, KQQueueRef queue);
void QLXLocalPairingGetPairingDevicesWithCompletionBlock(QLXLocalPairingDevicesCompletion completion, KQQueueRef queue);

void QLXLocalPairingAddPairedDevice(const KQUUID& device, QLXLocalPairingCompletion completion, KQQueueRef queue);
void QLXLocalPairingConnectPairedDevice(const KQUUID& device, QLXLocalPairingCompletion completion, KQQueueRef queue);
void QLXLocalPairingSetupCompletedForPairedDevice(const KQUUID& device, QLXLocalPairingCompletion completion,
                                                  KQQueueRef queue);
// Disconnects the watch until it is connected again.
void QLXLocalPairingStopForDevice(const KQUUID& device, QLXLocalPairingCompletion completion, KQQueueRef queue);
void QLXLocalPairingUnpairStartForDevice(const KQUUID& device, QLXLocalPairingCompletion completion, KQQueueRef queue);
// The three remove the watch's record; messages held for it fail with QLXErrorDeviceRemoved.
void QLXLocalPairingUnpairForDevice(const KQUUID& device, QLXLocalPairingCompletion completion, KQQueueRef queue);
void QLXLocalPairingDeletePairedDevice(const KQUUID& device, QLXLocalPairingCompletion completion, KQQueueRef queue);
void QLXLocalPairingForgetPairedDevice(const KQUUID& device, QLXLocalPairingCompletion completion, KQQueueRef queue);
// None: no default paired device. Every service's delegates hear of the switch.
void QLXLocalPairingSwitchActivePairedDevice(const std::optional<KQUUID>& device, QLXLocalPairingCompletion completion,
                                             KQQueueRef queue);

void QLXLocalPairingSetAllowedTrafficClassifiers(const KQUUID& device, const std::set<std::string>& classifiers,
                                                 QLXLocalPairingCompletion completion, KQQueueRef queue);
// Fails the held messages of that watch whose traffic classifiers option
// names none of the allowed ones (QLXErrorTrafficDropped).
void QLXLocalPairingDropUnmatchedTraffic(const KQUUID& device, QLXLocalPairingCompletion completion, KQQueueRef queue);
// Tries the watch's held messages again now.
void QLXLocalPairingRedeliverMessages(const KQUUID& device, QLXLocalPairingCompletion completion, KQQueueRef queue);

// Announcements of the start and end of an initial or a reunion sync.
void QLXInitialLocalSyncStartedForServices(const QLXServiceList& services);
void QLXInitialLocalSyncCompletedForServices(const QLXServiceList& services);
void QLXLocalPairingReunionSyncStartedForServices(const QLXServiceList& services, QLXLocalPairingCompletion completion,
                                                  KQQueueRef queue);
void QLXLocalPairingReunionSyncCompletedForServices(const QLXServiceList& services,
                                                    QLXLocalPairingCompletion completion, KQQueueRef queue);

// {channel: {service: {"localDeliveryQueueStatBytes", "localDeliveryQueueStatMessageCount",
// "localDeliveryQueueStatDeliveredBytes", "localDeliveryQueueStatDeliveredMessageCount"}}}
// for the channels "urgentMessagesStats" (priority 300 and up), "defaultMessagesStats" (200)
// and "syncMessagesStats" (below), counted since the process started.
void QLXGetDeliveryStatsWithCompletionBlock(std::function<void(KQDictionary statistics)> completion, KQQueueRef queue);
