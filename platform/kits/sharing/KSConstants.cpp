/*
 * Serves the sharing kit's colours, bundle texts and images, builds and parses its links,
 * normalises contact destinations and records side effects. KSActivityAppLaunchURLString writes a
 * day and a friend into a link; the two parsers read them back through ourQueryItems and
 * uniqueItem, with nullopt for a link they refuse. Message launches and analytics reports append
 * to one mutex-guarded Journal, which the KSTesting readers copy out.
 */
#include "platform/kits/sharing/KSConstants.h"

#include <cctype>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/core/KQURL.h"
#include "platform/fs/KQRoot.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/sharing/KSTesting.h"

namespace {

// The competition colours, made once: the light and dark gold, the user's and the opponent's.
enum CompetitionColor { LightGold, DarkGold, Mine, Theirs };
// The enumerators index the array below, so a new colour must take the same place in both.
UXColorRef competitionColor(CompetitionColor which) {
    static const UXColorRef colors[] = {UXColor::colorWithRedGreenBlueAlpha(1.0, 0.8, 0.35, 1.0),
                                        UXColor::colorWithRedGreenBlueAlpha(0.72, 0.55, 0.2, 1.0),
                                        UXColor::colorWithRedGreenBlueAlpha(0.65, 1.0, 0.0, 1.0),
                                        UXColor::colorWithRedGreenBlueAlpha(1.0, 0.58, 0.0, 1.0)};
    return colors[which];
}

}  // namespace

UXColorRef KSLightCompetitionGoldColor() { return competitionColor(LightGold); }
UXColorRef KSDarkCompetitionGoldColor() { return competitionColor(DarkGold); }
UXColorRef KSMyCompetitionColor() { return competitionColor(Mine); }
UXColorRef KSOpponentCompetitionColor() { return competitionColor(Theirs); }

// Looks the bundle up again on each call. KSLocalizedString tests the result for null, while
// KSImageNamed hands it straight to the image lookups.
std::shared_ptr<KQBundle> KinloopBundle() { return KQBundle::bundleWithPath(KQRoot::resolve(KinloopBundlePath)); }

std::string KSLocalizedString(const std::string& key) {
    auto bundle = KinloopBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "Localizable") : key;
}

UXImageRef KSImageNamed(const std::string& name) {
    if (auto image = UXImage::imageFileNamedInBundleScale(name, KinloopBundle(), 2)) return image;
    if (name != "InvitationPendingBadge") return UXImage::imageNamedInBundleScale(name, KinloopBundle(), 2);
    UXDrawOperation dot;
    dot.kind = UXDrawOperation::Kind::FillPath;
    // The radius of 10.5 is half the 21-point side, which turns the rounded rectangle into a
    // circle; the image size below must match as well.
    dot.path = UXBezierPath::bezierPathWithRoundedRectCornerRadius({0, 0, 21, 21}, 10.5);
    dot.color = KSLightCompetitionGoldColor();
    dot.colorWasChosen = true;
    return UXImage::imageWithOperations({21, 21}, 2, false, {dot});
}

KQ_LOG_HANDLE(KSLogDefault, "com.orvane.Kinloop", "default")
KQ_LOG_HANDLE(KSLogFriendList, "com.orvane.Kinloop", "friendlist")
KQ_LOG_HANDLE(KSLogAchievements, "com.orvane.Kinloop", "achievements")

void KSLoggingInitialize() {
    KSLogDefault();
    KSLogFriendList();
    KSLogAchievements();
}

// ---- links

namespace {

// Takes plain decimal digits: "07" gives 7, while "+7", " 7" and empty text give nullopt. Callers
// pass two or four characters, which keeps the value far inside int64_t.
std::optional<int64_t> fixedDigits(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// 2024 is a leap year, 1900 is not because it divides by 100, and 2000 is because it divides by
// 400.
bool isLeap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The link's query items, only for a link of our scheme with a known host
// and no path, user, port or fragment.
std::optional<std::vector<std::pair<std::string, std::string>>> ourQueryItems(const std::string& text) {
    auto url = KQURL::URLWithString(text);
    if (!url || url->scheme() != kKSKinloopScheme) return std::nullopt;
    const std::string& host = url->host();
    if (host != kKSKinloopHostMe && host != kKSKinloopHostFriendDetail && host != kKSKinloopHostInbox) return std::nullopt;
    const std::string path = url->path();
    if (!path.empty() && path != "/") return std::nullopt;
    return url->queryItems();
}

// A repeated name gives nullopt just like a missing one, even when the values agree, so a link
// with two dates is refused rather than read by its first or last.
std::optional<std::string> uniqueItem(const std::vector<std::pair<std::string, std::string>>& items, const char* name) {
    std::optional<std::string> found;
    for (const auto& [key, value] : items) {
        if (key != name) continue;
        if (found) return std::nullopt;
        found = value;
    }
    return found;
}

std::string dateText(const KQDate& date) {
    auto calendar = KQGregorianCalendar::currentCalendar();
    char text[16];
    // The zero padding gives the fixed width the date parser insists on: 5 January 2026 becomes
    // 2026-01-05.
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(calendar->component(KQCalendarUnitYear, date)),
                  static_cast<long long>(calendar->component(KQCalendarUnitMonth, date)),
                  static_cast<long long>(calendar->component(KQCalendarUnitDay, date)));
    return text;
}

}  // namespace

std::optional<std::string> KSActivityAppLaunchURLString(const std::string& host, const KQDate& date,
                                                        const std::optional<KQUUID>& friendUUID) {
    // The host must equal one of these constants, so it needs no escaping. ourQueryItems checks
    // the same three, and a host added here must be added there too.
    if (host != kKSKinloopHostMe && host != kKSKinloopHostFriendDetail && host != kKSKinloopHostInbox) return std::nullopt;
    std::string text = std::string(kKSKinloopScheme) + "://" + host + "?date=" + dateText(date);
    if (friendUUID) text += "&friend=" + friendUUID->UUIDString();
    return text;
}

std::optional<KQDate> KSDateFromActivityAppLaunchURL(const std::string& url) {
    auto items = ourQueryItems(url);
    if (!items) return std::nullopt;
    auto text = uniqueItem(*items, "date");
    // Exactly yyyy-MM-dd of a real day.
    if (!text || text->size() != 10 || (*text)[4] != '-' || (*text)[7] != '-') return std::nullopt;
    auto year = fixedDigits(std::string_view(*text).substr(0, 4));
    auto month = fixedDigits(std::string_view(*text).substr(5, 2));
    auto day = fixedDigits(std::string_view(*text).substr(8, 2));
    // The month has to be checked before it indexes kDays. The day's upper bound waits for the
    // month's length: February 2024 has 28 + 1 = 29 days, so 2024-02-29 passes and 2023-02-29 does
    // not.
    if (!year || !month || !day || *year < 1 || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int64_t length = kDays[*month - 1] + (*month == 2 && isLeap(*year) ? 1 : 0);
    if (*day > length) return std::nullopt;
    KQDateComponents components;
    components.year = *year;
    components.month = *month;
    components.day = *day;
    components.hour = 12;
    return KQGregorianCalendar::currentCalendar()->dateFromComponents(components);
}

std::optional<KQUUID> KSFriendUUIDFromActivityAppLaunchURL(const std::string& url) {
    auto items = ourQueryItems(url);
    if (!items) return std::nullopt;
    auto text = uniqueItem(*items, "friend");
    // The canonical 36-character form only.
    if (!text || text->size() != 36) return std::nullopt;
    return KQUUID::initWithUUIDString(*text);
}

std::string KSContactSanitizedDestination(const std::string& destination) {
    size_t begin = 0, end = destination.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(destination[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(destination[end - 1]))) --end;
    std::string trimmed = destination.substr(begin, end - begin);
    if (trimmed.find('@') != std::string::npos) {
        for (char& c : trimmed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return trimmed;
    }
    std::string digits;
    for (char c : trimmed) {
        // A plus counts while nothing has been kept yet: "(+44) 20" gives "+4420", and a plus
        // after a digit is dropped.
        if (c >= '0' && c <= '9') digits += c;
        else if (c == '+' && digits.empty()) digits += c;
    }
    return digits;
}

// ---- journalled side effects

namespace {

struct Journal {
    std::mutex mutex;
    std::vector<std::vector<std::string>> messages;
    std::vector<KSTesting::AnalyticsReport> analytics;
};

// Makes the journal on first use and never deletes it, so the pointer captured by the reset hook
// stays valid. The hook empties the vectors in place under the same lock.
Journal& journal() {
    static Journal* j = [] {
        auto* made = new Journal();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->messages.clear();
            made->analytics.clear();
        });
        return made;
    }();
    return *j;
}

void report(const char* event, int64_t source) {
    auto& j = journal();
    std::lock_guard lock(j.mutex);
    j.analytics.push_back({event, source});
}

}  // namespace

void KSLaunchToMessagesWithRecipients(const std::vector<std::string>& recipients) {
    auto& j = journal();
    std::lock_guard lock(j.mutex);
    j.messages.push_back(recipients);
}

void KSAnalyticsReportCompetitionRequestSendApp() { report("send", 2); }
void KSAnalyticsReportCompetitionRequestAccept(int64_t source) { report("accept", source); }
void KSAnalyticsReportCompetitionRequestIgnore(int64_t source) { report("ignore", source); }

std::vector<std::vector<std::string>> KSTesting::messagesLaunches() {
    auto& j = journal();
    std::lock_guard lock(j.mutex);
    return j.messages;
}

std::vector<KSTesting::AnalyticsReport> KSTesting::analyticsReports() {
    auto& j = journal();
    std::lock_guard lock(j.mutex);
    return j.analytics;
}
