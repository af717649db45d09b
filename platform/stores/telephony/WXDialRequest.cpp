/*
 * Describes a call to be placed and turns it into a URL and back. URL writes the fields as query
 * values and initWithURL reads them by the same names, looking the provider up again by its
 * identifier, so the two must change together. Both go through isValid: an invalid request has no
 * URL, and a URL that would give an invalid request is logged and refused with null.
 */
#include "platform/stores/telephony/WXDialRequest.h"

#include <charconv>

#include "platform/core/KQFormat.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

KQ_REGISTER_CLASS(WXDialRequest)

std::shared_ptr<WXDialRequest> WXDialRequest::initWithProvider(WXCallProviderRef provider) {
    auto request = std::shared_ptr<WXDialRequest>(new WXDialRequest());
    request->provider_ = std::move(provider);
    return request;
}

WXSenderIdentityRef WXDialRequest::localSenderIdentity() const {
    // Null has three causes: no provider, no line chosen, or a chosen UUID that the provider does
    // not list.
    if (!provider_ || !localSenderIdentityUUID_) return nullptr;
    return provider_->senderIdentityForUUID(*localSenderIdentityUUID_);
}

bool WXDialRequest::isValid() const {
    if (!provider_) return false;
    // Voicemail is the one dial type that can do without a handle. If it has one, that handle must
    // pass the same test as for other types: a value that is not empty and a type the provider
    // supports.
    if (dialType_ == WXDialType::Voicemail && !handle_) return true;
    return handle_ && !handle_->value().empty() && provider_->supportsHandleType(handle_->type());
}

std::optional<KQURL> WXDialRequest::URL() const {
    if (!isValid()) return std::nullopt;
    std::string text = std::string(WXDialRequestURLScheme) + "://call?provider=" +
                       KQURL::percentEncodeQueryValue(provider_->identifier());
    // Values are percent-encoded because a raw & or = inside a handle would otherwise be read as
    // the start of another pair.
    auto add = [&](const char* name, const std::string& value) {
        text += std::string("&") + name + "=" + KQURL::percentEncodeQueryValue(value);
    };
    if (handle_) {
        add("handleType", std::to_string(static_cast<int64_t>(handle_->type())));
        add("handle", handle_->value());
    }
    add("dialType", std::to_string(static_cast<int64_t>(dialType_)));
    add("tty", std::to_string(static_cast<int64_t>(ttyType_)));
    add("video", video_ ? "1" : "0");
    add("assisted", dialAssisted_ ? "1" : "0");
    add("assist", performDialAssist_ ? "1" : "0");
    add("localAssist", performLocalDialAssist_ ? "1" : "0");
    add("origin", std::to_string(originatingUIType_));
    // The optional fields are left out when unset, so reading the URL back leaves them unset too.
    if (localSenderIdentityUUID_) add("line", localSenderIdentityUUID_->UUIDString());
    if (localSenderIdentityAccountUUID_) add("account", localSenderIdentityAccountUUID_->UUIDString());
    if (contactIdentifier_) add("contact", *contactIdentifier_);
    return KQURL::URLWithString(text);
}

namespace {

// The whole text must be a decimal number that fits in 64 bits. For "12a" from_chars stops at the
// a, short of the end, so the result is none; "", "+5" and an overflowing number give none as
// well.
std::optional<int64_t> integer(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

}  // namespace

std::shared_ptr<WXDialRequest> WXDialRequest::initWithURL(const KQURL& url) {
    auto refuse = [&](const char* why) -> std::shared_ptr<WXDialRequest> {
        KQLogError(WXDefaultLog(), "Not a dial request URL (%s): %@", why, url.absoluteString());
        return nullptr;
    };
    if (url.scheme() != WXDialRequestURLScheme || url.host() != "call") return refuse("scheme");
    auto providerID = url.queryValue("provider");
    if (!providerID) return refuse("provider");
    // The URL carries just the identifier, so the provider must be known to the service at the
    // time of reading.
    auto provider = WXCallProviderManager::init()->providerWithIdentifier(*providerID);
    if (!provider) return refuse("unknown provider");
    auto request = initWithProvider(provider);
    // Without a handle the handle type is not looked at, and isValid below then accepts the
    // request for voicemail only.
    if (auto value = url.queryValue("handle")) {
        auto type = integer(url.queryValue("handleType"));
        if (!type) return refuse("handle type");
        // The number is cast without a range check here; isValid at the end tests the type against
        // those the provider supports.
        request->handle_ = WXHandle::initWithTypeValue(static_cast<WXHandleType>(*type), *value);
        if (!request->handle_) return refuse("handle");
    }
    // Only "1" means true: "true" or "0" gives false, and the fallback applies just when the name
    // is absent.
    auto flag = [&](const char* name, bool fallback) {
        auto v = url.queryValue(name);
        return v ? *v == "1" : fallback;
    };
    // Missing or unreadable text falls back to 0, while a readable number out of range is refused
    // below: "abc" becomes 0, but a dial type of 3 fails.
    auto dialType = integer(url.queryValue("dialType")).value_or(0);
    auto tty = integer(url.queryValue("tty")).value_or(0);
    if (dialType < 0 || dialType > 2 || tty < 0 || tty > 3) return refuse("dial or TTY type");
    // The range check has to come before these casts, which would accept any number.
    request->dialType_ = static_cast<WXDialType>(dialType);
    request->ttyType_ = static_cast<WXDialRequestTTYType>(tty);
    request->video_ = flag("video", false);
    request->dialAssisted_ = flag("assisted", false);
    // Both assists are on unless the URL says otherwise, so URL writes an explicit "0" to carry
    // them as off.
    request->performDialAssist_ = flag("assist", true);
    request->performLocalDialAssist_ = flag("localAssist", true);
    request->originatingUIType_ = integer(url.queryValue("origin")).value_or(0);
    if (auto line = url.queryValue("line")) request->localSenderIdentityUUID_ = KQUUID::initWithUUIDString(*line);
    if (auto account = url.queryValue("account"))
        request->localSenderIdentityAccountUUID_ = KQUUID::initWithUUIDString(*account);
    if (auto contact = url.queryValue("contact")) request->contactIdentifier_ = *contact;
    // Checked last, since it depends on the provider, the dial type and the handle together.
    if (!request->isValid()) return refuse("incomplete");
    return request;
}

std::shared_ptr<KQObject> WXDialRequest::copy() const {
    return dialRequestCopy();
}

std::shared_ptr<WXDialRequest> WXDialRequest::dialRequestCopy() const {
    // A memberwise copy: the new request can be changed on its own but points to the same provider
    // object.
    return std::shared_ptr<WXDialRequest>(new WXDialRequest(*this));
}

bool WXDialRequest::isEqual(const KQObject& other) const {
    auto* o = dynamic_cast<const WXDialRequest*>(&other);
    if (!o) return false;
    // Two missing providers count as equal, one missing does not. Present ones are compared by
    // isEqual, hence by identifier, so separate objects for one provider still match.
    bool sameProvider = (!provider_ && !o->provider_) || (provider_ && o->provider_ && provider_->isEqual(*o->provider_));
    return sameProvider && WXHandlesEqual(handle_, o->handle_) && dialType_ == o->dialType_ &&
           dialAssisted_ == o->dialAssisted_ && performDialAssist_ == o->performDialAssist_ &&
           performLocalDialAssist_ == o->performLocalDialAssist_ && video_ == o->video_ &&
           localSenderIdentityUUID_ == o->localSenderIdentityUUID_ &&
           localSenderIdentityAccountUUID_ == o->localSenderIdentityAccountUUID_ && ttyType_ == o->ttyType_ &&
           originatingUIType_ == o->originatingUIType_ && contactIdentifier_ == o->contactIdentifier_;
}

std::string WXDialRequest::description() const {
    // The provider and handle are tested first because an incomplete request can be described too,
    // as when a launch is journalled before its validity check.
    return KQFormat("<WXDialRequest provider=%@ handle=%@ dialType=%ld video=%d tty=%ld>",
                    provider_ ? provider_->identifier() : std::string("none"),
                    handle_ ? handle_->value() : std::string("none"), static_cast<long>(dialType_), video_ ? 1 : 0,
                    static_cast<long>(ttyType_));
}
