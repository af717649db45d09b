/*
 * Builds the voicemail value objects, moves them through a coder, and sorts errors into security
 * and connectivity ones. Each factory fills a fresh object, and no method here changes it
 * afterwards. A message wraps a store record plus a transcript object; encoding writes the
 * record's fields, and decoding goes back through voicemailWithRecord, which splits the text into
 * word segments again. The key strings in each encodeWithCoder and its initWithCoder are a
 * contract: a key renamed on one side alone loses its value.
 */
#include "platform/kits/voicemail/VMVoicemail.h"

#include "platform/net/KQURLSession.h"

#include <unicode/utf8.h>

#include "platform/core/KQFormat.h"

// VMTranscript is registered as a class but not for secure coding, because it never crosses as an
// object: VMVoicemail sends the text and the confidence instead. The other four have both
// registrations.
KQ_REGISTER_CLASS(VMTranscript)
KQ_REGISTER_CLASS(VMVoicemail)
KQ_REGISTER_CLASS(VMAccount)
KQ_REGISTER_CLASS(VMVoicemailGreeting)
KQ_REGISTER_CLASS(VMVoicemailCapabilities)
KQ_REGISTER_SECURE_CODING(VMVoicemail)
KQ_REGISTER_SECURE_CODING(VMAccount)
KQ_REGISTER_SECURE_CODING(VMVoicemailGreeting)
KQ_REGISTER_SECURE_CODING(VMVoicemailCapabilities)

bool VMErrorIsSecurityError(const KQError& error) {
    // URL codes grow downwards, so the first constant is the upper bound: -1200 and -1206 both
    // pass, -1199 and -1207 do not.
    if (error.domain() == KQURLErrorDomain)
        return error.code() <= KQURLErrorSecureConnectionFailed && error.code() >= KQURLErrorSecureConnectionFailed - 6;
    return error.domain() == VMVoicemailErrorDomain && error.code() == VMVoicemailErrorAuthentication;
}

// Overlaps with VMErrorIsSecurityError: a URL error of -1200 is true for both, while -1201 to
// -1206 are security errors only. A caller that treats the two differently must choose which test
// goes first.
bool VMErrorIsConnectivityError(const KQError& error) {
    if (error.domain() == VMDataConnectionActivationErrorDomain) return true;
    if (error.domain() == KQURLErrorDomain) {
        // Timed out, host not found, host unreachable, connection lost, not connected, secure connection failed.
        for (int64_t code : {int64_t(-1001), int64_t(-1003), int64_t(-1004), int64_t(-1005), KQURLErrorNotConnectedToInternet,
                             KQURLErrorSecureConnectionFailed})
            if (error.code() == code) return true;
        // For the URL domain the list above is final; a code outside it, such as -1002, is no
        // connectivity error.
        return false;
    }
    return error.domain() == VMVoicemailErrorDomain &&
           (error.code() == VMVoicemailErrorNotConnected || error.code() == VMVoicemailErrorTimedOut);
}

const KQLogHandle& VMInterfaceLog() {
    // Function static: made on the first call, once even if several threads arrive together, and
    // shared by later callers.
    static const KQLogHandle handle = KQLogCreate("com.orvane.voicemail", "UI");
    return handle;
}

std::shared_ptr<VMTranscript> VMTranscript::initWithString(std::string text, float confidence, int confidenceRating,
                                                           std::vector<VMTranscriptSegment> segments) {
    // The constructor is protected, so std::make_shared could not reach it; the factories in this
    // file use new for that reason.
    auto t = std::shared_ptr<VMTranscript>(new VMTranscript());
    t->text_ = std::move(text);
    t->confidence_ = confidence;
    t->rating_ = confidenceRating;
    t->segments_ = std::move(segments);
    return t;
}

// Walks the UTF-8 text once while counting UTF-16 units, since segment ranges are in UTF-16 and
// not in bytes. For "hi 😀 ok" the segments are {0,2}, {3,2} and {6,2}: the emoji is four bytes but
// two units. Only space, newline and tab part words, so punctuation stays with its word. Empty or
// blank text gives no segments.
std::vector<VMTranscriptSegment> VMTranscript::wordSegmentsOfString(const std::string& text, float confidence) {
    std::vector<VMTranscriptSegment> out;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size()), i = 0;
    uint64_t unit = 0, start = 0;
    bool inWord = false;
    while (i < length) {
        UChar32 c;
        // Moves i past one code point, or past an ill-formed sequence, for which c is negative.
        // Such a sequence counts as one unit and as part of a word.
        U8_NEXT(s, i, length, c);
        bool space = c == ' ' || c == '\n' || c == '\t';
        if (!space && !inWord) {
            inWord = true;
            start = unit;
        } else if (space && inWord) {
            inWord = false;
            out.push_back({start, unit - start, confidence, 0});
        }
        // Code points from U+10000 up take a surrogate pair in UTF-16. This must come after the
        // tests above, which need the unit where c begins.
        unit += (c >= 0x10000) ? 2 : 1;
    }
    // Text that ends inside a word has no space to close its last segment.
    if (inWord) out.push_back({start, unit - start, confidence, 0});
    return out;
}

std::shared_ptr<VMVoicemail> VMVoicemail::voicemailWithRecord(const VMStoreRecord& record) {
    auto v = std::shared_ptr<VMVoicemail>(new VMVoicemail());
    v->record_ = record;
    // Tests for presence, not for content: a record with an empty transcript still gets a
    // transcript object, with no segments, and so counts as transcribed. The rating is 0, unrated.
    if (record.transcript)
        v->transcript_ = VMTranscript::initWithString(
            *record.transcript, record.transcriptConfidence, 0,
            VMTranscript::wordSegmentsOfString(*record.transcript, record.transcriptConfidence));
    return v;
}

// The record is kept as it came, its own transcript text included. That text is what isEqual
// compares and what encodeWithCoder writes; the transcript given here is seen only through
// transcript() and the getters built on it.
std::shared_ptr<VMVoicemail> VMVoicemail::voicemailWithRecordTranscript(const VMStoreRecord& record,
                                                                        VMTranscriptRef transcript) {
    auto v = std::shared_ptr<VMVoicemail>(new VMVoicemail());
    v->record_ = record;
    v->transcript_ = std::move(transcript);
    return v;
}

std::optional<KQURL> VMVoicemail::dataURL() const {
    if (!record_.dataAvailable) return std::nullopt;
    std::string path = VMStore::audioPathForIdentifier(record_.identifier);
    // The path is derived from the identifier and still checked, so no URL that fails the store's
    // own test is handed out.
    if (!VMStore::isPathInsideStore(path)) return std::nullopt;
    return KQURL::fileURLWithPath(path);
}

bool VMVoicemail::isEqual(const KQObject& other) const {
    // The cast gives null for an object of another class, which makes the answer false. Transcript
    // objects take no part; the records decide.
    auto* o = dynamic_cast<const VMVoicemail*>(&other);
    return o && o->record_ == record_;
}

std::string VMVoicemail::description() const {
    // Shows identifier, flags and date only; sender and transcript text stay out of the string.
    return KQFormat("<VMVoicemail %llu flags=%u date=%@>", static_cast<unsigned long long>(record_.identifier),
                    record_.flags, KQValue(record_.date));
}

std::shared_ptr<VMAccount> VMAccount::initWithUUID(KQUUID uuid, std::optional<std::string> handle, bool provisioned,
                                                   std::string accountDescription) {
    auto a = std::shared_ptr<VMAccount>(new VMAccount());
    a->uuid_ = uuid;
    a->handle_ = std::move(handle);
    a->provisioned_ = provisioned;
    a->description_ = std::move(accountDescription);
    return a;
}

std::shared_ptr<VMVoicemailGreeting> VMVoicemailGreeting::initWithTypeURLDuration(uint64_t type, std::optional<KQURL> url,
                                                                                  double duration) {
    auto g = std::shared_ptr<VMVoicemailGreeting>(new VMVoicemailGreeting());
    g->type_ = type;
    g->url_ = std::move(url);
    g->duration_ = duration;
    return g;
}

// A record crosses as its fields; the transcript is made again from them.
std::shared_ptr<VMVoicemail> VMVoicemail::initWithCoder(KQCoder& coder) {
    VMStoreRecord r;
    r.identifier = coder.decodeUInt64ForKey("identifier");
    r.flags = static_cast<uint32_t>(coder.decodeUInt64ForKey("flags"));
    r.sender = coder.decodeStringForKey("sender");
    r.senderISOCountryCode = coder.decodeStringForKey("senderISOCountryCode");
    r.receiver = coder.decodeStringForKey("receiver");
    r.receiverISOCountryCode = coder.decodeStringForKey("receiverISOCountryCode");
    r.callback = coder.decodeStringForKey("callback");
    // The date travels as seconds from the reference date, matching
    // timeIntervalSinceReferenceDate() in the encoder.
    r.date = KQDate(coder.decodeDoubleForKey("date"));
    r.duration = coder.decodeDoubleForKey("duration");
    r.dataAvailable = coder.decodeBoolForKey("dataAvailable");
    r.temporary = coder.decodeBoolForKey("temporary");
    // The key's presence carries meaning: without it the record has no transcript, while an empty
    // string under it is an empty transcript.
    if (coder.containsValueForKey("transcript")) r.transcript = coder.decodeStringForKey("transcript");
    r.transcriptConfidence = coder.decodeFloatForKey("transcriptConfidence");
    r.blocked = coder.decodeBoolForKey("blocked");
    // Goes through the usual factory, so segments are computed afresh with the decoded confidence.
    return voicemailWithRecord(r);
}

void VMVoicemail::encodeWithCoder(KQCoder& coder) const {
    const VMStoreRecord& r = record_;
    coder.encodeUInt64ForKey(r.identifier, "identifier");
    coder.encodeUInt64ForKey(r.flags, "flags");
    coder.encodeObjectForKey(KQValue(r.sender), "sender");
    coder.encodeObjectForKey(KQValue(r.senderISOCountryCode), "senderISOCountryCode");
    coder.encodeObjectForKey(KQValue(r.receiver), "receiver");
    coder.encodeObjectForKey(KQValue(r.receiverISOCountryCode), "receiverISOCountryCode");
    coder.encodeObjectForKey(KQValue(r.callback), "callback");
    coder.encodeDoubleForKey(r.date.timeIntervalSinceReferenceDate(), "date");
    coder.encodeDoubleForKey(r.duration, "duration");
    coder.encodeBoolForKey(r.dataAvailable, "dataAvailable");
    coder.encodeBoolForKey(r.temporary, "temporary");
    // Left out when absent, so that the decoder can tell no transcript from an empty one.
    if (r.transcript) coder.encodeObjectForKey(KQValue(*r.transcript), "transcript");
    coder.encodeFloatForKey(r.transcriptConfidence, "transcriptConfidence");
    coder.encodeBoolForKey(r.blocked, "blocked");
}

std::shared_ptr<VMAccount> VMAccount::initWithCoder(KQCoder& coder) {
    // The UUID is the one field here decoded as an object, so the permitted class is named.
    KQValue uuid = coder.decodeObjectOfClassForKey(KQValueClasses::uuid(), "uuid");
    std::optional<std::string> handle;
    // As with a message's transcript, a missing key means no handle and differs from an empty
    // handle.
    if (coder.containsValueForKey("handle")) handle = coder.decodeStringForKey("handle");
    return initWithUUID(uuid.uuidValue(), std::move(handle), coder.decodeBoolForKey("provisioned"),
                        coder.decodeStringForKey("accountDescription"));
}

void VMAccount::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(KQValue(uuid_), "uuid");
    if (handle_) coder.encodeObjectForKey(KQValue(*handle_), "handle");
    coder.encodeBoolForKey(provisioned_, "provisioned");
    coder.encodeObjectForKey(KQValue(description_), "accountDescription");
}

std::shared_ptr<VMVoicemailGreeting> VMVoicemailGreeting::initWithCoder(KQCoder& coder) {
    std::optional<KQURL> url;
    // Only a path was written, so it is turned back into a file URL; without the key the greeting
    // has no URL but keeps type and duration.
    if (coder.containsValueForKey("path")) url = KQURL::fileURLWithPath(coder.decodeStringForKey("path"));
    return initWithTypeURLDuration(coder.decodeUInt64ForKey("type"), std::move(url), coder.decodeDoubleForKey("duration"));
}

void VMVoicemailGreeting::encodeWithCoder(KQCoder& coder) const {
    coder.encodeUInt64ForKey(type_, "type");
    // Only a file's path crosses: a greeting never names anything else.
    if (url_ && url_->isFileURL()) coder.encodeObjectForKey(KQValue(url_->path()), "path");
    coder.encodeDoubleForKey(duration_, "duration");
}

std::shared_ptr<VMVoicemailCapabilities> VMVoicemailCapabilities::initWithTranscriptionEnabled(bool enabled) {
    auto c = std::shared_ptr<VMVoicemailCapabilities>(new VMVoicemailCapabilities());
    c->transcriptionEnabled_ = enabled;
    return c;
}

std::shared_ptr<VMVoicemailCapabilities> VMVoicemailCapabilities::initWithCoder(KQCoder& coder) {
    return initWithTranscriptionEnabled(coder.decodeBoolForKey("transcriptionEnabled"));
}

void VMVoicemailCapabilities::encodeWithCoder(KQCoder& coder) const {
    coder.encodeBoolForKey(transcriptionEnabled_, "transcriptionEnabled");
}
