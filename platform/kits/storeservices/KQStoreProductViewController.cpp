/*
 * Loads one store item into the page by its identifier and reports the outcome. A load checks the
 * identifier, notes it as the latest request and starts a lookup. The answer then hops from the
 * lookup's queue to the main queue before it touches the page, so the page's state needs no lock.
 */
#include "platform/kits/storeservices/KQStoreProductViewController.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/kits/storeservices/KQStoreLookup.h"

KQ_REGISTER_CLASS(KQStoreProductViewController)

std::shared_ptr<KQStoreProductViewController> KQStoreProductViewController::init() {
    auto controller = std::shared_ptr<KQStoreProductViewController>(new KQStoreProductViewController());
    controller->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return controller;
}

void KQStoreProductViewController::loadProductWithParametersCompletionBlock(const KQDictionary& parameters,
                                                                           LoadCompletion completion) {
    auto finish = [completion = std::move(completion)](bool loaded, KQErrorRef error) {
        if (completion) completion(loaded, std::move(error));
    };
    const auto identifier = KQStoreItemIdentifierFromValue(parameters.get(KQStoreProductParameterItemIdentifier));
    if (!identifier) {
        auto error = KQError::errorWithDomain(KQStoreServicesErrorDomain, KQStoreServicesErrorInvalidItemIdentifier);
        // Queued even though the failure is already known, so the completion does not run inside
        // the load call. The earlier request and product stay as they were.
        KQQueue::main()->async([finish, error] { finish(false, error); });
        return;
    }
    // Marks this load as the latest: after loads of 5 and then 7, the answer for 5 finds 7 here,
    // leaves the product alone and ends as not found.
    requested_ = identifier;
    product_.reset();
    auto request = KQStoreLookupRequest::init();
    request->setItemIdentifiers({*identifier});
    // Weak, so a pending lookup does not keep a closed page alive; the completion still runs, with
    // an error.
    std::weak_ptr<KQStoreProductViewController> weak =
        std::static_pointer_cast<KQStoreProductViewController>(shared_from_this());
    const int64_t wanted = *identifier;
    request->startWithLookupBlock([weak, wanted, finish](std::shared_ptr<KQStoreLookupResponse> response, KQErrorRef error) {
        KQQueue::main()->async([weak, wanted, finish, response, error] {
            auto page = weak.lock();
            if (error) return finish(false, error);
            // Only the latest load may change what the page shows.
            if (page && page->requested_ == wanted && response)
                for (const auto& item : response->allItems()) {
                    if (item->storeItemIdentifier() != wanted) continue;
                    page->product_ = item->lookupDictionary();
                    return finish(true, nullptr);
                }
            finish(false, KQError::errorWithDomain(KQStoreServicesErrorDomain, KQStoreServicesErrorProductNotFound));
        });
    });
}

void KQStoreProductViewController::_userDidFinish() {
    if (auto delegate = delegate_.lock()) delegate->productViewControllerDidFinish(*this);
}
