#pragma once

// The voicemail client's records: messages, transcripts, accounts,
// greetings and the service's capabilities. All are values; a changed
// message is a new object. Messages, accounts, greetings and capabilities are
// secure-coded: they cross the daemon's connection.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQUUID.h"
#include "platform/kits/voicemail/VMStore.h"
#include "platform/log/KQLog.h"

inline constexpr const char VMVoicemailErrorDomain[] = "VMVoicemailErrorDomain";
inline constexpr const char VMDataConnectionActivationErrorDomain[] = "VMDataConnectionActivationErrorDomain";
// Codes of VMVoicemailErrorDomain.
inline constexpr int64_t VMVoicemailErrorAuthentication = 1;
inline constexpr int64_t VMVoicemailErrorNotConnected = 2;
inline constexpr int64_t VMVoicemailErrorTimedOut = 3;
inline constexpr int64_t VMVoicemailErrorServer = 4;

// A security error: authentication refused by the mailbox, or a secure
// connection that failed (URL codes -1200 to -1206). A connectivity error:
// no data connection (any error of the activation domain, the client's
// not-connected and timed-out codes, or a URL error of the connection:
// timed out, host not found or unreachable, connection lost, not connected,
// secure connection failed).
bool VMErrorIsSecurityError(const KQError& error);
bool VMErrorIsConnectivityError(const KQError& error);

inline constexpr const char VMVoicemailLastWarnedUsageKey[] = "VMVoicemailLastWarnedUsage";

// The client interface's log handle (subsystem "com.orvane.voicemail", category "UI").
const KQLogHandle& VMInterfaceLog();

// A stretch of the transcript: its UTF-16 range in the transcription string.
struct VMTranscriptSegment {
    uint64_t location = 0, length = 0;
    float confidence = 0;
    int confidenceRating = 0;
};

class VMTranscript : public KQObject {
    KQ_CLASS(VMTranscript, KQObject)

public:
    static std::shared_ptr<VMTranscript> initWithString(std::string text, float confidence, int confidenceRating = 0,
                                                        std::vector<VMTranscriptSegment> segments = {});
    const std::string& transcriptionString() const { return text_; }
    float confidence() const { return confidence_; }
    // 0 unrated, 1 low, 2 medium, 3 high.
    int confidenceRating() const { return rating_; }
    const std::vector<VMTranscriptSegment>& segments() const { return segments_; }
    // One segment per word (runs between spaces), each with the transcript's confidence.
    static std::vector<VMTranscriptSegment> wordSegmentsOfString(const std::string& text, float confidence);

protected:
    VMTranscript() = default;

private:
    std::string text_;
    float confidence_ = 0;
    int rating_ = 0;
    std::vector<VMTranscriptSegment> segments_;
};
using VMTranscriptRef = std::shared_ptr<VMTranscript>;

class VMVoicemail : public KQObject, public KQSecureCoding {
    KQ_CLASS(VMVoicemail, KQObject)

public:
    static std::shared_ptr<VMVoicemail> voicemailWithRecord(const VMStoreRecord& record);
    static std::shared_ptr<VMVoicemail> initWithRecord(const VMStoreRecord& record) { return voicemailWithRecord(record); }
    // A message whose transcript (none: no transcript) is given as it stands,
    // with its own rating and segments, in place of the record's.
    static std::shared_ptr<VMVoicemail> voicemailWithRecordTranscript(const VMStoreRecord& record, VMTranscriptRef transcript);
    static std::shared_ptr<VMVoicemail> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    uint64_t identifier() const { return record_.identifier; }
    KQDate date() const { return record_.date; }
    double duration() const { return record_.duration; }
    uint32_t flags() const { return record_.flags; }
    bool isRead() const { return record_.flags & kVMFlagRead; }
    bool isDeleted() const { return record_.flags & kVMFlagDeleted; }
    bool isTrashed() const { return record_.flags & kVMFlagTrashed; }
    bool isBlocked() const { return record_.blocked; }
    bool isTemporary() const { return record_.temporary; }
    const std::string& senderDestinationID() const { return record_.sender; }
    const std::string& senderISOCountryCode() const { return record_.senderISOCountryCode; }
    const std::string& receiverDestinationID() const { return record_.receiver; }
    const std::string& receiverISOCountryCode() const { return record_.receiverISOCountryCode; }
    const std::string& callbackDestinationID() const { return record_.callback; }
    bool isDataAvailable() const { return record_.dataAvailable; }
    // The audio file inside the store folder; none without audio.
    std::optional<KQURL> dataURL() const;
    const VMTranscriptRef& transcript() const { return transcript_; }
    bool isTranscriptionAvailable() const { return transcript_ != nullptr; }
    bool wasTranscriptionAttempted() const { return transcript_ != nullptr || (record_.flags & kVMFlagTranscriptionAttempted); }
    // The transcription service is transcribing this message now.
    bool isTranscribing() const { return record_.flags & kVMFlagTranscribing; }
    // The user rated this message's transcript (the service's own confidence rating is the transcript's).
    bool isTranscriptionRated() const { return record_.flags & kVMFlagTranscriptionRated; }
    const VMStoreRecord& record() const { return record_; }

    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

protected:
    VMVoicemail() = default;

private:
    VMStoreRecord record_;
    VMTranscriptRef transcript_;
};
using VMVoicemailRef = std::shared_ptr<VMVoicemail>;

class VMAccount : public KQObject, public KQSecureCoding {
    KQ_CLASS(VMAccount, KQObject)

public:
    static std::shared_ptr<VMAccount> initWithUUID(KQUUID uuid, std::optional<std::string> handle, bool provisioned,
                                                   std::string accountDescription);
    static std::shared_ptr<VMAccount> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    const KQUUID& UUID() const { return uuid_; }
    const std::optional<std::string>& handle() const { return handle_; }
    bool isProvisioned() const { return provisioned_; }
    const std::string& accountDescription() const { return description_; }

protected:
    VMAccount() = default;

private:
    KQUUID uuid_;
    std::optional<std::string> handle_;
    bool provisioned_ = false;
    std::string description_;
};
using VMAccountRef = std::shared_ptr<VMAccount>;

// 0 the account's default greeting, 2 a custom one.
class VMVoicemailGreeting : public KQObject, public KQSecureCoding {
    KQ_CLASS(VMVoicemailGreeting, KQObject)

public:
    static std::shared_ptr<VMVoicemailGreeting> initWithTypeURLDuration(uint64_t type, std::optional<KQURL> url,
                                                                        double duration);
    static std::shared_ptr<VMVoicemailGreeting> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    uint64_t type() const { return type_; }
    const std::optional<KQURL>& url() const { return url_; }
    double duration() const { return duration_; }

protected:
    VMVoicemailGreeting() = default;

private:
    uint64_t type_ = 0;
    std::optional<KQURL> url_;
    double duration_ = 0;
};
using VMVoicemailGreetingRef = std::shared_ptr<VMVoicemailGreeting>;

// What the service offers its clients.
class VMVoicemailCapabilities : public KQObject, public KQSecureCoding {
    KQ_CLASS(VMVoicemailCapabilities, KQObject)

public:
    static std::shared_ptr<VMVoicemailCapabilities> initWithTranscriptionEnabled(bool enabled);
    static std::shared_ptr<VMVoicemailCapabilities> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    bool isTranscriptionEnabled() const { return transcriptionEnabled_; }

protected:
    VMVoicemailCapabilities() = default;

private:
    bool transcriptionEnabled_ = false;
};
using VMVoicemailCapabilitiesRef = std::shared_ptr<VMVoicemailCapabilities>;
