/*
 * Runs one page of watch setup whose content follows a mode number: hidden, waiting for a version
 * check, software update, restore or set up as new, wrist choice. initWithFrame builds the
 * controls transparent, and setModeAnimated fades in those that a supported change of mode needs.
 * Meanwhile two outro clips load one after the other, and they play once both are ready and the
 * mode has left 0. A tapped wrist, or a wrist and crown detected beforehand, is written to the
 * active watch's settings when its local pairing store exists, otherwise when a property observer
 * sees the store appear. Outcomes are reported to the delegate.
 */
#include "companion/setup/ZEBTrovikWristSelectionView.h"

#include <cmath>

#include "companion/internal/ZEBInternalUserStudyDataManager.h"
#include "companion/setup/ZEBSetupBackButton.h"
#include "companion/setup/ZEBBackupManager.h"
#include "companion/setup/ZEBCrownOrientationChoiceViewController.h"
#include "companion/setup/ZEBPathmatePostPairLayout.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPillButton.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBPreferencesListController.h"
#include "companion/shell/ZEBUtilities.h"
#include "companion/shell/ZEBWatchView.h"
#include "platform/core/KQClassHooks.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/kits/setupsupport/QDRZizaziWatchAttributes.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/settingskit/XKTSetupOptinViewController.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBTrovikWristSelectionView)
KQ_REGISTER_CLASS_METHOD(ZEBTrovikWristSelectionView, UXAutomationDocumentationDescriptionSelector, [](const KQArray&) {
    return KQValue(std::string("This is the starting screen.  It leads directly to the backup screen or wrist selection screen"));
})
KQ_REGISTER_CLASS_METHOD(ZEBTrovikWristSelectionView, UXAutomationSnagbookComponentSelector,
                         [](const KQArray&) { return KQValue(std::string("THIS IS THE SNAGBOOK COMPONENT")); })
KQ_REGISTER_CLASS_METHOD(ZEBTrovikWristSelectionView, UXAutomationViewsAndActionsSelector, [](const KQArray&) {
    const std::string self = "ZEBTrovikWristSelectionView";
    // Maps each sub-view to its buttons and to the view each button leads to. The button names are
    // the same strings _registerAutomation uses as action keys, so a rename has to be made in both
    // places or a test finds no action for the button.
    return KQValue(KQDictionary{
        {ZEBWristChoiceViewName,
         KQDictionary{{QDRZizaziButtonsKey,
                       KQDictionary{{"leftButton", QDRZizaziKeywordView(QDRZizaziNextView, 1)},
                                    {"rightButton", QDRZizaziViewInClass("ZEBCrownOrientationChoiceViewController", "",
                                                                         QDRZizaziDefaultView, 1)}}},
                      {QDRZizaziTextFieldsKey, KQArray{}}}},
        {ZEBRestoreOrSetupViewName,
         KQDictionary{{QDRZizaziButtonsKey,
                       KQDictionary{{"restoreButton", QDRZizaziViewInClass("ZEBRestoreSelectionViewController", "",
                                                                           QDRZizaziDefaultView, 1)},
                                    {"setupButton", QDRZizaziKeywordView(QDRZizaziNextView, 1)}}},
                      {QDRZizaziTextFieldsKey, KQArray{}}}}});
})
KQ_REGISTER_CLASS_METHOD(ZEBTrovikWristSelectionView, UXAutomationSubViewsSelector, [](const KQArray&) {
    // Pairs of class name and sub-view name. _registerAutomation joins the same two parts with a
    // colon to form its view path, so the names here must stay equal to className() and the view
    // constants.
    return KQValue(KQArray{KQArray{std::string("ZEBTrovikWristSelectionView"), std::string(ZEBWristChoiceViewName)},
                           KQArray{std::string("ZEBTrovikWristSelectionView"), std::string(ZEBRestoreOrSetupViewName)}});
})

namespace {

std::string localized(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable"); }
// The text under the key is a format with one %@, filled with the localized watch name, so
// translators can place the name where their language needs it.
std::string watchAll(const std::string& key) { return KQFormat(localized(key), localized("ORVANE_WATCH_ALL_STRING")); }
const char* yesNo(bool value) { return value ? "YES" : "NO"; }

// Labels start at alpha 0 because everything on the page is placed from the beginning and only the
// alpha changes with the mode. A zero for lines lets the label wrap as far as its text needs.
std::shared_ptr<UXLabel> whiteLabel(const std::string& key, double size, int64_t lines) {
    auto label = UXLabel::initWithFrame({});
    label->setBackgroundColor(UXColor::clearColor());
    label->setTextColor(UXColor::whiteColor());
    label->setFont(XKTFontWithSize(size));
    label->setNumberOfLines(lines);
    label->setTextAlignment(UXTextAlignment::Center);
    label->setText(localized(key));
    label->setAlpha(0);
    return label;
}

void fade(const std::vector<std::shared_ptr<UXView>>& views, double alpha) {
    for (const auto& v : views) v->setAlpha(alpha);
}

// An empty path counts as no store, the same as a missing watch or a value that is not a string.
// Settings are written only after this answers true, except in camera user testing, which does not
// write to a watch.
bool hasStore(const std::shared_ptr<const VXDevice>& watch) {
    const KQValue store = watch ? watch->valueForProperty(VXDevicePropertyLocalPairingDataStorePath) : KQValue();
    return store.isString() && !store.stringValue().empty();
}

std::shared_ptr<ZEBSetupController> engine() {
    auto app = ZEBPreferencesAppController::shared();
    return app ? app->setupController() : nullptr;
}

// Reads the setup engine afresh on each call, so the answer changes as soon as
// selectedSkipForcedUpdate clears the flag. Without an app controller or an engine the update
// counts as not forced.
bool forcedUpdate() {
    auto setup = engine();
    return setup && setup->shouldForceSoftwareUpdateCheck();
}

void beginTiming(const char* phase) {
    if (QDRZizaziPerformanceMonitor::isRecordingMetrics()) QDRZizaziPerformanceMonitor::beginActivity(phase);
}

}  // namespace

// The array index is the mode, so this order defines the numbers used throughout the view: 0
// hidden, 1 indeterminate, 2 update, 3 restore choice, 4 wrist choice. Mode 5 and above give the
// unknown name instead of reading past the array.
std::string ZEBTrovikSetupModePhase(uint64_t mode) {
    static const char* const phases[] = {"ZEBTrovikSetupModeUIHidden", "ZEBTrovikSetupModeIndeterminate",
                                         "ZEBTrovikSetupModeUpdate", "ZEBTrovikSetupModeRestoreChoice",
                                         "ZEBTrovikSetupModeWristChoice"};
    return mode < 5 ? phases[mode] : "UnknownWristSelectionMode";
}

// Gives the insignia's frame inside the watch picture, as _build puts the insignia into
// watchView_. Only a scale above 2 takes the large figures: size 1 at scale 3 gives a 135 by 169
// area at (42, 106), at scale 2 a 115.5 by 144.5 area at (36.5, 88.5). An unlisted size gives an
// empty rectangle, and with it an insignia without area.
GRRect ZEBWristSelectionLayoutMetrics(int64_t watchSize, double screenScale) {
    const bool large = screenScale > 2;
    switch (watchSize) {
        case 1: return large ? GRRect{42, 106, 135, 169} : GRRect{36.5, 88.5, 115.5, 144.5};
        case 2: return large ? GRRect{51, 116, 118, 147} : GRRect{39.5, 92, 109, 136};
        case 7: return large ? GRRect{39, 106, 135, 169} : GRRect{33, 88.5, 115.5, 144.5};
        case 8: return large ? GRRect{37.5, 106, 135, 169} : GRRect{32.5, 88.5, 115.5, 144.5};
        default: return {};
    }
}

// _build runs here and not in the constructor because it calls shared_from_this, which works only
// once a shared_ptr owns the object.
std::shared_ptr<ZEBTrovikWristSelectionView> ZEBTrovikWristSelectionView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<ZEBTrovikWristSelectionView>(new ZEBTrovikWristSelectionView());
    view->setFrame(frame);
    view->_build();
    return view;
}

// The timer and observer blocks hold the view weakly, so they would not touch a dead view, but
// they would stay registered without this. _stopObservingDevice cannot be called from here, as it
// needs shared_from_this.
ZEBTrovikWristSelectionView::~ZEBTrovikWristSelectionView() {
    _stopObserving();
    if (indeterminateTimer_) indeterminateTimer_->invalidate();
}

// Clearing the tokens matters as much as removing the observers: selectedUpdateDevice takes a set
// compatibilityObserver_ to mean that it is already waiting. This can run twice, from abortPairing
// and then from the destructor, the second time with empty tokens.
void ZEBTrovikWristSelectionView::_stopObserving() {
    auto& center = KQNotificationCenter::defaultCenter();
    center.removeObserver(compatibilityObserver_);
    center.removeObserver(itemEndObserver_);
    center.removeObserver(activeObserver_);
    compatibilityObserver_ = itemEndObserver_ = activeObserver_ = {};
}

void ZEBTrovikWristSelectionView::_build() {
    setBackgroundColor(UXColor::blackColor());
    ZEBBackupManager::sharedBackupManager();
    const double detail = ZEBPathmatePostPairLayout::detailFontSize();
    pairedTitleLabel_ = whiteLabel("TROVIK_PAIRED", 24, 0);
    pairedTitleLabel_->setFont(XKTRegularFontWithSize(24));
    headlineLabel_ = whiteLabel("UPDATE_YOUR_WATCH_HEADLINE", detail, 2);
    headlineLabel_->setAdjustsFontSizeToFitWidth(true);
    wristTitleLabel_ = whiteLabel("WRIST_CHOICE_TITLE", ZEBPathmatePostPairLayout::titleFontSize(), 0);
    detailLabel_ = whiteLabel("WRIST_CHOICE", detail, 0);
    indeterminateExplanation_ = whiteLabel("CHECKING_VERSION", detail, 0);

    // The view owns its buttons and observers, and their blocks lead back to the view. A strong
    // pointer in those blocks would form a cycle and the view would never be freed.
    std::weak_ptr<ZEBTrovikWristSelectionView> weak = std::static_pointer_cast<ZEBTrovikWristSelectionView>(shared_from_this());
    auto button = [&](void (ZEBTrovikWristSelectionView::*action)()) {
        auto b = UXButton::initWithFrame({});
        b->setAlpha(0);
        b->addActionForControlEvents([weak, action](UXControl&) {
            if (auto self = weak.lock()) (self.get()->*action)();
        }, UXControlEvents::TouchUpInside);
        return b;
    };
    // One of the five widths is picked for the current screen. The setup, restore and update pills
    // share it, while the two wrist buttons take their width from the post-pair layout.
    const double pillWidth = XKTScreenValueGetRelevantValue({288, 288, 270, 270, 270});
    // The kit's pill with its title drawn on it, as the button's image.
    auto pillImage = [](UXButton& b, const std::string& title, int64_t style, double width) {
        b.setImageForState(XKTPillButtonImage(title, style, 0, width), UXControlState::Normal);
    };
    setupDevice_ = button(&ZEBTrovikWristSelectionView::selectedSetupNewDevice);
    pillImage(*setupDevice_, watchAll("SETUP_%@"), 0, pillWidth);
    // Two buttons start a new setup. setupDevice_ stands alone when there is nothing to restore,
    // and setupAsNewDevice_ is the partner of restoreFromBackup_. Both run the same action, and
    // _fadeInRestoreChoiceButtons picks which of them to show.
    setupAsNewDevice_ = button(&ZEBTrovikWristSelectionView::selectedSetupNewDevice);
    zeb_setTitlePillButtonWidth(*setupAsNewDevice_, watchAll("SETUP_NEW_%@"), pillWidth);
    restoreFromBackup_ = button(&ZEBTrovikWristSelectionView::selectedRestoreFromBackup);
    zeb_setTitlePillButtonWidth(*restoreFromBackup_, localized("RESTORE_BACKUP"), pillWidth);
    updateDevice_ = button(&ZEBTrovikWristSelectionView::selectedUpdateDevice);
    pillImage(*updateDevice_, localized("UPDATE_SOFTWARE"), 0, pillWidth);
    const double skipSize = XKTScreenValueGetRelevantValue({15, 16, 16, 16, 16});
    // The two skip buttons look alike but do very different things: skipUpdate_ abandons the
    // pairing, skipForcedUpdate_ goes on to the restore choice. The loop keeps pointers to the
    // members so that it can fill them in.
    for (auto [target, key, action] :
         {std::tuple{&skipUpdate_, "SKIP_UPDATE", &ZEBTrovikWristSelectionView::selectedSkipUpdate},
          std::tuple{&skipForcedUpdate_, "SKIP_FORCED_SU", &ZEBTrovikWristSelectionView::selectedSkipForcedUpdate}}) {
        *target = button(action);
        (*target)->_setButtonType(UXButtonType::System);
        (*target)->setTitleForState(localized(key), UXControlState::Normal);
        (*target)->setTitleColorForState(XKTSetupTintColor(), UXControlState::Normal);
        (*target)->titleLabel()->setFont(XKTRegularFontWithSize(skipSize));
        (*target)->titleLabel()->setNumberOfLines(0);
        (*target)->titleLabel()->setTextAlignment(UXTextAlignment::Center);
    }
    const double wristWidth = ZEBPathmatePostPairLayout::buttonWidth();
    leftButton_ = UXButton::initWithFrame({});
    rightButton_ = UXButton::initWithFrame({});
    for (auto [b, key] : {std::pair{leftButton_, "LEFT_WRIST"}, std::pair{rightButton_, "RIGHT_WRIST"}}) {
        b->setAlpha(0);
        pillImage(*b, localized(key), 1, wristWidth);
        // Both wrist buttons share this handler and hand over the sender, because
        // madeWristSelection tells left from right by comparing the sender's address with
        // leftButton_.
        b->addActionForControlEvents([weak](UXControl& sender) {
            if (auto self = weak.lock()) self->madeWristSelection(sender);
        }, UXControlEvents::TouchUpInside);
    }
    watchView_ = ZEBWatchView::initWithStyle(1);
    watchView_->setAlpha(0);
    indeterminateSpinner_ = UXActivityIndicatorView::initWithFrame({0, 0, 20, 20});
    indeterminateSpinner_->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::White);
    indeterminateSpinner_->setAlpha(0);
    for (const std::shared_ptr<UXView>& sub : std::vector<std::shared_ptr<UXView>>{
             watchView_, pairedTitleLabel_, headlineLabel_, setupDevice_, setupAsNewDevice_, restoreFromBackup_,
             updateDevice_, skipUpdate_, skipForcedUpdate_, detailLabel_, wristTitleLabel_, leftButton_, rightButton_,
             indeterminateSpinner_, indeterminateExplanation_})
        addSubview(sub);

    player_ = MDItemQueuePlayer::queuePlayerWithItems({});
    player_->setAllowsExternalPlayback(false);
    player_->setMuted(true);
    player_->seekToTime(kMDTimeZero);
    // With no action at the end of an item the player does not advance by itself.
    // playerItemDidReachEnd does it instead, so that the generic mask is added at the same moment
    // the second clip takes over.
    player_->setActionAtItemEnd(MDPlayerActionAtItemEnd::None);
    // The observer is registered for any object, since the items do not exist yet. The handler
    // therefore has to check that the notification belongs to this player's current item.
    itemEndObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        MDPlayerItemDidPlayToEndTimeNotification, nullptr, KQQueue::main(), [weak](const KQNotification& n) {
            if (auto self = weak.lock()) self->playerItemDidReachEnd(n);
        });
    // The clips are requested before deviceInsignia_ exists, although the loading code reads its
    // frame. This works because the completions arrive later through the main queue, when _build
    // has finished. Calling them directly would reach a null insignia.
    _loadVideos();
    auto attributes = QDRZizaziWatchAttributeController::sharedDeviceController();
    const double scale = UXScreen::mainScreen()->scale();
    deviceInsignia_ = UXView::initWithFrame(ZEBWristSelectionLayoutMetrics(attributes->internalSize(), scale));
    playerLayer_ = MDItemQueuePlayerLayer::playerLayerWithPlayer(player_);
    playerLayer_->setFrame({0, 0, deviceInsignia_->frame().size.width, deviceInsignia_->frame().size.height});
    watchView_->addSubview(deviceInsignia_);
    // A hardware behaviour of 0 means that there is no overlay, and overlay_ stays null, which is
    // why setModeAnimated and layoutSubviews test it. The multiply filter lets the image darken
    // what lies under it instead of covering it.
    if (const uint64_t behavior = attributes->hardwareBehavior()) {
        const std::string name = QDRZizaziResourceName(ZEBEditionResourceName("overlay", int64_t(behavior)),
                                                       attributes->material(), attributes->internalSize(), 4) +
                                 (scale > 2 ? "@3x" : "@2x");
        overlay_ = UXImageView::initWithImage(UXImage::imageNamedInBundleScale(ZEBDeviceAssetPath(name), KQBundle::mainBundle(), scale));
        overlay_->layer()->setCompositingFilter(std::string("multiplyBlendMode"));
        overlay_->setAlpha(0);
        deviceInsignia_->addSubview(overlay_);
    }
    activeObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        ZEBPreferencesWillBecomeActiveNotification, nullptr, nullptr, [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->willBecomeActive();
        });
}

// ---- video

std::string ZEBWristSelectionVideoName(const std::string& base, int64_t material, int64_t size, uint64_t attributes) {
    // The suffix follows the same rule as the layout metrics: a scale above 2 takes the @3x file,
    // anything else @2x. The name has no extension, as both path functions append .mov.
    return QDRZizaziResourceName(base, material, size, attributes) + (UXScreen::mainScreen()->scale() > 2 ? "@3x" : "@2x");
}

std::string ZEBWristSelectionBundleVideoPath(const std::string& name) {
    return KQBundle::mainBundle()->resourcePath() + "/" + ZEBDeviceAssetPath(name) + ".mov";
}

// The path names an entry in the user's caches that _loadVideos expects to be a symbolic link to
// the downloaded clip. It reads the link's destination, so an ordinary file at this path would not
// be taken.
std::string ZEBWristSelectionDownloadedVideoPath(const std::string& name) {
    return KQFormat("%@/%@/%@.mov", KQUserCachesDirectory(), std::string(QDRZizaziAssetsCacheDirectoryName), name);
}

// Loads the duration before making the item, because _seekToEndOf later reads it and must not find
// it unknown. The completion runs on the main queue and only while the view is alive. When loading
// fails the error is logged and the completion does not run, so the steps chained to it do not
// happen either.
void ZEBTrovikWristSelectionView::_addItemWithURL(const KQURL& url, std::function<void(MDPlayerItemRef)> completion) {
    auto asset = MDAsset::assetWithURL(url);
    std::weak_ptr<ZEBTrovikWristSelectionView> weak = std::static_pointer_cast<ZEBTrovikWristSelectionView>(shared_from_this());
    asset->loadValuesAsynchronouslyForKeysCompletionHandler({"duration"}, [asset, weak, completion] {
        KQErrorRef error;
        if (asset->statusOfValueForKeyError("duration", &error) != MDKeyValueStatus::Loaded) {
            KQLogError(zeb_setup_log(), "Failed to load duration property for asset: %@ with error: %@", asset->URL().description(),
                       error ? error->description() : std::string("(null)"));
            return;
        }
        KQQueue::main()->async([asset, weak, completion] {
            if (weak.lock()) completion(MDPlayerItem::playerItemWithAsset(asset));
        });
    });
}

// Loads the clips in a chain: the second is requested from the completion of the first, and only
// the completion of the second sets assetsLoaded_. At that point both item members are filled.
void ZEBTrovikWristSelectionView::_loadVideos() {
    auto attributes = QDRZizaziWatchAttributeController::sharedDeviceController();
    const int64_t material = attributes->material(), size = attributes->internalSize();
    std::weak_ptr<ZEBTrovikWristSelectionView> weak = std::static_pointer_cast<ZEBTrovikWristSelectionView>(shared_from_this());
    const KQURL first = KQURL::fileURLWithPath(ZEBWristSelectionBundleVideoPath(ZEBWristSelectionVideoName("Outro1", material, size, 4)));
    _addItemWithURL(first, [weak, material, size](MDPlayerItemRef item) {
        auto self = weak.lock();
        if (!self) return;
        self->magicCodeOutro_ = std::move(item);
        // The second clip depends on the material and is looked for among the downloads first.
        // Edition 3 asks for it with attribute value 6, the others with 5, so the name has to be
        // built the same way wherever the download is stored.
        const std::string link = ZEBWristSelectionDownloadedVideoPath(
            ZEBWristSelectionVideoName("Outro2", material, size, QDRZizaziWatchEdition() == 3 ? 6 : 5));
        auto files = KQFileManager::defaultManager();
        auto destination = files->destinationOfSymbolicLinkAtPath(link);
        // A relative link destination counts from the link's own directory, not from the process's
        // working directory. A link /c/a/x.mov pointing to v/x.mov becomes /c/a/v/x.mov, and an
        // absolute destination is used unchanged.
        if (destination && !destination->starts_with('/')) destination = link.substr(0, link.rfind('/') + 1) + *destination;
        const bool downloaded = destination && files->fileExistsAtPath(*destination);
        // A link whose target has been deleted counts as not downloaded. The bundled clip then
        // stands in. It is always the one for material 3, whatever the watch's material is, and
        // the mask made below, chosen by the real material, is laid over it.
        const KQURL second = KQURL::fileURLWithPath(
            downloaded ? *destination : ZEBWristSelectionBundleVideoPath(ZEBWristSelectionVideoName("Outro2", 3, size, 5)));
        // The mask exists only for the bundled clip. With a downloaded clip genericMask_ stays
        // null and _addGenericMask does nothing.
        if (!downloaded) {
            const GRSize area = self->deviceInsignia_->frame().size;
            self->genericMask_ = UXImageView::initWithImage(UXImage::imageNamedInBundleScale(
                ZEBDeviceAssetPath(QDRZizaziResourceName("generic-mask", material, size, 4)), KQBundle::mainBundle(),
                UXScreen::mainScreen()->scale()));
            self->genericMask_->setFrame({0, 0, area.width, area.height});
        }
        self->_addItemWithURL(second, [weak](MDPlayerItemRef item) {
            auto self = weak.lock();
            if (!self) return;
            self->magicCodeOutroPerMaterial_ = std::move(item);
            self->setAssetsLoaded(true);
        });
    });
}

// Loading and the first change of mode can finish in either order. Both call
// _maybePresentInsignia, and whichever comes last finds all conditions met and starts the video.
void ZEBTrovikWristSelectionView::setAssetsLoaded(bool loaded) {
    assetsLoaded_ = loaded;
    _maybePresentInsignia();
}

// Can be called repeatedly: a missing mask, or one already in the insignia, is left alone. That
// matters because the end of the first clip, a return to the foreground and mode 4 each ask for
// it.
void ZEBTrovikWristSelectionView::_addGenericMask() {
    if (genericMask_ && genericMask_->superview() != deviceInsignia_) deviceInsignia_->addSubview(genericMask_);
}

// Seeks to the given number of seconds before the item's end. With a two-second clip at timescale
// 600 and a before of 1/60, the target is about 1190 of 1200 units. A null item or a duration that
// is not numeric leaves the player where it is.
void ZEBTrovikWristSelectionView::_seekToEndOf(const MDPlayerItemRef& item, double before) {
    const MDTime duration = item && item->asset() ? item->asset()->durationTime() : kMDTimeInvalid;
    if (!MDTimeIsNumeric(duration)) return;
    player_->seekToTime(MDTimeMakeWithSeconds(MDTimeGetSeconds(duration) - before, duration.timescale));
}

// Does nothing until both clips are loaded and the mode is 1 to 4, so mode 0 keeps the video back.
// The queue is emptied first, as the same items may still be in it.
void ZEBTrovikWristSelectionView::_maybePresentInsignia() {
    if (!assetsLoaded_ || !magicCodeOutro_ || !magicCodeOutroPerMaterial_) return;
    if (mode_ >= 1 && mode_ <= 3) {
        beginTiming(ZEBPreWristUIWaitPhase);
        player_->removeAllItems();
        player_->insertItemAfterItem(magicCodeOutro_, nullptr);
        player_->insertItemAfterItem(magicCodeOutroPerMaterial_, magicCodeOutro_);
        player_->play();
    } else if (mode_ == 4) {
        player_->removeAllItems();
        player_->insertItemAfterItem(magicCodeOutroPerMaterial_, nullptr);
        player_->play();
        _seekToEndOf(magicCodeOutroPerMaterial_, 0);
        _addGenericMask();
    }
}

// Compares the sender with the current item, since end notifications from other players arrive
// here too. The end of the first clip starts the second and lets the screen sleep again; the end
// of the second freezes the picture.
void ZEBTrovikWristSelectionView::playerItemDidReachEnd(const KQNotification& notification) {
    auto current = player_->currentItem();
    if (!current || notification.object != current.get()) return;
    if (current == magicCodeOutro_) {
        player_->advanceToNextItem();
        _addGenericMask();
        UXApplication::sharedApplication()->setIdleTimerDisabled(false);
    } else {
        moveOutroToInsignia();
    }
}

// Ends the outro for good. Its two observers go first, so neither a late end notification nor a
// return to the foreground restarts this work. The player then rests 1/60 of a second before the
// end, which keeps a frame of the clip on show instead of the point past its last one.
void ZEBTrovikWristSelectionView::moveOutroToInsignia() {
    KQNotificationCenter::defaultCenter().removeObserver(itemEndObserver_);
    KQNotificationCenter::defaultCenter().removeObserver(activeObserver_);
    itemEndObserver_ = activeObserver_ = {};
    player_->pause();
    _seekToEndOf(magicCodeOutroPerMaterial_, 1.0 / 60);
}

// Cuts the outro short when the app comes back: if the first clip is still running, its place is
// taken by the second with the mask, and the second is then frozen near its end.
void ZEBTrovikWristSelectionView::willBecomeActive() {
    if (player_->currentItem() && player_->currentItem() == magicCodeOutro_ && player_->rate() > 0) {
        player_->advanceToNextItem();
        _addGenericMask();
    }
    moveOutroToInsignia();
}

// In camera user testing the wrist buttons keep their present state and only enabled_ is recorded.
// Otherwise this is what makes them usable again after _afterChoice has locked them.
void ZEBTrovikWristSelectionView::setEnabled(bool enabled) {
    if (!ZEBIsCameraUserTesting()) {
        leftButton_->setEnabled(enabled);
        rightButton_->setEnabled(enabled);
    }
    enabled_ = enabled;
}

// Handles the changes 0 to any other mode, 1 to 2, 3 or 4, 2 to 3 or 4, 3 to 4, and 4 to 3. Any
// other pair, including a repeat of a nonzero mode, moves no controls and is only logged, yet
// mode_ has changed and the registry has been told by then. A new transition needs its own branch
// here.
void ZEBTrovikWristSelectionView::setModeAnimated(uint64_t mode, bool animated) {
    const uint64_t old = mode_;
    // Stored before any of the animations below are set up, because showInsigniaAnimated,
    // _maybePresentInsignia and the block in showOptionsAnimated read mode_ to decide what to
    // show.
    mode_ = mode;
    VXPairedDeviceRegistry::sharedInstance()->pairingClientDidEnterPhase(ZEBTrovikSetupModePhase(mode));
    KQLogDefault(zeb_setup_log(), "State Change from %lu to %lu!", (unsigned long)old, (unsigned long)mode);
    // The update mode borrows the paired title label for its own heading. The old text is put back
    // on leaving mode 2, so the restore choice does not appear under the update heading.
    if (mode == 2) {
        pairedTitleLabel_->setText(localized("UPDATE_YOUR_WATCH"));
        setNeedsLayout();
    } else if (old == 2) {
        pairedTitleLabel_->setText(localized("TROVIK_PAIRED"));
    }
    if (old == 0) {
        showInsigniaAnimated(animated);
        // The overlay waits 4.7 seconds and then takes 1.5, so it is fully visible 6.2 seconds
        // after the page first appears.
        if (overlay_)
            UXView::animateWithDurationDelayOptions(1.5, 4.7, {}, [this] { overlay_->setAlpha(1); });
        if (mode == 1) {
            std::weak_ptr<ZEBTrovikWristSelectionView> weak =
                std::static_pointer_cast<ZEBTrovikWristSelectionView>(shared_from_this());
            // The spinner and its text wait two seconds. If the version check is answered sooner,
            // the branch for old mode 1 stops the timer and the user never sees them.
            indeterminateTimer_ = KQTimer::scheduledTimer(2, false, [weak](const KQTimerRef&) {
                if (auto self = weak.lock()) self->_showIndeterminateUI();
            });
        } else {
            showOptionsAnimated(animated);
        }
    } else if (old == 1 && mode >= 2 && mode <= 4) {
        if (QDRZizaziPerformanceMonitor::isRecordingMetrics())
            if (auto seconds = QDRZizaziPerformanceMonitor::endActivity(ZEBPreWristUIWaitPhase))
                QDRZizaziAggregateReporter::pushTimingNamedWithValue(ZEBPreWristUIWaitPhase, *seconds);
        // showInsigniaAnimated keeps the title back in mode 1, so it has to be faded in here once
        // the wait is over.
        UXView::animateWithDuration(animated ? 0.35 : 0, [this] { pairedTitleLabel_->setAlpha(1); });
        // The timer has to be stopped as well as the spinner hidden: an answer within two seconds
        // leaves it pending, and it would bring the spinner up over the choices.
        _stopIndeterminateTimer();
        _hideIndeterminateUI();
        // Into the wrist choice, as from the restore choice: the options would leave the wrist
        // buttons hidden, and the page could not go on.
        if (mode == 4)
            _moveForwardToWristChoice(true);
        else
            showOptionsAnimated(animated);
    } else if (old == 2 && mode == 3) {
        _moveFromUpdateToRestoreChoiceAnimated(animated);
    } else if ((old == 2 || old == 3) && mode == 4) {
        _moveForwardToWristChoice(true);
    } else if (old == 4 && mode == 3) {
        _moveBackwardsToRestoreChoice();
    } else {
        KQLogDefault(zeb_setup_log(), "Unsupported State Change from %lu to %lu!", (unsigned long)old, (unsigned long)mode);
    }
}

void ZEBTrovikWristSelectionView::showInsigniaAnimated(bool animated) {
    if (mode_ != 1)
        UXView::animateWithDurationDelayOptions(animated ? 0.35 : 0, animated ? 0.15 : 0, {},
                                                [this] { pairedTitleLabel_->setAlpha(1); });
    UXView::animateWithDuration(animated ? 0.2 : 0, [this] { watchView_->setAlpha(1); });
    _maybePresentInsignia();
}

// Decides between the pair of buttons and the single one at the moment of showing, since the
// backup manager's answer can change while the page waits. It only sets alphas, so it belongs
// inside an animation block; callers fade out the other controls.
void ZEBTrovikWristSelectionView::_fadeInRestoreChoiceButtons() {
    if (ZEBBackupManager::sharedBackupManager()->shouldOfferToRestore())
        fade({setupAsNewDevice_, restoreFromBackup_}, 1);
    else
        setupDevice_->setAlpha(1);
}

void ZEBTrovikWristSelectionView::showOptionsAnimated(bool animated) {
    std::weak_ptr<ZEBTrovikWristSelectionView> weak = std::static_pointer_cast<ZEBTrovikWristSelectionView>(shared_from_this());
    UXView::animateWithDurationDelayOptions(
        animated ? 0.35 : 0, animated ? 0.25 : 0, {},
        [this] {
            // The skip button is picked by the engine's flag at this moment. Both skip buttons
            // occupy the same place, so only one of them may be shown.
            if (mode_ == 2) {
                fade({headlineLabel_, updateDevice_, forcedUpdate() ? skipForcedUpdate_ : skipUpdate_}, 1);
                return;
            }
            fade({headlineLabel_, updateDevice_, skipUpdate_, skipForcedUpdate_}, 0);
            auto app = ZEBPreferencesAppController::shared();
            auto watch = app ? app->activeWatch() : nullptr;
            const KQValue version = watch ? watch->valueForProperty(VXDevicePropertySystemVersion) : KQValue();
            // The watch's system version is handed to the backup manager before
            // _fadeInRestoreChoiceButtons asks it whether to offer a restore. Keep this order, so
            // that the question is asked with the version known.
            if (version.isString()) ZEBBackupManager::sharedBackupManager()->setMinBriselVersion(version.stringValue());
            _fadeInRestoreChoiceButtons();
        },
        [weak](bool) {
            if (auto self = weak.lock()) self->_registerAutomation(ZEBRestoreOrSetupViewName);
        });
}

void ZEBTrovikWristSelectionView::_showIndeterminateUI() {
    _stopIndeterminateTimer();
    indeterminateSpinner_->startAnimating();
    // Starting from the current state lets a fade-in that is overtaken by _hideIndeterminateUI, or
    // the reverse, turn round at the alpha it has reached instead of jumping.
    UXView::animateWithDurationDelayOptions(0.35, 0, UXViewAnimationOptions::BeginFromCurrentState,
                                            [this] { fade({indeterminateExplanation_, indeterminateSpinner_}, 1); });
}

void ZEBTrovikWristSelectionView::_hideIndeterminateUI() {
    std::weak_ptr<ZEBTrovikWristSelectionView> weak = std::static_pointer_cast<ZEBTrovikWristSelectionView>(shared_from_this());
    UXView::animateWithDurationDelayOptions(
        0.25, 0, UXViewAnimationOptions::BeginFromCurrentState,
        [this] { fade({indeterminateExplanation_, indeterminateSpinner_}, 0); },
        [weak](bool) {
            // The spinner turns until the fade has finished. Stopping it earlier would show it
            // halting, or vanishing, while its text is still fading.
            if (auto self = weak.lock()) self->indeterminateSpinner_->stopAnimating();
        });
}

void ZEBTrovikWristSelectionView::_stopIndeterminateTimer() {
    if (indeterminateTimer_) indeterminateTimer_->invalidate();
    indeterminateTimer_.reset();
}

// With tellDelegate true this is a step forward, with false a return from a later page. Going
// forward with a detected choice skips the buttons altogether: the choice is processed, and the
// delegate hears donePickedLeftArm before selectedRestoreChoice. Otherwise the old controls leave
// in 0.25 seconds, the labels follow, and the wrist buttons are fully in after 0.7.
void ZEBTrovikWristSelectionView::_moveForwardToWristChoice(bool tellDelegate) {
    if (detectedWristChoice_ && tellDelegate) {
        _processDetectedResults();
    } else {
        std::weak_ptr<ZEBTrovikWristSelectionView> weak =
            std::static_pointer_cast<ZEBTrovikWristSelectionView>(shared_from_this());
        UXView::animateWithDuration(0.25, [this] { fade({pairedTitleLabel_, setupDevice_, setupAsNewDevice_, restoreFromBackup_}, 0); });
        UXView::animateWithDurationDelayOptions(0.35, 0.25, {}, [this] { fade({wristTitleLabel_, detailLabel_}, 1); });
        UXView::animateWithDurationDelayOptions(
            0.35, 0.35, {},
            [this, tellDelegate] {
                fade({leftButton_, rightButton_}, 1);
                if (!tellDelegate) watchView_->setAlpha(1);
            },
            [weak](bool) {
                if (auto self = weak.lock()) self->_registerAutomation(ZEBWristChoiceViewName);
            });
    }
    if (!tellDelegate) return;
    if (auto d = delegate()) d->selectedRestoreChoice();
}

void ZEBTrovikWristSelectionView::_moveBackwardsToWristChoice() { _moveForwardToWristChoice(false); }

// The reverse of the step to the wrist choice. It does not call the delegate, since going back
// settles nothing.
void ZEBTrovikWristSelectionView::_moveBackwardsToRestoreChoice() {
    UXView::animateWithDuration(0.25, [this] { fade({leftButton_, rightButton_, wristTitleLabel_, detailLabel_}, 0); });
    UXView::animateWithDurationDelayOptions(0.35, 0.25, {}, [this] {
        fade({watchView_, pairedTitleLabel_}, 1);
        _fadeInRestoreChoiceButtons();
    });
}

void ZEBTrovikWristSelectionView::_moveFromUpdateToRestoreChoiceAnimated(bool animated) {
    UXView::animateWithDuration(animated ? 0.25 : 0, [this] {
        fade({headlineLabel_, updateDevice_, skipUpdate_, skipForcedUpdate_}, 0);
        fade({watchView_, pairedTitleLabel_}, 1);
    });
    UXView::animateWithDurationDelayOptions(animated ? 0.35 : 0, animated ? 0.25 : 0, {},
                                            [this] { _fadeInRestoreChoiceButtons(); });
}

void ZEBTrovikWristSelectionView::returnToRestoreSelection() {
    UXView::animateWithDuration(0.25, [this] { fade({leftButton_, rightButton_}, 0); });
    UXView::animateWithDuration(0.35, [this] { detailLabel_->setAlpha(0); });
    UXView::animateWithDurationDelayOptions(0.35, 0.35, {}, [this] { _fadeInRestoreChoiceButtons(); });
}

// ---- choices

bool ZEBTrovikWristSelectionView::_checkWatchForChoice(bool detected) {
    const std::string prefix = detected ? "[ML_FLOW] " : "";
    auto app = ZEBPreferencesAppController::shared();
    auto watch = app ? app->activeWatch() : nullptr;
    const KQValue pairingID = watch ? watch->valueForProperty(VXDevicePropertyPairingID) : KQValue();
    if (!watch || !pairingID.isUUID()) {
        KQLogError(zeb_setup_log(), "%sWrist Choice: Unexpected error! device: (%@); pairingID: (%@)", prefix.c_str(),
                   watch ? watch->description() : std::string("(null)"), pairingID.description());
        return false;
    }
    if (hasStore(watch)) {
        if (detected)
            KQLogDefault(zeb_setup_log(), "[ML_FLOW] Fast Path Wrist Choice: Left: %@ Crown: %@",
                         std::string(yesNo(selectedLeftWrist_)), std::string(selectedRightCrown_ ? "Right" : "Left"));
        else
            KQLogDefault(zeb_setup_log(), "Fast Path Wrist Choice: Left: %@", std::string(yesNo(selectedLeftWrist_)));
        _madeWristSelection(selectedLeftWrist_, watch);
        if (detected) _madeCrownSelection(selectedRightCrown_, watch);
        return true;
    }
    KQLogError(zeb_setup_log(), "%sWrist Choice: Unexpected missing pairing data store! device: (%@)", prefix.c_str(),
               watch->description());
    // A choice may be made again while an earlier one still waits for the store. Dropping the old
    // observation first keeps a single registration, and observedDevice_ then names the watch the
    // pending choice belongs to.
    _stopObservingDevice();
    observedDevice_ = watch;
    watch->addPropertyObserverForPropertyChanges(std::static_pointer_cast<ZEBTrovikWristSelectionView>(shared_from_this()),
                                                 {VXDevicePropertyLocalPairingDataStorePath});
    return true;
}

void ZEBTrovikWristSelectionView::madeWristSelection(UXControl& sender) {
    const bool left = &sender == leftButton_.get();
    // The choice goes into selectedLeftWrist_ before _checkWatchForChoice runs, because that
    // method, and the property callback after it, read the member and take no argument for it. In
    // camera user testing the null watch is not used: _madeWristSelection returns before it would
    // write to one.
    selectedLeftWrist_ = left;
    if (ZEBIsCameraUserTesting())
        _madeWristSelection(left, nullptr);
    else
        _checkWatchForChoice(false);
    _afterChoice(left);
}

// Only remembers the detected result. It takes effect when the page moves forward to the wrist
// choice, so it has to be called before that step; after it the user has been shown the buttons.
void ZEBTrovikWristSelectionView::madeWristSelectionWithMLModelRightCrown(bool left, bool rightCrown) {
    KQLogDefault(zeb_setup_log(), "[ML_FLOW] madeWristSelectionWithMLModel:");
    detectedWristChoice_ = true;
    selectedLeftWrist_ = left;
    selectedRightCrown_ = rightCrown;
}

void ZEBTrovikWristSelectionView::_processDetectedResults() {
    _checkWatchForChoice(true);
    _afterChoice(true);
}

// Locks both buttons so that a second tap cannot report another choice while the delegate moves
// on. They stay locked until setEnabled releases them.
void ZEBTrovikWristSelectionView::_afterChoice(bool left) {
    leftButton_->setEnabled(false);
    rightButton_->setEnabled(false);
    beginTiming(ZEBPostWristChoiceUserWaitPhase);
    if (auto d = delegate()) d->donePickedLeftArm(left);
}

void ZEBTrovikWristSelectionView::_madeWristSelection(bool left, const std::shared_ptr<const VXDevice>& watch) {
    KQLogDefault(zeb_setup_log(), "Set Wrist Choice: Left: %@", std::string(yesNo(left)));
    if (ZEBIsCameraUserTesting()) {
        ZEBInternalUserStudyDataManager::sharedManager()->setWristChoice(left ? 0 : 1);
        return;
    }
    // The setting records the right arm, so the value is inverted: a left wrist writes false, a
    // right wrist true. The study manager above gets numbers instead, 0 for left and 1 for right.
    ZEBWriteWatchBool(watch, ZEBWornOnRightArmKey, !left);
}

void ZEBTrovikWristSelectionView::_madeCrownSelection(bool right, const std::shared_ptr<const VXDevice>& watch) {
    KQLogDefault(zeb_setup_log(), "[ML_FLOW] Selected Crown on %@", std::string(right ? "Right" : "Left"));
    auto app = ZEBPreferencesAppController::shared();
    // The crown side goes two ways: as a message to the watch, when there is a controller to send
    // it, and as a setting. Right sends 0 and stores false, left sends 1 and stores true. Both
    // values must change together if either does.
    if (auto zizazi = app ? app->zizaziController() : nullptr) zizazi->tellTrovikToSeCrownOrientationRight(right ? 0 : 1);
    ZEBWriteWatchBool(watch, ZEBInvertUIKey, !right);
}

void ZEBTrovikWristSelectionView::devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>& device,
                                                                   const std::string& property, const KQValue&) {
    // Watches are compared by pairing ID and not by pointer, as the callback may bring another
    // object for the same watch. A change that leaves the path empty is ignored, and the
    // observation goes on.
    if (!device || !observedDevice_ || device->pairingID() != observedDevice_->pairingID() ||
        property != VXDevicePropertyLocalPairingDataStorePath || !hasStore(device))
        return;
    KQLogDefault(zeb_setup_log(), "VXDevice propertyDidChange %@ %@", device->description(),
                 device->valueForProperty(VXDevicePropertyLocalPairingDataStorePath).stringValue());
    // Observation ends before the settings are written, so a further change of the path does not
    // write the choice again. The crown is written only for a detected result, as the buttons ask
    // for the wrist alone.
    _stopObservingDevice();
    _madeWristSelection(selectedLeftWrist_, device);
    if (detectedWristChoice_) _madeCrownSelection(selectedRightCrown_, device);
}

// Removes exactly the registration made in _checkWatchForChoice, so the property list in both
// places must match. Clearing observedDevice_ makes a second call return at once.
void ZEBTrovikWristSelectionView::_stopObservingDevice() {
    if (!observedDevice_) return;
    observedDevice_->removePropertyObserverForPropertyChanges(
        std::static_pointer_cast<ZEBTrovikWristSelectionView>(shared_from_this()), {VXDevicePropertyLocalPairingDataStorePath});
    observedDevice_.reset();
}

void ZEBTrovikWristSelectionView::selectedSetupNewDevice() { setMode(4); }

void ZEBTrovikWristSelectionView::selectedRestoreFromBackup() {
    if (auto d = delegate()) d->proceedToRestore();
}

void ZEBTrovikWristSelectionView::selectedUpdateDevice() {
    // All three buttons are locked first, because the update may have to wait for the registry and
    // another tap, or a skip, would cut across it.
    for (const auto& b : {updateDevice_, skipUpdate_, skipForcedUpdate_}) b->setEnabled(false);
    const uint16_t state = VXPairedDeviceRegistry::sharedInstance()->compatibilityState();
    const bool forced = forcedUpdate();
    // State 2 lets the update start now. A forced update does not wait for the state, and it also
    // tells the watch to begin, after the delegate has been informed.
    if (state == 2 || forced) {
        KQLogDefault(zeb_setup_log(), "User Selected selectedUpdateChoice");
        if (auto d = delegate()) d->selectedUpdateChoice();
        if (forced) {
            KQLogDefault(zeb_setup_log(), "shouldForceSoftwareUpdateCheck");
            auto app = ZEBPreferencesAppController::shared();
            if (auto zizazi = app ? app->zizaziController() : nullptr) {
                zizazi->tellWatchToBeginForcedUpdate();
                KQLogDefault(zeb_setup_log(), "Watch is in ForceSU State...");
            }
        }
        return;
    }
    KQLogDefault(zeb_setup_log(), "VX State was (%@)... Waiting for Update State before taking action.", std::to_string(state));
    // The tap is deferred until the registry announces state 2. One observer is enough, so a set
    // token means that the wait has already begun.
    if (compatibilityObserver_) return;
    std::weak_ptr<ZEBTrovikWristSelectionView> weak = std::static_pointer_cast<ZEBTrovikWristSelectionView>(shared_from_this());
    compatibilityObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        VXPairedDeviceRegistryDeviceDidEnterCompatibilityStateNotification, nullptr, nullptr,
        [weak](const KQNotification& n) {
            if (auto self = weak.lock()) self->enteredCompatibilityState(n);
        });
}

// Completes an update tap that came too early. States other than 2 are logged and the wait
// continues.
void ZEBTrovikWristSelectionView::enteredCompatibilityState(const KQNotification& notification) {
    const KQValue state = notification.userInfo.objectForKey(VXPairedDeviceRegistryCompatibilityStateKey);
    KQLogDefault(zeb_setup_log(), "Turnbolt: enteredCompatibilityState: %@", state.description());
    if (state.integerValue() != 2) return;
    KQLogDefault(zeb_setup_log(), "Issue defered user action: selectedUpdateChoice");
    if (auto d = delegate()) d->selectedUpdateChoice();
}

// Clears both update flags before leaving the update page, so that forcedUpdate() answers false
// and the app no longer counts the watch as updating. Unlike the ordinary skip, this keeps the
// pairing and goes on to mode 3.
void ZEBTrovikWristSelectionView::selectedSkipForcedUpdate() {
    if (auto setup = engine()) setup->setShouldForceSoftwareUpdateCheck(false);
    if (auto app = ZEBPreferencesAppController::shared()) app->setIsUpdatingTrovikInSetupFlow(false);
    setMode(3);
}

// Declining an update that is not forced ends setup, as the page offers no way on with the present
// software.
void ZEBTrovikWristSelectionView::selectedSkipUpdate() { abortPairing(); }

void ZEBTrovikWristSelectionView::abortPairing() {
    // Observers go first, so a compatibility notification arriving during the reset cannot ask the
    // delegate to start an update. The flow is reset before it is dismissed.
    _stopObserving();
    KQLogDefault(zeb_setup_log(), "User Reset Pathmate!");
    auto app = ZEBPreferencesAppController::shared();
    if (!app) return;
    app->resetSetupFlowAnimatedForEvent(false, 11);
    app->dismissSetupFlowCompleteAnimated(false, true);
}

// ---- automation

void ZEBTrovikWristSelectionView::_registerAutomation(const std::string& view) {
    auto automation = UXAutomationManager::sharedManager();
    if (!automation->isAutomatedTesting()) return;
    std::weak_ptr<ZEBTrovikWristSelectionView> weak = std::static_pointer_cast<ZEBTrovikWristSelectionView>(shared_from_this());
    // Wraps an action so that it runs on the main queue, whatever thread the automation calls
    // from, and does nothing when the view has gone by then.
    auto onMain = [weak](std::function<void(ZEBTrovikWristSelectionView&)> act) {
        return [weak, act] {
            KQQueue::main()->async([weak, act] {
                if (auto self = weak.lock()) act(*self);
            });
        };
    };
    UXAutomationManager::Actions actions;
    if (view == ZEBWristChoiceViewName) {
        // Calls the same handler as a real tap, with the real button as sender, so a test follows
        // the path a user would take.
        actions["leftButton"] = onMain([](ZEBTrovikWristSelectionView& v) { v.madeWristSelection(*v.leftButton_); });
        actions["rightButton"] = onMain([](ZEBTrovikWristSelectionView& v) { v.madeWristSelection(*v.rightButton_); });
    } else {
        actions["restoreButton"] = onMain([](ZEBTrovikWristSelectionView& v) { v.selectedRestoreFromBackup(); });
        actions["setupButton"] = onMain([](ZEBTrovikWristSelectionView& v) { v.setMode(4); });
    }
    automation->executeBlockFromViewPath(std::move(actions), className() + ":" + view);
}

// ---- layout

void ZEBTrovikWristSelectionView::layoutSubviews() {
    // The frames build on each other from here down: the title sets the headline, the watch
    // picture sets the pills and the detail label, and the label sets the wrist buttons and the
    // spinner. Moving a block above the one it reads from would use the frame of the previous
    // layout pass.
    UXView::layoutSubviews();
    using L = ZEBPathmatePostPairLayout;
    const double W = bounds().size.width, H = bounds().size.height;
    const double pad = L::detailEdgePadding(), content = W - 2 * pad;
    auto fitted = [content](UXView& v) { return v.sizeThatFits({content, 1e9}).height; };
    auto centred = [W](UXView& v, double y) {
        // Rounding down keeps the left edge on a whole point: a 150 point wide view in a width of
        // 375 starts at 112, not 112.5.
        const GRSize s = v.sizeThatFits({W, 1e9});
        v.setFrame({std::floor((W - s.width) / 2), y, s.width, s.height});
    };
    const double titleHeight = fitted(*pairedTitleLabel_);
    pairedTitleLabel_->setFrame({pad, L::verticalTitleInset(), content, titleHeight});
    const double baseline = XKTScreenValueGetRelevantValue({90, 95, 114, 120, 120});
    // The title is placed twice. The first frame gives the label its final width and height, so
    // that firstBaseline() measures the real layout; the second moves it until that baseline sits
    // at the wanted height. With a baseline of 114 and a first baseline 22 below the top, y
    // becomes 92.
    pairedTitleLabel_->setFrame({pad, baseline - pairedTitleLabel_->firstBaseline(), content, titleHeight});
    headlineLabel_->setFrame({pad, pairedTitleLabel_->frame().maxY() + 5, content, fitted(*headlineLabel_)});
    const GRSize watch = watchView_->sizeThatFits(bounds().size);
    // The picture is anchored to the bottom of the screen, unlike the title, which hangs from the
    // top. On a taller screen the extra room therefore opens between the two.
    watchView_->setFrame({std::floor((W - watch.width) / 2), H - L::restoreImageVerticalInsetFromBottomOfScreen() - watch.height,
                          watch.width, watch.height});
    if (overlay_) overlay_->setFrame({0, 0, deviceInsignia_->frame().size.width, deviceInsignia_->frame().size.height});
    const double imageBottom = watchView_->frame().maxY();
    centred(*restoreFromBackup_, imageBottom + L::restoreButtonInsetFromBottomOfImage());
    centred(*setupAsNewDevice_, restoreFromBackup_->frame().maxY() + L::interButtonVerticalPadding());
    // setupDevice_ and updateDevice_ are placed in the same region as the restore pair. They may
    // overlap, because the mode and the backup answer decide which of them is visible.
    centred(*setupDevice_, imageBottom + L::setupButtonInsetFromBottomOfImage());
    centred(*updateDevice_, imageBottom + L::restoreButtonInsetFromBottomOfImage());
    wristTitleLabel_->setFrame({pad, L::verticalTitleInset(), content, fitted(*wristTitleLabel_)});
    detailLabel_->setFrame({pad, imageBottom + L::wristDetailLabelInsetFromBottomOfImage(), content, fitted(*detailLabel_)});
    const double buttonsY = detailLabel_->frame().maxY() + L::leftRightButtonInsetFromBottomDetailLabel();
    const GRSize left = leftButton_->sizeThatFits(bounds().size), right = rightButton_->sizeThatFits(bounds().size);
    leftButton_->setFrame({L::buttonEdgePadding(), buttonsY, left.width, left.height});
    rightButton_->setFrame({leftButton_->frame().maxX() + L::interButtonHorizontalGap(), buttonsY, right.width, right.height});
    // The waiting text borrows the detail label's frame, height included, so this must come after
    // the label has been laid out. The spinner then hangs below it.
    indeterminateExplanation_->setFrame(detailLabel_->frame());
    const GRSize spin = indeterminateSpinner_->bounds().size;
    indeterminateSpinner_->setFrame({std::floor((W - spin.width) / 2),
                                     indeterminateExplanation_->frame().maxY() + 2 * L::interButtonHorizontalGap(),
                                     spin.width, spin.height});
    const double skipBottom = XKTScreenValueGetRelevantValue({30, 45, 43, 43, 43});
    for (const auto& skip : {skipUpdate_, skipForcedUpdate_}) {
        const GRSize s = skip->sizeThatFits({content, 1e9});
        // Both skip buttons end at the same distance from the bottom, so a longer, wrapped title
        // grows upwards. With a height of 812, a distance of 43 and a button 20 high, y is 749.
        skip->setFrame({std::floor((W - s.width) / 2), H - skipBottom - s.height, s.width, s.height});
    }
}

// ---- back button

std::shared_ptr<UXBarButtonItem> ZEBTrovikWristSelectionView::_fakeBackButtonItemForDelegateWithAction(
    std::function<void()> action) {
    // The given action alone decides what Back does; the view adds no step of its own, so the
    // caller has to set the mode when going back within this page.
    return ZEBSetupFakeBackButtonItem(localized("BACK"), std::move(action), ZEBSetupBackTapArea::Label);
}
