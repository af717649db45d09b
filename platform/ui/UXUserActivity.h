#pragma once

// User activities: what the user is doing, offered to the system's search
// and suggestions while current and handed back to the app when continued.
// The system's activity store is kept locally: the current activity, the
// saved activities by persistent identifier and a journal of every call.
// Any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

// A title translated when the system shows it: a format of the string table and its arguments.
struct UXDeferredLocalizedString {
    std::string format;
    std::vector<std::string> arguments;
    std::string table = "Localizable";
    friend bool operator==(const UXDeferredLocalizedString&, const UXDeferredLocalizedString&) = default;
};

// A request an activity may carry (a spoken or suggested one): its intent object.
struct UXInteraction {
    std::shared_ptr<const KQObject> intent;
};

// The intent to play a voicemail message, registered by name.
class UXPlayVoicemailIntent : public KQObject {
    KQ_CLASS(UXPlayVoicemailIntent, KQObject)

public:
    static std::shared_ptr<UXPlayVoicemailIntent> init()
    {
        return std::shared_ptr<UXPlayVoicemailIntent>(new UXPlayVoicemailIntent());
    }

protected:
    UXPlayVoicemailIntent() = default;
};

struct UXUserActivity {
    UXUserActivity() = default;
    UXUserActivity(std::string type, KQDictionary info) : activityType(std::move(type)), userInfo(std::move(info)) {}

    std::string activityType;
    KQDictionary userInfo;
    UXDeferredLocalizedString title;
    std::set<std::string> requiredUserInfoKeys;
    bool eligibleForSearch = false;
    bool eligibleForPrediction = false;
    // Words the system's search matches besides the title.
    std::set<std::string> keywords;
    std::string persistentIdentifier;
    // None for most activities.
    std::optional<UXInteraction> interaction;
};

class UXUserActivityStore {
public:
    static UXUserActivityStore& sharedStore();

    // Makes the activity current (the one current before stops being current) and saves it.
    void becomeCurrent(const std::shared_ptr<UXUserActivity>& activity);
    // No longer current; nothing for none.
    void invalidate(const std::shared_ptr<UXUserActivity>& activity);
    std::shared_ptr<UXUserActivity> currentActivity() const;
    // The saved activities of each identifier are dropped; the completion runs on a global queue.
    void deleteSavedUserActivitiesWithPersistentIdentifiers(const std::vector<std::string>& identifiers,
                                                            std::function<void()> completion);
    std::vector<std::shared_ptr<UXUserActivity>> savedActivities() const;

    // "current <type> <persistent identifier>", "invalidate …", "delete <id>,<id>" in order.
    std::vector<std::string> _journal() const;
    void _reset();

private:
    mutable std::mutex mutex_;
    std::shared_ptr<UXUserActivity> current_;
    std::vector<std::shared_ptr<UXUserActivity>> saved_;
    std::vector<std::string> journal_;
};
