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

extern const char* const MDAudioSessionErrorDomain;  // "MDAudioSessionErrorDomain"
enum class MDAudioSessionError : int64_t {
    UnknownCategory = 1,  // not one of the categories above
    Refused = 2,          // the system would not give the category (test face)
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
    bool isActive() const;
    bool setActive(bool active, KQErrorRef* error = nullptr);

protected:
    explicit MDAudioSession(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
};

struct MDAudioSessionChange {
    std::string session;  // its name
    std::string what;     // "category <name>", "refused <name>", "active", "inactive"
};

class MDAudioSessionTesting {
public:
    // The system refuses this category to every session until reset.
    static void refuseCategory(const std::string& category);
    static std::vector<MDAudioSessionChange> journal();
    // Back to the default category, inactive, nothing refused, an empty journal.
    static void reset();
};
