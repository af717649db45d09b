#pragma once

// The telephony framework's look-up of the contact behind a call handle: a
// fetch request names the handle, the result the contact's name and the
// label of the matching number or address. No match gives no result.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/stores/telephony/WXHandle.h"

class WXContactsDataProviderFetchRequest : public KQObject {
    KQ_CLASS(WXContactsDataProviderFetchRequest, KQObject)

public:
    static std::shared_ptr<WXContactsDataProviderFetchRequest> initWithHandle(WXHandleRef handle);
    const WXHandleRef& handle() const { return handle_; }

protected:
    WXContactsDataProviderFetchRequest() = default;

private:
    WXHandleRef handle_;
};
using WXContactsDataProviderFetchRequestRef = std::shared_ptr<WXContactsDataProviderFetchRequest>;

class WXContactsDataProviderResult : public KQObject {
    KQ_CLASS(WXContactsDataProviderResult, KQObject)

public:
    std::optional<std::string> localizedName;
    std::optional<std::string> contactLabel;
    std::string contactIdentifier;
};
using WXContactsDataProviderResultRef = std::shared_ptr<WXContactsDataProviderResult>;

class WXContactsDataProvider : public KQObject {
    KQ_CLASS(WXContactsDataProvider, KQObject)

public:
    static std::shared_ptr<WXContactsDataProvider> init();
    // None without a handle or a contact that has it.
    WXContactsDataProviderResultRef executeFetchRequest(const WXContactsDataProviderFetchRequestRef& request) const;

protected:
    WXContactsDataProvider() = default;
};
