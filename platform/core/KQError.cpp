/*
 * Builds errors and turns them into text. description() embeds localizedDescription(), which takes
 * the dictionary's own string or else composes a sentence from domain and code. The dictionary is
 * appended when it has entries.
 */
#include "platform/core/KQError.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"

KQErrorRef KQError::make(std::string domain, int64_t code, KQDictionary userInfo) {
    // Uses new directly because the constructor is protected, out of reach of std::make_shared.
    return KQErrorRef(new KQError(std::move(domain), code, std::move(userInfo)));
}

std::string KQError::localizedDescription() const {
    KQValue text = userInfo_.get(KQLocalizedDescriptionKey);
    if (text.isString()) return text.stringValue();
    return KQFormat("The operation couldn\u2019t be completed. (%@ error %lld.)", domain_, code_);
}

KQErrorRef KQError::underlyingError() const {
    // The cast gives nullptr for an object that is not a KQError, which reads as no underlying
    // error.
    return std::dynamic_pointer_cast<const KQError>(userInfo_.get(KQUnderlyingErrorKey).objectValue());
}

std::string KQError::description() const {
    std::string text = KQFormat("Error Domain=%@ Code=%lld \"%@\"", domain_, code_, localizedDescription());
    if (userInfo_.empty()) return text;
    std::vector<std::string> entries;
    for (const auto& [key, value] : userInfo_) entries.push_back(key.description() + "=" + value.description());
    return text + " UserInfo={" + KQString::join(entries, ", ") + "}";
}

bool KQError::isEqual(const KQObject& other) const {
    auto* e = dynamic_cast<const KQError*>(&other);
    return e && e->domain_ == domain_ && e->code_ == code_ && e->userInfo_ == userInfo_;
}

// Leaves out userInfo_: equal errors still hash alike, and errors that differ only there collide
// until isEqual() separates them.
uint64_t KQError::hash() const { return KQString::stringHash(domain_) ^ static_cast<uint64_t>(code_); }

std::shared_ptr<KQObject> KQError::copy() const {
    // Immutable: a copy is the same error.
    return std::const_pointer_cast<KQObject>(shared_from_this());
}
