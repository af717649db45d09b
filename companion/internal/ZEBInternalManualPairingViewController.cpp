#include "companion/internal/ZEBInternalManualPairingViewController.h"

#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/setupsupport/QDRPairingSupport.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXAutomationValues.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXTextInputTraits.h"

KQ_REGISTER_CLASS(ZEBManualFlowView)
KQ_REGISTER_CLASS(ZEBInternalManualPairingViewController)
ZEB_REGISTER_AUTOMATION_DESCRIPTION(ZEBInternalManualPairingViewController)

namespace {

constexpr int64_t kBackdropStyle = 2030;
constexpr double kFontSize = 18;
// The automation's names of the page's buttons and fields.
constexpr const char kDoneButton[] = "DoneButton";
constexpr const char kCancelButton[] = "CancelButton";
constexpr const char kDeviceNameField[] = "DeviceNameTextField";
constexpr const char kTextField[] = "TextField";

std::shared_ptr<UXLabel> label(const std::string& text) {
    auto l = UXLabel::initWithFrame({});
    l->setBackgroundColor(UXColor::clearColor());
    l->setTextColor(UXColor::whiteColor());
    l->setFont(UXFont::systemFontOfSize(kFontSize));
    l->setTextAlignment(UXTextAlignment::Center);
    l->setText(text);
    return l;
}

std::shared_ptr<UXTextField> field() {
    auto f = UXTextField::init();
    f->setBackgroundColor(UXColor::whiteColor());
    // Names and Bluetooth data are typed as they are shown: no capitals or corrections of the keyboard's own.
    UXTextInputTraits traits = UXTextFieldInputTraits(*f);
    traits.autocapitalizationType = UXTextAutocapitalizationTypeNone;
    traits.autocorrectionType = UXTextAutocorrectionTypeNo;
    UXTextFieldSetInputTraits(*f, traits);
    return f;
}

std::shared_ptr<UXButton> button(const std::string& key) {
    auto b = UXButton::initWithFrame({});
    b->_setButtonType(UXButtonType::System);
    b->setTitleForState(KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable"), UXControlState::Normal);
    b->titleLabel()->setTextAlignment(UXTextAlignment::Center);
    b->titleLabel()->setFont(UXFont::systemFontOfSize(kFontSize));
    return b;
}

std::shared_ptr<QDRZizaziController> setupCompanionController() {
    auto host = std::dynamic_pointer_cast<ZEBSetupControllerHost>(UXApplication::sharedApplication());
    return host ? host->zizaziController() : nullptr;
}

}  // namespace

// ---- entry view

std::shared_ptr<ZEBManualFlowView> ZEBManualFlowView::initWithFrame(GRRect frame) {
    auto v = std::shared_ptr<ZEBManualFlowView>(new ZEBManualFlowView());
    v->_initWithFrame(frame);
    v->backdropView_ = UXBlurredBackdropView::initWithFrameStyleSettings(
        v->bounds(), kBackdropStyle, {.blurRadius = 3, .grayscaleTintLevel = 0, .grayscaleTintAlpha = 0.8});
    v->instructions_ = label("Enter values from the Trovik...");
    v->instructions_->setNumberOfLines(0);
    v->deviceName_ = label("Trv: ");
    v->btData_ = label("BT: ");
    v->deviceNameTextField_ = field();
    v->btDataTextField_ = field();
    v->doneButton_ = button("DONE");
    v->cancelButton_ = button("CANCEL");
    v->doneButton_->addTargetActionForControlEvents(v, &ZEBManualFlowView::pressedDone, UXControlEvents::TouchUpInside);
    v->cancelButton_->addTargetActionForControlEvents(v, &ZEBManualFlowView::pressedCancel,
                                                      UXControlEvents::TouchUpInside);
    for (const std::shared_ptr<UXView>& sub :
         std::vector<std::shared_ptr<UXView>>{v->backdropView_, v->instructions_, v->deviceName_, v->deviceNameTextField_,
                                              v->btData_, v->btDataTextField_, v->doneButton_, v->cancelButton_})
        v->addSubview(sub);
    return v;
}

void ZEBManualFlowView::layoutSubviews() {
    UXView::layoutSubviews();
    const double w = bounds().width();
    backdropView_->setFrame(bounds());
    instructions_->setFrame({0, 40, w, 25});
    deviceName_->setFrame({0, instructions_->frame().maxY() + 3, w, 25});
    deviceNameTextField_->setFrame({0, deviceName_->frame().maxY(), w, 25});
    btData_->setFrame({0, deviceNameTextField_->frame().maxY() + 3, w, 25});
    btDataTextField_->setFrame({0, btData_->frame().maxY(), w, 25});
    const double y = btDataTextField_->frame().maxY() + 6;
    doneButton_->setFrame({0, y, 120, 30});
    cancelButton_->setFrame({120, y, 120, 30});
}

void ZEBManualFlowView::pressedDone(UXControl&) {
    KQLogDefault(zeb_log(), "DONE");
    if (auto d = delegate()) d->pressedDone(*this);
}

void ZEBManualFlowView::pressedCancel(UXControl&) {
    KQLogDefault(zeb_log(), "CANCEL");
    if (auto d = delegate()) d->pressedCancel(*this);
}

// ---- page

std::shared_ptr<ZEBInternalManualPairingViewController> ZEBInternalManualPairingViewController::init() {
    auto page = std::shared_ptr<ZEBInternalManualPairingViewController>(new ZEBInternalManualPairingViewController());
    page->manualView_ = ZEBManualFlowView::initWithFrame({});
    page->manualView_->setDelegate(std::static_pointer_cast<ZEBManualFlowViewDelegate>(page));
    return page;
}

void ZEBInternalManualPairingViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    manualView_->setFrame(view()->bounds());
    view()->addSubview(manualView_);
}

void ZEBInternalManualPairingViewController::tappedManualMode() {
    manualView_->setDelegate(std::static_pointer_cast<ZEBManualFlowViewDelegate>(
        std::static_pointer_cast<ZEBInternalManualPairingViewController>(shared_from_this())));
}

void ZEBInternalManualPairingViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    auto automation = UXAutomationManager::sharedManager();
    if (!automation->isAutomatedTesting()) return;
    std::weak_ptr<ZEBInternalManualPairingViewController> weak =
        std::static_pointer_cast<ZEBInternalManualPairingViewController>(shared_from_this());
    automation->executeBlockFromViewPath(
        {{kDoneButton,
          [weak] {
              auto self = weak.lock();
              if (!self) return;
              const KQDictionary values = UXAutomationActionValues();
              self->manualView_->deviceNameTextField()->setText(values.get("TRV").stringValue());
              self->manualView_->btDataTextField()->setText(values.get("BT").stringValue());
              self->pressedDone(*self->manualView_);
          }},
         {kCancelButton,
          [weak] {
              auto self = weak.lock();
              if (self && self->pairingDelegate_) self->pairingDelegate_->cancelledManualPairing();
          }}},
        KQFormat("%@:%@", className(), std::string(UXAutomationDefaultView)));
}

void ZEBInternalManualPairingViewController::pressedDone(ZEBManualFlowView&) {
    if (auto controller = setupCompanionController()) controller->beginSetupTransaction();
    const std::string bt = manualView_->btDataTextField()->text();
    const std::string name = manualView_->deviceNameTextField()->text();
    const std::string code = QDRPairingCodeStringWithBluetoothDataDeviceName(bt, name, "", "");
    // The code carries the watch's pairing data: only its length reaches the log.
    KQLogDefault(zeb_log(), "Code %{public}@", KQFormat("(%lu bytes)", static_cast<unsigned long>(code.size())));
    if (!pairingDelegate_) return;
    pairingDelegate_->setManualPairingScannedCode(code);
    pairingDelegate_->processScannedCodeForManualPairing();
    pairingDelegate_->doneManualPairing();
}

void ZEBInternalManualPairingViewController::pressedCancel(ZEBManualFlowView&) {
    if (pairingDelegate_) pairingDelegate_->cancelledManualPairing();
}

KQDictionary ZEBInternalManualPairingViewController::viewsAndActions() {
    const KQDictionary destination{{UXAutomationDestinationKey, ZEBAutomationViewPath("ZEBTrovikCaptureViewController")},
                                   {UXAutomationWeightKey, int64_t(1)}};
    const KQDictionary view{{UXAutomationButtonsKey, KQDictionary{{kDoneButton, destination}, {kCancelButton, destination}}},
                            {UXAutomationTextFieldsKey, KQArray{std::string(kDeviceNameField), std::string(kTextField)}}};
    return {{UXAutomationDefaultView, view}};
}

KQArray ZEBInternalManualPairingViewController::subViews() {
    return KQArray{KQArray{std::string("ZEBInternalManualPairingViewController"), std::string(UXAutomationDefaultView)}};
}
