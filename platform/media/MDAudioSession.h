#pragma once

// The audio session: how this process's sounds mix with the rest of the
// system. The layer has no audio hardware; a session keeps its category and
// activation, the test face can make the system refuse a category (as it
// does while a call holds the audio), and every change is journalled.
//
// One shared session per process, plus auxiliary sessions: independent
// sessions a process makes for one kind of sound (the find-my-phone ping
// plays on its own so it never changes the category of the shared one).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"

extern const char* const MDAudioSessionCategoryAmbient;        // "MDAudioSessionCategoryAmbient"
extern const char* const MDAudioSessionCategorySoloAmbient;    // "MDAudioSessionCategorySoloAmbient" (the default)
extern const char* const MDAudioSessionCategoryPlayback;       // "MDAudioSessionCategoryPlayback"
extern const char* const MDAudioSessionCategoryRecord;         // "MDAudioSessionCategoryRecord"
extern const char* const MDAudioSessionCategoryPlayAndRecord;  // "MDAudioSessionCategoryPlayAndRecord"
// The find-my-phone ping: plays at full volume over the silent switch.
extern const char* const MDAudioSessionCategorySeekwellPhone;  // "MDAudioSessionCategorySeekwellPhone"
// Voicemail playback, whose routes the telephony audio system lists under the "Voicemail" category.
extern const char* const MDAudioSessionCategoryVoicemail;  // "MDAudioSessionCategoryVoicemail"

// The same category under the name voicemail code uses.
inline const char* const& MDAudioSessionCategoryVoiceMail = MDAudioSessionCategoryVoicemail;

// Modes refine a category: the default one, and films (the system tunes the output for speech and effects).
extern const char* const MDAudioSessionModeDefault;        // "MDAudioSessionModeDefault"
extern const char* const MDAudioSessionModeMoviePlayback;  // "MDAudioSessionModeMoviePlayback"

extern const char* const MDAudioSessionErrorDomain;  // "MDAudioSessionErrorDomain"
// The session is still in use by this process ("!act"): a deactivation may fail with it.
inline constexpr int64_t MDAudioSessionErrorCodeIsBusy = 560030580;

// Posted on the default centre with the shared session as object.
inline constexpr const char MDAudioSessionInterruptionNotification[] = "MDAudioSessionInterruptionNotification";
inline constexpr const char MDAudioSessionRouteChangeNotification[] = "MDAudioSessionRouteChangeNotification";
inline constexpr const char MDAudioSessionMediaServicesWereLostNotification[] =
    "MDAudioSessionMediaServicesWereLostNotification";
inline constexpr const char MDAudioSessionMediaServicesWereResetNotification[] =
    "MDAudioSessionMediaServicesWereResetNotification";
inline constexpr const char MDAudioSessionInterruptionTypeKey[] = "MDAudioSessionInterruptionTypeKey";
inline constexpr const char MDAudioSessionInterruptionOptionKey[] = "MDAudioSessionInterruptionOptionKey";
inline constexpr const char MDAudioSessionRouteChangeReasonKey[] = "MDAudioSessionRouteChangeReasonKey";
enum class MDAudioSessionInterruptionType : uint64_t { Ended = 0, Began = 1 };
inline constexpr uint64_t MDAudioSessionInterruptionOptionShouldResume = 1;
enum class MDAudioSessionRouteChangeReason : uint64_t {
    Unknown = 0,
    NewDeviceAvailable = 1,
    OldDeviceUnavailable = 2,
    CategoryChange = 3,
    Override = 4,
    WakeFromSleep = 6,
    NoSuitableRouteForCategory = 7,
    RouteConfigurationChange = 8,
};
inline constexpr uint64_t MDAudioSessionSetActiveOptionNotifyOthersOnDeactivation = 1;

inline constexpr const char MDAudioSessionPortBuiltInReceiver[] = "Receiver";
inline constexpr const char MDAudioSessionPortBuiltInSpeaker[] = "Speaker";
inline constexpr const char MDAudioSessionPortHeadphones[] = "Headphones";
struct MDAudioSessionPortDescription {
    std::string portType;
};
struct MDAudioSessionRouteDescription {
    std::vector<MDAudioSessionPortDescription> outputs;
};
enum class MDAudioSessionError : int64_t {
    UnknownCategory = 1,  // not one of the categories above
    Refused = 2,          // the system would not give the category (test face)
    BadVolume = 3,        // not a number from 0 to 1
    UnavailablePort = 4,  // no output of that port type is available
};

class MDAudioSession;
using MDAudioSessionRef = std::shared_ptr<MDAudioSession>;

class MDAudioSession : public KQObject {
    KQ_CLASS(MDAudioSession, KQObject)

public:
    static MDAudioSessionRef sharedInstance();
    // A new session of its own; `name` tells it apart in the journal.
    static MDAudioSessionRef auxiliarySession(const std::string& name);

    const std::string& name() const { return name_; }  // "shared" for the shared one
    std::string category() const;
    // False with `error` for an unknown or refused category; the category stays.
    bool setCategory(const std::string& category, KQErrorRef* error = nullptr);
    // The category and its mode at once (a plain setCategory returns to the default mode);
    // an unknown mode fails as an unknown category does.
    bool setCategoryModeOptions(const std::string& category, const std::string& mode, uint64_t options,
                                KQErrorRef* error = nullptr);
    std::string mode() const;
    bool isActive() const;
    bool setActive(bool active, KQErrorRef* error = nullptr);
    // `options`: MDAudioSessionSetActiveOptionNotifyOthersOnDeactivation lets other audio resume.
    bool setActiveWithOptions(bool active, uint64_t options, KQErrorRef* error = nullptr);
    // The shared route of the process's audio (the built-in speaker unless the test face says otherwise).
    MDAudioSessionRouteDescription currentRoute() const;
    // The outputs audio could go to now: the built-in speaker and receiver, and the current route's own.
    std::vector<std::string> availableOutputPorts() const;
    // Sends the process's audio to one available output; a route change
    // (reason override) is posted when the route changed.
    bool overrideOutputPort(const std::string& portType, KQErrorRef* error = nullptr);
    // The system output volume, 0 to 1 (0.5 at first), shared by every session of the process.
    float outputVolume() const;
    // Ours: the system volume as the volume buttons set it; refuses anything outside 0 to 1.
    bool setOutputVolume(float volume, KQErrorRef* error = nullptr);

protected:
    explicit MDAudioSession(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
};

struct MDAudioSessionChange {
    std::string session;  // its name
    std::string what;     // "category <name>", "category <name> mode <mode>", "refused <name>", "active", "inactive",
                          // "output <port type>", "volume <0.00>",
                          // "inactive notify-others", "failed active", "failed inactive"
};

class MDAudioSessionTesting {
public:
    // The system refuses this category to every session until reset.
    static void refuseCategory(const std::string& category);
    static std::vector<MDAudioSessionChange> journal();
    // The next activation (`active` true) or deactivation of any session fails with `error`.
    static void failNextSetActive(bool active, KQErrorRef error);
    // Port types of the current route's outputs.
    static void setOutputPorts(std::vector<std::string> portTypes);
    // Notifications as the system sends them; a reason or option of none leaves its key out.
    static void postInterruption(MDAudioSessionInterruptionType type, std::optional<uint64_t> options = std::nullopt);
    static void postRouteChange(std::optional<uint64_t> reason);
    static void postMediaServicesWereLost();
    static void postMediaServicesWereReset();
    // Back to the default category, inactive, nothing refused, an empty journal.
    static void reset();
};
