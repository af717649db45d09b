/*
 * Writes an out-of-band message to a secure keyed archive and reads it back under the same two
 * keys. Reading reports every handled failure as an empty optional plus an optional reason, and
 * leaves `error` untouched on success.
 */
#include "platform/kits/faces/QELOutOfBandMessage.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQException.h"

namespace {
const char* const kTypeKey = "com.orvane.veskatimekit.messageType";
const char* const kMessageKey = "com.orvane.veskatimekit.message";
}  // namespace

std::optional<KQData> QELOutOfBandMessage::archivedData() const {
    auto archiver = KQKeyedArchiver::initRequiringSecureCoding(true);
    // The type travels as a plain integer; neither direction checks it against the enum, so an
    // unlisted number is carried through.
    archiver->encodeInt64ForKey(type, kTypeKey);
    archiver->encodeObjectForKey(KQValue(message), kMessageKey);
    return archiver->encodedData();
}

std::optional<QELOutOfBandMessage> QELOutOfBandMessage::fromArchivedData(const KQData& data, std::string* error) {
    try {
        KQErrorRef readError;
        auto reader = KQKeyedUnarchiver::initForReadingFromData(data, &readError);
        if (!reader) {
            if (error) *error = readError ? readError->description() : "not an archive";
            return std::nullopt;
        }
        QELOutOfBandMessage decoded;
        decoded.type = reader->decodeInt64ForKey(kTypeKey);
        KQValue text = reader->decodeObjectOfClassForKey(KQValueClasses::string(), kMessageKey);
        // A value that is not a string fails the whole read, even when the type was decoded.
        if (!text.isString()) {
            if (error) *error = "no message string";
            return std::nullopt;
        }
        decoded.message = text.stringValue();
        return decoded;
    } catch (const KQException& exception) {
        // Archive exceptions become the same empty result, so callers need only test the optional.
        if (error) *error = exception.reason();
        return std::nullopt;
    }
}
