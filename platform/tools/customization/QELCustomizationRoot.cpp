// A stand-in of the face-customisation bundle the companion app loads for
// its gallery tab: the principal class answers a plain gallery page.
#include "platform/core/KQSelector.h"
#include "platform/ui/UXViewController.h"

class QELCustomizationRoot : public KQObject {
    KQ_CLASS(QELCustomizationRoot, KQObject)

public:
    static std::shared_ptr<QELCustomizationRoot> init() {
        return std::shared_ptr<QELCustomizationRoot>(new QELCustomizationRoot());
    }
    const std::shared_ptr<UXViewController>& galleryViewController() {
        if (!gallery_) gallery_ = UXViewController::init();
        return gallery_;
    }

private:
    std::shared_ptr<UXViewController> gallery_;
};

KQ_REGISTER_CLASS(QELCustomizationRoot)
KQ_REGISTER_METHOD(QELCustomizationRoot, "galleryViewController", [](QELCustomizationRoot& self, const KQArray&) {
    return KQValue(std::static_pointer_cast<const KQObject>(self.galleryViewController()));
})
