/*
 * Passes key presses to the calculation model and the model's answers to the display and keypad. A
 * released key reaches the model as a raw button number; the model reports back through the
 * delegate calls, which set the operand, flash the display or change a key's look. The init
 * function creates and links the parts, loadView places the two child views, and viewDidLoad loads
 * the saved data before it builds the constraints. A rotation swaps the height constraints when it
 * starts and renews the digit limit when it completes.
 */
#include "calculator/interface/CalculatorController.h"

#include <cstdlib>
#include <ctime>

#include "calculator/interface/CalculatorAppearance.h"
#include "calculator/interface/CalculatorGeometry.h"
#include "calculator/interface/SystemHooks.h"
#include "calculator/interface/core/ExpressionDisplayFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocale.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/ui/KQSystemSound.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXMenuController.h"
#include "platform/ui/UXScreen.h"

double landscapeDisplayHeight = 0;

namespace {
// The limit for a size class that is not vertically compact; the compact one is
// maxLandscapeDigits_.
constexpr uint64_t kPortraitDigits = 9;
// Independent of the display's limit, so a copy may hold up to 16 digits even in portrait.
constexpr int64_t kCopiedDigits = 16;
}  // namespace

// The constructor is protected and so out of std::make_shared's reach, hence the plain new.
std::shared_ptr<CalculatorWindow> CalculatorWindow::initWithFrame(GRRect frame)
{
    auto window = std::shared_ptr<CalculatorWindow>(new CalculatorWindow());
    window->_initWithFrame(frame);
    return window;
}

std::shared_ptr<CalculatorController> CalculatorController::init() { return initWithLayoutNameBundle(std::nullopt, nullptr); }

// Built in two steps because the wiring hands out shared and weak pointers to the controller, and
// those need an owning shared_ptr that does not exist inside a constructor. The layout name and
// bundle are only passed on to the base initialiser.
std::shared_ptr<CalculatorController> CalculatorController::initWithLayoutNameBundle(std::optional<std::string> layoutName,
                                                                                  std::shared_ptr<KQObject> bundle)
{
    auto c = std::shared_ptr<CalculatorController>(new CalculatorController());
    c->maxLandscapeDigits_ = 16;
    ::srandom(static_cast<uint32_t>(std::time(nullptr)));
    c->model_ = CalculatorModel::init();
    c->displayController_ = DisplayViewController::init();
    c->keypadController_ = KeypadViewController::init();
    c->soundsPreferencesDomain_ = kSoundsPreferencesDomain;
    c->soundsEnabled_ = false;
    c->isSizeTransitioning_ = false;
    c->kelpraObserver_ = KelpraNotificationObserver::init();
    c->_initWithLayoutNameBundle(std::move(layoutName), std::move(bundle));

    c->model_->setDelegate(c);
    // The controller owns the display and the keypad controllers, so both get a weak pointer back;
    // a strong one held there would keep all three alive for good.
    c->displayController_->setDisplayViewDelegate(std::weak_ptr<DisplayViewControllerDelegate>(c));
    c->addChildViewController(c->displayController_);
    c->keypadController_->setKeypadDelegate(std::weak_ptr<CalculatorKeypadViewDelegate>(c));
    c->addChildViewController(c->keypadController_);
    c->resetSounds();
    std::weak_ptr<CalculatorController> weak = c;
    // The handler runs on the main queue because it changes the keypad. The token is kept for the
    // destructor, which needs it to end the observation.
    c->localeObserver_ = KQNotificationCenter::defaultCenter().addObserver<CalculatorController>(
        weak, KQCurrentLocaleDidChangeNotification, nullptr, KQQueue::main(),
        [](CalculatorController& self, const KQNotification&) { self.resetLocale(); });
    // The Kelpra centre delivers on its own queue; soundsEnabled is read on the
    // main thread at every touch, so the re-read runs there. Held weakly: a
    // strong hold would be a cycle through the observer the controller owns.
    c->kelpraObserver_->startListeningForSoundPreferenceChangesWithHandler([weak] {
        KQQueue::main()->async([weak] {
            // Locked again here, since the controller may be gone by the time the main queue
            // reaches this block.
            if (auto self = weak.lock()) self->resetSounds();
        });
    });
    return c;
}

CalculatorController::~CalculatorController()
{
    KQNotificationCenter::defaultCenter().removeObserver(localeObserver_);
    if (kelpraObserver_) kelpraObserver_->stopListeningForSoundPreferenceChanges();
}

bool CalculatorController::verticallyCompact() const
{
    return traitCollection().verticalSizeClass == UXUserInterfaceSizeClass::Compact;
}

// Gives text only when the height is compact and the model uses radians; portrait has none even in
// radians. As both inputs can change on their own, the label is set again after a rotation and
// after a change of the Rad key.
std::optional<std::string> CalculatorController::modeText() const
{
    if (verticallyCompact() && model_->isUsingRadians()) return std::string(kRadiansModeText);
    return std::nullopt;
}

bool CalculatorController::prefersStatusBarHidden() const { return UXApplication::shouldMakeUIForDefaultPNG(); }

void CalculatorController::loadView()
{
    UXViewController::loadView();
    auto& root = view();
    root->setAutoresizingMask(UXViewAutoresizing::None);
    root->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->_accessibilitySetInterfaceStyleIntent(2);
    root->addSubview(displayController_->view());
    root->addSubview(keypadController_->view());
}

void CalculatorController::viewDidLoad()
{
    UXViewController::viewDidLoad();
    // The model gets its limit first and the display later copies it from the model, so the two
    // cannot start out with different limits.
    model_->setMaximumDigitCount(verticallyCompact() ? maxLandscapeDigits_ : kPortraitDigits);
    model_->loadData();
    resetLocale();
    // Asked after loadData, so that the Clear key matches the loaded state and not that of an
    // empty model.
    keypadController_->setShowingAlternateForButton(model_->isAllClearActive(), CalculatorButton::Clear);
    displayController_->setMaximumResultDigits(static_cast<int64_t>(model_->maximumDigitCount()));
    displayController_->setModeLabelText(modeText());
    if (!UXApplication::shouldMakeUIForDefaultPNG())
        updateExpressionViewWithNewDisplayValueAnimated(model_->displayValue(), false);
    // Has to come before setupConstraints, which copies the number into a constraint. Changing the
    // variable later would alter the child sizes computed for a rotation but not the constraint
    // itself.
    landscapeDisplayHeight = 71.5;
    setupConstraints();
    displayController_->didMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
    keypadController_->didMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
}

// Seven constraints hold in both orientations: they pin the keypad to the bottom and sides, the
// display to the top and sides, and the display's bottom to the keypad's top. One height rule then
// fixes one view and the other takes the rest of the safe area.
void CalculatorController::setupConstraints()
{
    auto& root = view();
    auto keypad = keypadController_->view();
    auto display = displayController_->view();
    keypad->setTranslatesAutoresizingMaskIntoConstraints(false);
    display->setTranslatesAutoresizingMaskIntoConstraints(false);
    GRRect frame = root->frame();
    double W = frame.width(), H = frame.height();
    const auto& safe = *root->safeAreaLayoutGuide();
    constraints_ = {
        keypad->leadingAnchor().constraintEqualToAnchor(safe.leadingAnchor()),
        keypad->trailingAnchor().constraintEqualToAnchor(safe.trailingAnchor()),
        keypad->bottomAnchor().constraintEqualToAnchor(safe.bottomAnchor()),
        display->leadingAnchor().constraintEqualToAnchor(safe.leadingAnchor()),
        display->trailingAnchor().constraintEqualToAnchor(safe.trailingAnchor()),
        display->topAnchor().constraintEqualToAnchor(safe.topAnchor()),
        display->bottomAnchor().constraintEqualToAnchor(keypad->topAnchor()),
    };
    // Worked out once, for the shorter side; every later rotation reuses it.
    double shorter = H < W ? H : W;
    // Taking the shorter side makes a launch in landscape work too: with a root of 844 by 390 the
    // keypad height is worked out for a width of 390, the width it has after turning to portrait.
    basicKeypadHeightConstraint_ = keypad->heightAnchor().constraintEqualToConstant(keypadController_->preferredHeightFor(shorter));
    displayHeightConstraint_ = display->heightAnchor().constraintEqualToConstant(landscapeDisplayHeight);
    // Copied before the two height rules are appended to constraints_, so eight of the nine
    // constraints become active. Activating all nine would fix both heights at once and
    // overdetermine the layout.
    std::vector<UXLayoutConstraintRef> active = constraints_;
    active.push_back(H < W ? displayHeightConstraint_ : basicKeypadHeightConstraint_);
    constraints_.push_back(basicKeypadHeightConstraint_);
    constraints_.push_back(displayHeightConstraint_);
    UXLayoutConstraint::activateConstraints(active);
}

void CalculatorController::viewWillTransitionToSizeWithTransitionCoordinator(
    GRSize size, const UXTransitionCoordinatorRef& coordinator)
{
    UXViewController::viewWillTransitionToSizeWithTransitionCoordinator(size, coordinator);
    // The flag stays set and touches stay off until the completion block below, so no key press
    // arrives while the digit limit still belongs to the old orientation.
    isSizeTransitioning_ = true;
    view()->setUserInteractionEnabled(false);
    // Judged by the size to come, not by the current frame. A square size counts as portrait, as
    // it does in setupConstraints.
    basicKeypadHeightConstraint_->setActive(size.height >= size.width);
    displayHeightConstraint_->setActive(size.height < size.width);
    std::weak_ptr<CalculatorController> weak = kq::weakSelf(this);
    coordinator->animateAlongsideTransitionCompletion(
        [weak](const auto&) {
            // Asked inside the block and not before it, because the text depends on the vertical
            // size class, which the rotation may change.
            if (auto self = weak.lock()) self->displayController_->setModeLabelText(self->modeText());
        },
        [weak](const auto&) {
            auto self = weak.lock();
            if (!self) return;
            // Order matters: the model takes the new limit, the display copies it, and only then
            // is the value sent again, so it is shown under the new limit. Turning to a compact
            // height raises the limit from 9 to 16 digits.
            self->model_->setMaximumDigitCount(self->verticallyCompact() ? self->maxLandscapeDigits_ : kPortraitDigits);
            self->displayController_->setMaximumResultDigits(static_cast<int64_t>(self->model_->maximumDigitCount()));
            self->updateExpressionViewWithNewDisplayValueAnimated(self->model_->displayValue(), false);
            self->isSizeTransitioning_ = false;
            self->view()->setUserInteractionEnabled(true);
        });
}

// Answers for a parent size that may not be in force yet, so it repeats the split of the
// constraints in plain arithmetic. A change to the layout rules in setupConstraints needs a
// matching change here.
GRSize CalculatorController::sizeForChildContentContainerWithParentContainerSize(const UXViewController& child,
                                                                                 GRSize parent) const
{
    const double W = parent.width, H = parent.height;
    bool landscape = H < W;
    auto basicHeight = [&] {
        auto basic = keypadController_->basicKeypad();
        return basic ? basic->preferredHeightFor(W) : keypadController_->preferredHeightFor(W);
    };
    // The child is recognised by identity, not by type. In a landscape parent of 844 by 390 the
    // keypad gets 844 by 318.5, which leaves 71.5 for the display.
    if (&child == keypadController_.get()) return landscape ? GRSize{W, H - landscapeDisplayHeight} : GRSize{W, basicHeight()};
    if (&child == displayController_.get()) {
        // The reference bounds do not turn with the device, so this height tells screens apart in
        // either orientation.
        double reference = UXScreen::mainScreen()->referenceBounds().height();
        if (landscape) return {reference > 736 ? W - 88 : W, landscapeDisplayHeight};
        double statusBar = UXApplication::sharedApplication()->statusBarFrame().height();
        double bottom = reference > 736 || isPlusSizeDevice() ? 34 : 0;
        // With a parent height of 844, a keypad of 500, a status bar of 47 and a bottom of 34, the
        // display gets 263.
        return {W, H - basicHeight() - statusBar - bottom};
    }
    return UXViewController::sizeForChildContentContainerWithParentContainerSize(child, parent);
}

// MARK: - Events

void CalculatorController::updateExpressionViewWithNewDisplayValueAnimated(const DisplayValue& value, bool)
{
    displayController_->setDisplayedOperand(Operand(value.value(), value.userEntered()));
}

void CalculatorController::savePrefs() { model_->saveData(); }

// Runs at init and again after each notice of a changed preference. Touches read only the stored
// flag, so a key press costs no preference lookup.
void CalculatorController::resetSounds()
{
    // Synchronising comes first so that the copy below includes changes another process has
    // written.
    auto preferences = KQPreferences::sharedInstance();
    (void)preferences->synchronize(soundsPreferencesDomain_);
    KQValue entry = preferences->copyDomain(soundsPreferencesDomain_).get(KQValue(kKeyboardAudioKey));
    if (entry.isNumber()) {
        soundsEnabled_ = entry.boolValue();
        if (soundsEnabled_) calc_AudioServicesSetKeyboardClicksEnabled(1);
        return;
    }
    // A missing entry, or one that is not a number, counts as sounds on; only a stored number can
    // turn them off.
    soundsEnabled_ = true;
    calc_AudioServicesSetKeyboardClicksEnabled(1);
}

// Only an exact comma selects the comma key; every other separator gives the point.
void CalculatorController::resetLocale()
{
    keypadController_->setUsingCommaForDecimal(KQLocale::currentLocale()->decimalSeparator() == ",");
}

void CalculatorController::updateShortcutItem()
{
    auto icon = UXApplicationShortcutIcon::iconWithTemplateImageName(kCopyQuickActionIconName);
    std::string title = KQBundle::mainBundle()->localizedStringForKey("COPY_LAST_RESULT_SHORTCUT_ITEM_TITLE",
                                                                       "Copy Last Result");
    // The result text is fixed when the item is made, so the quick action follows a later value
    // only if this method runs again.
    auto item = UXApplicationShortcutItem::initWithTypeLocalizedTitle(kCopyResultShortcutItemType, title,
                                                                      copyResultText(), icon, std::nullopt);
    UXApplication::sharedApplication()->setShortcutItems({item});
}

// Formats the model's value afresh instead of reusing the display's string, which may have been
// cut to the portrait limit. The user-entered flag goes into the options, while the operand itself
// is marked as not entered.
std::string CalculatorController::copyResultText() const
{
    const DisplayValue& value = model_->displayValue();
    ExpressionDisplayFormatOptions options;
    options.maxDisplayedDigits = kCopiedDigits;
    options.matchOperandFractionDigits = value.userEntered();
    return formatTokenForDisplay(Operand(value.value(), false), options);
}

void CalculatorController::touchDown(CalculatorKeypadView&)
{
    if (soundsEnabled_) KQSystemSound::playSystemSound(kKeyClickSystemSoundID);
}

void CalculatorController::touchUp(CalculatorKeypadView&, CalculatorButton button) { model_->buttonPressed(button.rawValue()); }

// A swipe takes the same path as the Delete key, so the model alone decides what it removes.
void CalculatorController::displayViewSwiped() { model_->buttonPressed(CalculatorButton(CalculatorButton::Delete).rawValue()); }

void CalculatorController::displayViewCopy() { UXPasteboard::generalPasteboard()->setString(copyResultText()); }

// An absent or empty text acts as a press of Clear; other text goes to the model, which does the
// parsing.
void CalculatorController::displayViewPaste(const std::optional<std::string>& value)
{
    if (value && !value->empty()) model_->setDisplayValueFromPasteboard(*value);
    else model_->buttonPressed(CalculatorButton(CalculatorButton::Clear).rawValue());
}

void CalculatorController::calculatorModelDidUpdateDisplayValueShouldFlashDisplay(CalculatorModel&,
                                                                                   const DisplayValue& value,
                                                                                   bool shouldFlashDisplay)
{
    updateExpressionViewWithNewDisplayValueAnimated(value, true);
    if (shouldFlashDisplay) displayController_->flashDisplay();
}

// The model speaks in raw numbers. One that matches no button gives an empty optional and is
// ignored.
void CalculatorController::calculatorModelDidUpdateActiveStateForButton(CalculatorModel&, bool active, int64_t button)
{
    if (auto key = CalculatorButton::initWithRawValue(button)) keypadController_->setShowingActiveForButton(active, *key);
}

void CalculatorController::calculatorModelDidUpdateAlternateForButton(CalculatorModel&, bool alternate, int64_t button)
{
    auto key = CalculatorButton::initWithRawValue(button);
    if (!key) return;
    keypadController_->setShowingAlternateForButton(alternate, *key);
    // The mode text depends on the angle unit, so a change of the Rad key has to refresh the label
    // as well as the key.
    if (*key == CalculatorButton::Rad) displayController_->setModeLabelText(modeText());
}

KQ_REGISTER_CLASS(CalculatorController)
