/*
 * Fetches card art for a payment-setup product, cuts some of it to the pass shape and keeps the
 * outcome in the product's imageAssets(). The digital, plastic, logo and thumbnail functions
 * choose a slot and a URL and hand both to cachedImage, which answers from the slot or goes
 * through _commonCachedImageFromURL to the shared downloader. Results come back on the main queue,
 * where an optional shaping step runs before the slot is filled. The thumbnail mask is kept apart
 * from the slots, as an associated object on the product.
 */
#include "wallet/Ledgra/QKPaymentSetupProduct+QKUIUtilities.h"

#include "platform/device/KQDeviceAnswers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"

namespace {

constexpr int64_t kPaymentPassStyle = 6;
constexpr int64_t kShadowPassStyle = 5;
constexpr int64_t kBuiltInThumbnailCardType = 103;
constexpr const char* kThumbnailMaskKey = "thumbnailMask";

double screenScale() { return UXScreen::mainScreen()->scale(); }

// The mask travels as an associated object: a holder of the image.
class MaskHolder final : public KQObject {
    KQ_CLASS(MaskHolder, KQObject)

public:
    explicit MaskHolder(UXImageRef mask) : mask(std::move(mask)) {}
    UXImageRef mask;
};

// A canvas at the device's scale, flipped so y grows upwards, then `draw`.
template <class F>
UXImageRef drawFlipped(GRSize size, F draw) {
    UXGraphicsBeginImageContextWithOptions(size, false, screenScale());
    UXImageRef result;
    if (UXGraphicsContext* context = UXGraphicsGetCurrentContext()) {
        // The move must come before the flip: a drawn y then lands at height - y, so with a height
        // of 200, y 0 goes to 200 and y 200 goes to 0. Flipping first would put the drawing
        // outside the canvas.
        context->translateBy(0, size.height);
        context->scaleBy(1, -1);
        draw(*context);
        result = UXGraphicsGetImageFromCurrentImageContext();
    }
    // Runs even when there was no context, so that the begin above is matched by an end; the
    // result is still null then.
    UXGraphicsEndImageContext();
    return UXImage::imageWithImageScale(result, screenScale());
}

// Downloads, shapes and caches one asset.
UXImageRef cachedImage(UXImageRef& slot, const std::optional<KQURL>& url, QKUIUtilities::Completion completion,
                       std::function<UXImageRef(UXImageRef)> shape, std::shared_ptr<QKPaymentSetupProduct> product) {
    // A hit skips shape, because the slot holds an image that has already been shaped. The
    // completion runs before this function returns, so callers must be ready for it that early.
    if (slot) {
        UXImageRef image = UXImage::imageWithImageScale(slot, screenScale());
        if (completion) completion(false, image);
        return image;
    }
    // The slot lies in the product's assets, so the callback captures the product as well, to keep
    // this pointer valid until the download ends. A download that finishes after resetCache fills
    // the slot again.
    UXImageRef* target = &slot;
    QKUIUtilities::_commonCachedImageFromURL(url, [product, target, shape, completion](bool, UXImageRef image) {
        UXImageRef result = image && shape ? shape(image) : image;
        // A failure leaves the slot as it was, so a later request downloads again. The completion
        // still runs, with no image.
        if (result) *target = result;
        if (completion) completion(true, result);
    });
    return nullptr;
}

}  // namespace

std::shared_ptr<QKFileDownloader> QKUIUtilities::_sharedDownloader() {
    // The pointer is allocated once and not deleted, so the downloader is not destroyed by static
    // cleanup at exit.
    static auto* downloader = new std::shared_ptr<QKFileDownloader>(QKFileDownloader::initWithSession({10, 0}));
    return *downloader;
}

// Stores nothing itself; cachedImage does that in its callback. The completion gets true in each
// outcome, and a null image is the sign of failure.
void QKUIUtilities::_commonCachedImageFromURL(const std::optional<KQURL>& url, Completion completion) {
    const std::string text = url ? url->absoluteString() : "(null)";
    _sharedDownloader()->downloadFromUrlCompletionHandler(
        url, [text, completion](std::optional<KQData> data, std::optional<int64_t> status, KQErrorRef error) {
            // The hop to the main queue covers decoding, logging and the completion, so
            // cachedImage also writes its slot there.
            KQQueue::main()->async([text, completion, data = std::move(data), status, error] {
                // A missing status is let through, and the data then decides; a status other than
                // 200 ends here even if data came with it.
                if (status && *status != 200) {
                    KQLogDefault(QKLogPayment(), "Could not download card image from %@ http status %d", text, *status);
                    if (completion) completion(true, nullptr);
                    return;
                }
                if (data) {
                    if (UXImageRef image = UXImage::imageWithDataScale(*data, screenScale())) {
                        if (completion) completion(true, image);
                        return;
                    }
                } else {
                    KQLogDefault(QKLogPayment(), "Failed to download card image from %@ due to %@", text,
                                 error ? error->description() : std::string("(null)"));
                }
                // Reached both without data and with data that gives no image, so a failed
                // download logs two messages.
                KQLogDefault(QKLogPayment(), "Could not parse card image from %@", text);
                if (completion) completion(true, nullptr);
            });
        });
}

UXImageRef QKUIUtilities::digitalCardCachedImage(const std::shared_ptr<QKPaymentSetupProduct>& product,
                                                 Completion completion) {
    return cachedImage(product->imageAssets().digitalCardImage, product->imageAssetURLs().digitalCardImageUrl,
                       std::move(completion), &QKUIUtilities::_processDigitalCardImage, product);
}

UXImageRef QKUIUtilities::logoCachedImage(const std::shared_ptr<QKPaymentSetupProduct>& product, Completion completion) {
    return cachedImage(product->imageAssets().logoImage, product->imageAssetURLs().logoImageUrl, std::move(completion),
                       nullptr, product);
}

std::optional<KQURL> QKUIUtilities::_getCardImageUrlFromMetadata(
    const std::optional<QKPaymentProvisioningMethodMetadata>& metadata, double scale) {
    // A scale of 3 picks "3x"; scales of 2 and 1 both pick "2x".
    const std::string key = scale > 2 ? "3x" : "2x";
    KQArray images;
    if (metadata) {
        images = metadata->readerModeResources.get(KQValue(QKPaymentProvisioningMethodReaderModeAnimationKey))
                     .dictionaryValue()
                     .get(KQValue("plasticCardImages"))
                     .arrayValue();
    }
    // Without metadata the list stays empty and takes this exit too. Past it, index 0 exists, and
    // only that first entry is used.
    if (images.count() == 0) {
        KQLogDefault(QKLogPayment(), "Malformed reader mode resources - missing card image urls");
        return std::nullopt;
    }
    const KQValue text = images.get(0).dictionaryValue().get(KQValue(key));
    // An entry with no string under the chosen key gives no URL, and that case is not logged.
    return text.isString() ? KQURL::URLWithString(text.stringValue()) : std::nullopt;
}

UXImageRef QKUIUtilities::plasticCardCachedImage(const std::shared_ptr<QKPaymentSetupProduct>& product,
                                                 Completion completion) {
    std::optional<KQURL> url;
    // The metadata is read only when the slot is empty, so a cached image does not cause a message
    // about malformed resources.
    if (!product->imageAssets().plasticCardImage) {
        url = _getCardImageUrlFromMetadata(product->provisioningMethodMetadataForType(QKPaymentProvisioningMethodReaderMode),
                                           screenScale());
    }
    return cachedImage(product->imageAssets().plasticCardImage, url, std::move(completion), nullptr, product);
}

UXImageRef QKUIUtilities::thumbnailCachedImageForSize(const std::shared_ptr<QKPaymentSetupProduct>& product, GRSize size,
                                                      Completion completion) {
    auto& assets = product->imageAssets();
    // The bundled picture is used only when nothing is cached, the first payment option has this
    // card type and the product has no thumbnail URL. The empty() test must stay ahead of front().
    // The completion gets false, as nothing was downloaded.
    if (!assets.thumbnailImage && !product->paymentOptions().empty() &&
        product->paymentOptions().front().cardType == kBuiltInThumbnailCardType &&
        !product->imageAssetURLs().thumbnailImageUrl) {
        UXImageRef image = _processThumbnailImageForSize(*product, QKPassesInterfaceImageNamed("TransitCardType103"), size);
        assets.thumbnailImage = image;
        if (completion) completion(false, image);
        return image;
    }
    std::weak_ptr<QKPaymentSetupProduct> weak = product;
    return cachedImage(assets.thumbnailImage, product->imageAssetURLs().thumbnailImageUrl, std::move(completion),
                       [weak, size](UXImageRef image) -> UXImageRef {
                           auto p = weak.lock();
                           return p ? _processThumbnailImageForSize(*p, image, size) : nullptr;
                       },
                       product);
}

// Empties the image slots but leaves the thumbnail mask, which depends on the pass style and not
// on the downloaded art.
void QKUIUtilities::resetCache(QKPaymentSetupProduct& product) { product.imageAssets() = {}; }

UXImageRef QKUIUtilities::thumbnailMask(const QKPaymentSetupProduct& product) {
    // The cast gives null when no holder was set, which the caller takes as a sign to generate the
    // mask.
    auto holder = std::dynamic_pointer_cast<const MaskHolder>(product.associatedObject(kThumbnailMaskKey));
    return holder ? holder->mask : nullptr;
}

void QKUIUtilities::setThumbnailMask(QKPaymentSetupProduct& product, UXImageRef mask) {
    product.setAssociatedObject(kThumbnailMaskKey, std::make_shared<MaskHolder>(std::move(mask)));
}

UXImageRef QKUIUtilities::_processDigitalCardImage(const UXImageRef& image) {
    if (!image) return nullptr;
    const GRSize front = QKPassViewFrontSize(kPaymentPassStyle);
    const QKEdgeInsets insets = QKPassFaceShadowInsets(kShadowPassStyle);
    return drawFlipped(front, [&](UXGraphicsContext& context) {
        context.drawImage(image, {0, 0, front.width, front.height});
        // The image has to be drawn first, since DestinationIn keeps what is already there only
        // where the mask is opaque. The mask rectangle is larger than the canvas by the shadow
        // insets: with a front 300 wide and side insets of 10 it runs from -10 to 310, so its
        // margin is clipped away.
        context.drawImageBlendModeAlpha(QKPassMaskImageForPassStyle(kPaymentPassStyle),
                                        {-insets.left, -insets.top, front.width + insets.left + insets.right,
                                         front.height + insets.top + insets.bottom},
                                        UXBlendMode::DestinationIn, 1);
    });
}

UXImageRef QKUIUtilities::_generateThumbnailMask() {
    const GRSize front = QKPassViewFrontSize(kPaymentPassStyle);
    return drawFlipped(front, [&](UXGraphicsContext& context) {
        context.drawImage(QKPassMaskImageForPassStyle(kPaymentPassStyle), {0, 0, front.width, front.height});
    });
}

UXImageRef QKUIUtilities::_processThumbnailImageForSize(QKPaymentSetupProduct& product, const UXImageRef& image,
                                                        GRSize size) {
    if (!image) return nullptr;
    UXImageRef mask = thumbnailMask(product);
    // Generated on first use and then reused for this product. It is made at full front size, so
    // one mask serves any requested size.
    if (!mask) {
        mask = _generateThumbnailMask();
        setThumbnailMask(product, mask);
    }
    const GRSize front = QKPassViewFrontSize(kPaymentPassStyle);
    const QKEdgeInsets insets = QKPassFaceShadowInsets(kShadowPassStyle);
    // Only the requested width counts unless the size equals the front. With a front of 300 by
    // 200, a request for 150 by 150 becomes 150 by 100, which keeps the card's proportions.
    if (size.width != front.width || size.height != front.height) size.height = size.width * front.height / front.width;
    UXGraphicsBeginImageContextWithOptions(size, false, screenScale());
    UXImageRef result;
    if (UXGraphicsContext* context = UXGraphicsGetCurrentContext()) {
        context->translateBy(0, size.height);
        // Flips and scales in one step, so the rectangles below are given in front coordinates
        // whatever the output size. A width of 150 for a front of 300 scales by 0.5.
        context->scaleBy(size.width / front.width, -size.height / front.height);
        // The image is inset by the left and top values on both sides, while the mask fills the
        // whole front. With a front 300 wide and a left inset of 10, the image covers 10 to 290.
        context->drawImage(image, {insets.left, insets.top, front.width - 2 * insets.left, front.height - 2 * insets.top});
        context->drawImageBlendModeAlpha(mask, {0, 0, front.width, front.height}, UXBlendMode::DestinationIn, 1);
        result = UXGraphicsGetImageFromCurrentImageContext();
    }
    UXGraphicsEndImageContext();
    return UXImage::imageWithImageScale(result, screenScale());
}

int64_t QKOrientationAdditions::performQuoteOrientation(const QKPeerPaymentController&) {
    // The controller plays no part in the answer; any device class other than "Tablet" gets the
    // fixed value.
    if (KQDeviceAnswers::copyAnswer("DeviceClass").stringValue() == "Tablet")
        return UXApplication::sharedApplication()->statusBarOrientation();
    return 1;
}
