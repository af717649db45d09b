/*
 * Defines an error object that cannot change once built, together with the domain, key and code
 * constants used to fill and test it. Callers create one through make() or errorWithDomain(),
 * since the constructor is protected, and receive a shared pointer to const. The accessors return
 * references into the error, so a KQErrorRef must stay alive while they are used. The texts are
 * worked out from the stored fields at each call.
 */
#pragma once

// Errors: domain, code and a detail dictionary. KQErrorRef is the shared,
// immutable form handed around; nullptr means no error.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class KQError;
using KQErrorRef = std::shared_ptr<const KQError>;

// A code means something only together with its domain: code 4 here and code 4 in
// KQPOSIXErrorDomain are different errors to is() and isEqual().
inline constexpr const char* KQBaseErrorDomain = "KQBaseErrorDomain";
inline constexpr const char* KQPOSIXErrorDomain = "KQPOSIXErrorDomain";

// localizedDescription() uses this entry only when it holds a string; another type falls through
// to the generated sentence.
inline constexpr const char* KQLocalizedDescriptionKey = "KQLocalizedDescription";
inline constexpr const char* KQLocalizedFailureReasonErrorKey = "KQLocalizedFailureReason";
inline constexpr const char* KQUnderlyingErrorKey = "KQUnderlyingError";
inline constexpr const char* KQFilePathErrorKey = "KQFilePath";

// File codes of the base error domain.
inline constexpr int64_t KQFileNoSuchFileError = 4;
inline constexpr int64_t KQFileLockingError = 255;
inline constexpr int64_t KQFileReadUnknownError = 256;
inline constexpr int64_t KQFileReadNoPermissionError = 257;
inline constexpr int64_t KQFileReadInvalidFileNameError = 258;
inline constexpr int64_t KQFileReadCorruptFileError = 259;
inline constexpr int64_t KQFileReadNoSuchFileError = 260;
inline constexpr int64_t KQFileWriteUnknownError = 512;
inline constexpr int64_t KQFileWriteNoPermissionError = 513;
inline constexpr int64_t KQFileWriteInvalidFileNameError = 514;
inline constexpr int64_t KQFileWriteFileExistsError = 516;
inline constexpr int64_t KQFileWriteOutOfSpaceError = 640;
inline constexpr int64_t KQPropertyListReadCorruptError = 3840;
inline constexpr int64_t KQCoderReadCorruptError = 4864;
inline constexpr int64_t KQCoderValueNotFoundError = 4865;

class KQError : public KQObject {
    KQ_CLASS(KQError, KQObject)

public:
    static KQErrorRef make(std::string domain, int64_t code, KQDictionary userInfo = {});
    static KQErrorRef errorWithDomain(std::string domain, int64_t code, KQDictionary userInfo = {}) {
        return make(std::move(domain), code, std::move(userInfo));
    }

    const std::string& domain() const { return domain_; }
    int64_t code() const { return code_; }
    const KQDictionary& userInfo() const { return userInfo_; }

    // The detail dictionary's localized description, otherwise
    // "The operation couldn’t be completed. (<domain> error <code>.)"
    std::string localizedDescription() const;
    // The KQUnderlyingErrorKey entry when it holds an error.
    KQErrorRef underlyingError() const;
    // Ignores userInfo, unlike isEqual(), so it suits testing for a kind of error whatever details
    // it carries.
    bool is(std::string_view domain, int64_t code) const { return domain_ == domain && code_ == code; }

    // Error Domain=<domain> Code=<code> "<localized description>" UserInfo={...}
    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::shared_ptr<KQObject> copy() const override;

protected:
    KQError(std::string domain, int64_t code, KQDictionary userInfo)
        : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)) {}

private:
    // No member function changes these fields after construction. copy() depends on that when it
    // returns the same object, and so does a stable hash().
    std::string domain_;
    int64_t code_;
    KQDictionary userInfo_;
};
