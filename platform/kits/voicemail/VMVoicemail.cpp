#include "platform/kits/voicemail/VMVoicemail.h"

#include <unicode/utf8.h>

#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(VMTranscript)
KQ_REGISTER_CLASS(VMVoicemail)
KQ_REGISTER_CLASS(VMAccount)
KQ_REGISTER_CLASS(VMVoicemailGreeting)

bool VMErrorIsSecurityError(const KQError& error) {
    return error.domain() == VMVoicemailErrorDomain && error.code() == VMVoicemailErrorAuthentication;
}

bool VMErrorIsConnectivityError(const KQError& error) {
    if (error.domain() == VMDataConnectionActivationErrorDomain) return true;
    return error.domain() == VMVoicemailErrorDomain &&
           (error.code() == VMVoicemailErrorNotConnected || error.code() == VMVoicemailErrorTimedOut);
}

const KQLogHandle& VMInterfaceLog() {
    static const KQLogHandle handle = KQLogCreate("com.orvane.voicemail", "UI");
    return handle;
}

std::shared_ptr<VMTranscript> VMTranscript::initWithString(std::string text, float confidence, int confidenceRating,
                                                           std::vector<VMTranscriptSegment> segments) {
    auto t = std::shared_ptr<VMTranscript>(new VMTranscript());
    t->text_ = std::move(text);
    t->confidence_ = confidence;
    t->rating_ = confidenceRating;
    t->segments_ = std::move(segments);
    return t;
}

std::vector<VMTranscriptSegment> VMTranscript::wordSegmentsOfString(const std::string& text, float confidence) {
    std::vector<VMTranscriptSegment> out;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size()), i = 0;
    uint64_t unit = 0, start = 0;
    bool inWord = false;
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        bool space = c == ' ' || c == '\n' || c == '\t';
        if (!space && !inWord) {
            inWord = true;
            start = unit;
        } else if (space && inWord) {
            inWord = false;
            out.push_back({start, unit - start, confidence, 0});
        }
        unit += (c >= 0x10000) ? 2 : 1;
    }
    if (inWord) out.push_back({start, unit - start, confidence, 0});
    return out;
}

std::shared_ptr<VMVoicemail> VMVoicemail::voicemailWithRecord(const VMStoreRecord& record) {
    auto v = std::shared_ptr<VMVoicemail>(new VMVoicemail());
    v->record_ = record;
    if (record.transcript)
        v->transcript_ = VMTranscript::initWithString(
            *record.transcript, record.transcriptConfidence, 0,
            VMTranscript::wordSegmentsOfString(*record.transcript, record.transcriptConfidence));
    return v;
}

std::optional<KQURL> VMVoicemail::dataURL() const {
    if (!record_.dataAvailable) return std::nullopt;
    std::string path = VMStore::audioPathForIdentifier(record_.identifier);
    if (!VMStore::isPathInsideStore(path)) return std::nullopt;
    return KQURL::fileURLWithPath(path);
}

bool VMVoicemail::isEqual(const KQObject& other) const {
    auto* o = dynamic_cast<const VMVoicemail*>(&other);
    return o && o->record_ == record_;
}

std::string VMVoicemail::description() const {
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
