#pragma once

// The store's product page: a sheet that shows one app of the store, found by
// its store item identifier. The product comes from the same scripted store as
// the lookups (KQStoreLookupTesting); nothing goes to the network. The user's
// Done reaches the delegate, which takes the page away. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"
#include "platform/kits/storeservices/KQStoreServicesLibrary.h"
#include "platform/ui/UXViewController.h"

// The load parameter naming the product (ours): a non-negative integer, or a
// text of decimal digits.
inline constexpr const char KQStoreProductParameterItemIdentifier[] = "id";

class KQStoreProductViewController;

class KQStoreProductViewControllerDelegate {
public:
    virtual ~KQStoreProductViewControllerDelegate() = default;
    // The user is done with the page.
    virtual void productViewControllerDidFinish(KQStoreProductViewController& controller) = 0;
};

class KQStoreProductViewController : public UXViewController {
    KQ_CLASS(KQStoreProductViewController, UXViewController)

public:
    using LoadCompletion = std::function<void(bool loaded, KQErrorRef error)>;
    static std::shared_ptr<KQStoreProductViewController> init();

    // Held weakly.
    std::shared_ptr<KQStoreProductViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KQStoreProductViewControllerDelegate>& delegate) { delegate_ = delegate; }
    // The button that opens the store itself; shown unless hidden.
    bool showsStoreButton() const { return showsStoreButton_; }
    void setShowsStoreButton(bool shows) { showsStoreButton_ = shows; }

    // The completion (may be absent) runs once, on the main queue: YES once the
    // product is shown; NO with a KQStoreServicesErrorDomain error for a
    // missing or malformed identifier or one the store does not hold, or with
    // the store's own error.
    void loadProductWithParametersCompletionBlock(const KQDictionary& parameters, LoadCompletion completion);
    // The identifier of the last load that named a valid one.
    std::optional<int64_t> requestedItemIdentifier() const { return requested_; }
    // The lookup dictionary of the product shown; none before a load succeeded.
    const std::optional<KQDictionary>& product() const { return product_; }

    // Test driver: the user taps Done.
    void _userDidFinish();

protected:
    KQStoreProductViewController() = default;

private:
    std::weak_ptr<KQStoreProductViewControllerDelegate> delegate_;
    bool showsStoreButton_ = true;
    std::optional<int64_t> requested_;
    std::optional<KQDictionary> product_;
};
