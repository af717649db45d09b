#pragma once

// The follow-up service's client: pending follow-up items an app keeps for
// the user (a title, a unique identifier and actions that each open a URL),
// per client identifier. No such service runs in this system: the items live
// in the process and tests script them through the test face below.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"

class XFFollowUpAction : public KQObject {
    KQ_CLASS(XFFollowUpAction, KQObject)

public:
    static std::shared_ptr<XFFollowUpAction> initWithLabelURL(std::string label, std::optional<std::string> url);
    const std::string& label() const { return label_; }
    const std::optional<std::string>& url() const { return url_; }

protected:
    XFFollowUpAction() = default;

private:
    std::string label_;
    std::optional<std::string> url_;
};

class XFFollowUpItem : public KQObject {
    KQ_CLASS(XFFollowUpItem, KQObject)

public:
    static std::shared_ptr<XFFollowUpItem> initWithIdentifierTitleActions(
        std::string uniqueIdentifier, std::string title, std::vector<std::shared_ptr<const XFFollowUpAction>> actions);
    const std::string& uniqueIdentifier() const { return uniqueIdentifier_; }
    const std::string& title() const { return title_; }
    const std::vector<std::shared_ptr<const XFFollowUpAction>>& actions() const { return actions_; }
    // The sentence under the title that says what the item asks of the user; none unless set.
    const std::optional<std::string>& informativeText() const { return informativeText_; }
    void setInformativeText(std::optional<std::string> text) { informativeText_ = std::move(text); }

protected:
    XFFollowUpItem() = default;

private:
    std::string uniqueIdentifier_, title_;
    std::optional<std::string> informativeText_;
    std::vector<std::shared_ptr<const XFFollowUpAction>> actions_;
};

class XFFollowUpController : public KQObject {
    KQ_CLASS(XFFollowUpController, KQObject)

public:
    using ItemRef = std::shared_ptr<const XFFollowUpItem>;
    static std::shared_ptr<XFFollowUpController> initWithClientIdentifier(std::string clientIdentifier);
    const std::string& clientIdentifier() const { return client_; }

    // The client's pending items in the order posted; none with `error` set when the service refuses.
    std::optional<std::vector<ItemRef>> pendingFollowUpItems(KQErrorRef* error = nullptr);
    // Unknown identifiers are ignored. False with `error` when the service refuses.
    bool clearPendingFollowUpItemsWithUniqueIdentifiersError(const std::vector<std::string>& identifiers,
                                                            KQErrorRef* error = nullptr);
    // Posts an item of the client (recorded as "post <client> <identifier>"); one with the same identifier is replaced.
    bool postFollowUpItemError(const ItemRef& item, KQErrorRef* error = nullptr);

protected:
    XFFollowUpController() = default;

private:
    std::string client_;
};

// Test face (reset between tests).
namespace XFFollowUpTesting {
// Posts an item for the client; an item with the same identifier is replaced.
void postItem(const std::string& clientIdentifier, const std::shared_ptr<const XFFollowUpItem>& item);
// Makes the next reads (listing) or clears fail with `error`; nil: they work again.
void setListError(KQErrorRef error);
void setClearError(KQErrorRef error);
// "clear <client> <identifier>" per identifier asked to clear, in order.
std::vector<std::string> requests();
void reset();
}  // namespace XFFollowUpTesting
