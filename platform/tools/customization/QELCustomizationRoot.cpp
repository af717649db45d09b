// A stand-in of the face-customisation bundle the companion app loads: the
// principal class answers a plain gallery page for the gallery tab and a
// plain faces page whose view the My Watch list shows in its gallery row.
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
    const std::shared_ptr<UXViewController>& facesViewController() {
        if (!faces_) faces_ = UXViewController::init();
        return faces_;
    }

private:
    std::shared_ptr<UXViewController> gallery_;
    std::shared_ptr<UXViewController> faces_;
};

KQ_REGISTER_CLASS(QELCustomizationRoot)
KQ_REGISTER_METHOD(QELCustomizationRoot, "galleryViewController", [](QELCustomizationRoot& self, const KQArray&) {
    return KQValue(std::static_pointer_cast<const KQObject>(self.galleryViewController()));
})
KQ_REGISTER_METHOD(QELCustomizationRoot, "facesViewController", [](QELCustomizationRoot& self, const KQArray&) {
    return KQValue(std::static_pointer_cast<const KQObject>(self.facesViewController()));
})
