#pragma once

// The agent's components whose behaviour is still to come, each reduced to
// the calls the central object makes. Until their work lands they only note
// each call in a process-wide journal (the test face) and answer the least
// that keeps the agent running; the real ones replace these classes under
// the same names.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pass-agent/bulletins/QAWBulletinManager.h"
#include "pass-agent/bulletins/QAWCardSetupReminderNotificationScheduler.h"
#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"
#include "platform/devicelink/QLXService.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/twinsync/XTYSyncCoordinator.h"
#include "pass-agent/remoteadmin/QAFRemoteAdminConnectionServiceAgent.h"
#include "pass-agent/remoteadmin/QAWCompanionPeerPaymentStatusObserver.h"
#include "platform/notify/KQNotificationCenter.h"

class QAWCompanionPaymentPassDatabase;
class QKCatalog;

// Every call of a stand-in, "<class> <call>[ <argument>]", in order (each
// also logged as "Notice: Stand-in call: <entry>").
std::vector<std::string> QAFStandInJournal();
void QAFStandInClearJournal();
void QAFStandInRecord(std::string entry);

