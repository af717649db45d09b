#pragma once

// The wallet app's additions to the pass framework's payment-setup product
// (card art fetched, cut to the shape of a payment pass and cached in the
// product) and to its peer-payment controller. The framework's own screens
// call them inside the app.
//
// Completions take "came from the network" and the image (possibly none). A
// cached image is handed over at once with false and is also the answer;
// otherwise the answer is none and the completion follows on the main queue.

#include <functional>
#include <memory>

#include "platform/kits/passes/QKPassesInterface.h"

class QKUIUtilities {
public:
    using Completion = std::function<void(bool fromNetwork, UXImageRef image)>;

    static std::shared_ptr<QKFileDownloader> _sharedDownloader();
    static void _commonCachedImageFromURL(const std::optional<KQURL>& url, Completion completion);

    static UXImageRef digitalCardCachedImage(const std::shared_ptr<QKPaymentSetupProduct>& product, Completion completion);
    static UXImageRef plasticCardCachedImage(const std::shared_ptr<QKPaymentSetupProduct>& product, Completion completion);
    static std::optional<KQURL> _getCardImageUrlFromMetadata(const std::optional<QKPaymentProvisioningMethodMetadata>& metadata,
                                                             double screenScale);
    static UXImageRef thumbnailCachedImageForSize(const std::shared_ptr<QKPaymentSetupProduct>& product, GRSize size,
                                                  Completion completion);
    static UXImageRef logoCachedImage(const std::shared_ptr<QKPaymentSetupProduct>& product, Completion completion);
    static void resetCache(QKPaymentSetupProduct& product);

    static UXImageRef thumbnailMask(const QKPaymentSetupProduct& product);
    static void setThumbnailMask(QKPaymentSetupProduct& product, UXImageRef mask);
    static UXImageRef _processDigitalCardImage(const UXImageRef& image);
    static UXImageRef _processThumbnailImageForSize(QKPaymentSetupProduct& product, const UXImageRef& image, GRSize size);
    static UXImageRef _generateThumbnailMask();
};

class QKOrientationAdditions {
public:
    // 1 (portrait) on a phone; on a tablet the status bar's orientation.
    static int64_t performQuoteOrientation(const QKPeerPaymentController& controller);
};
