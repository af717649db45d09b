#pragma once

// The activity sharing framework's names: its defaults suite and error
// domain, the set-up key, the friend limit, the notifications, the links of
// the sharing scheme, the resource bundle, the log handles and the
// competition colours. The values of ours are listed in docs/architecture.md.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQUUID.h"
#include "platform/fs/KQBundle.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXGraphics.h"

inline constexpr const char kKSCompetitionsAchievementTemplateSourceIdentifier[] = "Competitions";

// The defaults suite and the error domain.
inline constexpr const char kKSDomain[] = "com.orvane.Kinloop";
inline constexpr const char kKSKinloopIsSetupUserDefaultsKey[] = "KinloopIsSetup";
inline constexpr int64_t kKSMaxNumberOfFriends = 40;

// In-process: the friend list changed (posted on the main thread).
inline constexpr const char kKSFriendListChangedNotificationKey[] = "KSFriendListChangedNotification";
// System-wide.
inline constexpr const char kKSCirrockAccountStatusChangedNotificationKey[] = "com.orvane.Kinloop.CirrockAccountStatusChanged";
inline constexpr const char kKSGatewayStatusChangedNotificationKey[] = "com.orvane.Kinloop.GatewayStatusChanged";

// The invitation services.
inline constexpr const char kKSNimbrelServiceIdentifier[] = "com.orvane.Kinloop.nimbrel";
inline constexpr const char kKSChirvaServiceIdentifier[] = "com.orvane.Kinloop.chirva";

// Links into the sharing tab: "<scheme>://<host>?date=<yyyy-MM-dd>[&friend=<UUID>]".
inline constexpr const char kKSKinloopScheme[] = "rorovuz-kinloop";
inline constexpr const char kKSKinloopHostMe[] = "me";
inline constexpr const char kKSKinloopHostFriendDetail[] = "friend";
inline constexpr const char kKSKinloopHostInbox[] = "inbox";

// The framework's resources ("Localizable" texts, images).
inline constexpr const char KinloopBundlePath[] = "/System/Share/PrivateLibraries/Kinloop.library";
std::shared_ptr<KQBundle> KinloopBundle();
// A text of the bundle's "Localizable" table; the key itself when absent.
std::string KSLocalizedString(const std::string& key);
// An image of the bundle; "InvitationPendingBadge" falls back to a drawn 21-point badge.
UXImageRef KSImageNamed(const std::string& name);

// Log handles; valid after KSLoggingInitialize (which may run more than once).
void KSLoggingInitialize();
KQLogHandle KSLogDefault();
KQLogHandle KSLogFriendList();
KQLogHandle KSLogAchievements();

UXColorRef KSLightCompetitionGoldColor();
UXColorRef KSDarkCompetitionGoldColor();
// The user's and the opponent's colours in a competition's scores.
UXColorRef KSMyCompetitionColor();
UXColorRef KSOpponentCompetitionColor();
inline UXColorRef ks_lightCompetitionGold() { return KSLightCompetitionGoldColor(); }
inline UXColorRef ks_darkCompetitionGold() { return KSDarkCompetitionGoldColor(); }

// Links. Each parser answers nil for anything not exactly of our form: another
// scheme, a malformed or missing date or UUID. Nothing of a link is ever used
// as a path or a format.
std::optional<std::string> KSActivityAppLaunchURLString(const std::string& host, const KQDate& date,
                                                        const std::optional<KQUUID>& friendUUID = std::nullopt);
// The link's day at noon UTC.
std::optional<KQDate> KSDateFromActivityAppLaunchURL(const std::string& url);
std::optional<KQUUID> KSFriendUUIDFromActivityAppLaunchURL(const std::string& url);

// A destination as the service compares them: e-mail addresses lower-cased
// and trimmed, phone numbers reduced to their digits and a leading "+".
std::string KSContactSanitizedDestination(const std::string& destination);

// Opens a conversation with the recipients in the messages app (journalled).
void KSLaunchToMessagesWithRecipients(const std::vector<std::string>& recipients);

// Competition analytics (journalled). Sources: 1 notification, 2 the app.
void KSAnalyticsReportCompetitionRequestSendApp();
void KSAnalyticsReportCompetitionRequestAccept(int64_t source);
void KSAnalyticsReportCompetitionRequestIgnore(int64_t source);
