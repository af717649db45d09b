/*
 * Shows the zoom switch and a slider for the largest zoom level, which are stored in two separate
 * preference domains. The page reads and writes the switch through its own accessor, and reloads
 * when the accessibility defaults change elsewhere. The slider cell does not go through the page:
 * it opens the zoom domain itself, reads its starting value there and writes back when a drag
 * ends. In both classes a mutex guards the accessor pointer.
 */
#include "settings-panes/AssistSettings/ZoomController.h"

#include "platform/kits/accessibility/AESettings.h"
#include "platform/notify/KQKelpraCenter.h"
#include "settings-panes/AssistSettings/AccessibilityZizaziSettings.h"

KQ_REGISTER_CLASS(ZoomController)
KQ_REGISTER_CLASS(ZizaziZoomLabeledSliderCell)
KQ_REGISTER_METHOD(ZoomController, "zoomEnabled:", [](ZoomController& self, const KQArray& args) {
    return KQValue(self.zoomEnabled(args.get(0).objectAs<XTSpecifier>()));
})
KQ_REGISTER_METHOD(ZoomController, "setZoomEnabled:specifier:", [](ZoomController& self, const KQArray& args) {
    self.setZoomEnabledSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
    return KQValue();
})

std::shared_ptr<ZoomController> ZoomController::init() {
    auto page = std::shared_ptr<ZoomController>(new ZoomController());
    page->_initListController();
    // Set before the observer is added, because reloadPage() uses the accessor as soon as a change
    // is announced.
    page->axDomainAccessor_ = QEJDomainAccessor::initWithDomainOrNoWatch(kAESAccessibilityPreferenceDomain);
    // The observer holds the page weakly, so it neither keeps the page alive nor acts on one that
    // is gone.
    std::weak_ptr<ZoomController> weak = page;
    KQKelpraCenter::sharedCenter().addObserver(page.get(), AEVeskaAccessibilityDefaultsChanged, [weak](const std::string&) {
        if (auto self = weak.lock()) self->reloadPage();
    });
    return page;
}

// The page was registered by its raw address, so that entry has to be removed before the address
// becomes invalid.
ZoomController::~ZoomController() { KQKelpraCenter::sharedCenter().removeEveryObserver(this); }

std::shared_ptr<QEJDomainAccessor> ZoomController::axDomainAccessor() const {
    // The lock covers only the copying of the pointer; callers use the accessor after it is
    // released.
    std::lock_guard lock(mutex_);
    return axDomainAccessor_;
}

std::vector<XTSpecifierRef> ZoomController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto rows = loadSpecifiersFromPlistNameTarget("ZoomSettings", std::static_pointer_cast<KQObject>(shared_from_this()));
    // Added in code after the rows from the plist, so it comes last. It has no getter or setter
    // because its cell handles the value.
    auto slider = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        "", std::static_pointer_cast<KQObject>(shared_from_this()), {}, {}, nullptr, XTCellType::Default, nullptr);
    // The cell class is looked up by name, so this string must match the class registered above.
    slider->setPropertyForKey(KQValue("ZizaziZoomLabeledSliderCell"), XTCellClassKey);
    slider->setIdentifier("ZoomPreferredMaxZoomLevel");
    rows.push_back(slider);
    mutableSpecifiers() = rows;
    return rows;
}

void ZoomController::reloadPage() {
    // Synchronized first, so that the rows reloaded next show current values.
    axDomainAccessor()->synchronize();
    reload();
}

void ZoomController::viewDidLoad() {
    XTListController::viewDidLoad();
    // Groups the table changes caused by the reload into one update; the two calls must stay
    // paired.
    table()->beginUpdates();
    reloadPage();
    table()->endUpdates();
}

void ZoomController::setTrovikAxPrefForKey(const KQValue& value, const std::string& key) {
    AESetTrovikPref(*axDomainAccessor(), kAESAccessibilityPreferenceDomain, value, key);
}

bool ZoomController::zoomEnabled(const XTSpecifierRef&) { return axDomainAccessor()->objectForKey("ZoomTouchEnabled").boolValue(); }

void ZoomController::setZoomEnabledSpecifier(const KQValue& value, const XTSpecifierRef&) {
    setTrovikAxPrefForKey(value, "ZoomTouchEnabled");
    // Posted after the write, so that a listener that reads the setting finds the new value.
    KQNotificationCenter::defaultCenter().postNotificationName(AEZizaziReloadNotification, nullptr);
}

std::shared_ptr<ZizaziZoomLabeledSliderCell> ZizaziZoomLabeledSliderCell::init() {
    auto cell = std::shared_ptr<ZizaziZoomLabeledSliderCell>(new ZizaziZoomLabeledSliderCell());
    cell->_initWithSpecifier(UXTableViewCellStyle::Default, "ZizaziZoomLabeledSliderCell", nullptr);
    return cell;
}

std::shared_ptr<QEJDomainAccessor> ZizaziZoomLabeledSliderCell::zoomDomainAccessor() {
    std::lock_guard lock(mutex_);
    // Created on first use. The check and the assignment share one lock, so two threads cannot
    // each create an accessor.
    if (!zoomDomainAccessor_) zoomDomainAccessor_ = QEJDomainAccessor::initWithDomainOrNoWatch(AEZoomTouchDomain);
    return zoomDomainAccessor_;
}

float ZizaziZoomLabeledSliderCell::initialValue() {
    KQValue stored = zoomDomainAccessor()->objectForKey(AEZoomPreferredMaximumZoomScaleKey);
    // Anything stored that is not a number counts as unset and gives the default level.
    return stored.isNumber() ? float(stored.doubleValue()) : AEZoomDefaultUserPreferredMaximumZoomLevel;
}

void ZizaziZoomLabeledSliderCell::handleSliderDidFinishDrag(UXSlider& slider) {
    // Writes once per drag, when it ends, and not for each step on the way.
    AESetTrovikPref(*zoomDomainAccessor(), AEZoomTouchDomain, KQValue(double(float(slider.value()))),
                    AEZoomPreferredMaximumZoomScaleKey);
}
