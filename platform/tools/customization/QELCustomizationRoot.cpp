// A stand-in of the face-customisation bundle the companion app loads: the
// principal class answers a plain gallery page for the gallery tab and a
// plain faces page whose view the My Watch list shows in its gallery row.
// The faces page's class is told which watch's faces to show
// ("setDisplayDevice:") and answers it back ("displayDevice").
#include <mutex>

#include "platform/core/KQClassHooks.h"
#include "platform/core/KQSelector.h"
#include "platform/core/KQShared.h"
#include "platform/ui/UXViewController.h"

class QELFacesViewController : public UXViewController {
    KQ_CLASS(QELFacesViewController, UXViewController)

public:
    static std::shared_ptr<QELFacesViewController> init() {
        return std::shared_ptr<QELFacesViewController>(new QELFacesViewController());
    }
    static KQValue displayDevice() {
        std::lock_guard lock(mutex());
        return shown();
    }
    static void setDisplayDevice(KQValue device) {
        std::lock_guard lock(mutex());
        shown() = std::move(device);
    }

protected:
    QELFacesViewController() = default;

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    // Forgotten between tests, as the shared instances are.
    static KQValue& shown() {
        static KQValue* device = [] {
            auto* value = new KQValue();
            kq::detail::addTestResetHook([value] {
                std::lock_guard lock(mutex());
                *value = KQValue();
            });
            return value;
        }();
        return *device;
    }
};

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
        if (!faces_) faces_ = QELFacesViewController::init();
        return faces_;
    }

private:
    std::shared_ptr<UXViewController> gallery_;
    std::shared_ptr<UXViewController> faces_;
};

KQ_REGISTER_CLASS(QELFacesViewController)
KQ_REGISTER_CLASS_METHOD(QELFacesViewController, "setDisplayDevice:", [](const KQArray& arguments) {
    QELFacesViewController::setDisplayDevice(arguments.get(0));
    return KQValue();
})
KQ_REGISTER_CLASS_METHOD(QELFacesViewController, "displayDevice",
                         [](const KQArray&) { return QELFacesViewController::displayDevice(); })
KQ_REGISTER_CLASS(QELCustomizationRoot)
KQ_REGISTER_METHOD(QELCustomizationRoot, "galleryViewController", [](QELCustomizationRoot& self, const KQArray&) {
    return KQValue(std::static_pointer_cast<const KQObject>(self.galleryViewController()));
})
KQ_REGISTER_METHOD(QELCustomizationRoot, "facesViewController", [](QELCustomizationRoot& self, const KQArray&) {
    return KQValue(std::static_pointer_cast<const KQObject>(self.facesViewController()));
})
