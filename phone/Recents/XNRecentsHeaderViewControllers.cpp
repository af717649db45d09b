/*
 * Builds two header view controllers around the same occurrence list, PHRecentCallDetailsView. The
 * contact header is also the list's delegate: loadView asks the real-time-text provider about the
 * call's occurrences, keeps the conversations found in a map by call id, and answers the list from
 * that map. Opening a transcript makes the conversation screen by class name and pushes it onto
 * the navigation stack. The map item header sets no delegate; it puts a title above the list and
 * fixes its own height from the two. A call given before the view loads is picked up by loadView
 * in both.
 */
#include "phone/Recents/XNRecentsHeaderViewControllers.h"

#include <cmath>
#include <mutex>

#include "phone/shared/PHPreferences.h"
#include "phone/shared/UXFont+CallwrightAdditions.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQBundle.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(XNRecentsContactHeaderViewController)
KQ_REGISTER_CLASS(XNRecentsMapItemHeaderViewController)

namespace {

// Which missing classes were logged: a shared instance, so once per process
// yet again in each test.
struct RTTWarnings {
    // Held from the test of a flag until after the log call, so two threads cannot both report the
    // same class.
    std::mutex mutex;
    // Slot 0 is for the utilities class, slot 1 for any other name.
    bool warned[2] = {false, false};
};

// A class of the real-time-text interface, looked up once; a missing one is logged once.
std::shared_ptr<KQObject> rttObject(const char* name) {
    // The lookup runs on every call, and a class that is found gives a new create() result each
    // time; only the warning is limited.
    const KQClass* cls = KQClass::named(name);
    if (!cls) {
        auto warnings = KQShared<RTTWarnings>::get([] { return std::make_shared<RTTWarnings>(); });
        std::lock_guard lock(warnings->mutex);
        // Compares addresses, not text, so a caller must pass the XNRTTUtilitiesClassName constant
        // itself; an equal string stored elsewhere would land in slot 1.
        bool& warned = warnings->warned[name == XNRTTUtilitiesClassName ? 0 : 1];
        if (!warned) {
            warned = true;
            KQLogDefault(PHDefaultLog(), "[WARN] The real-time-text class %{public}@ is not available", std::string(name));
        }
        return nullptr;
    }
    return cls->create();
}

}  // namespace

std::shared_ptr<XNRecentsContactHeaderViewController> XNRecentsContactHeaderViewController::initWithRecentCall(
    const QYRecentCallRef& call) {
    auto header = std::shared_ptr<XNRecentsContactHeaderViewController>(new XNRecentsContactHeaderViewController());
    header->_initWithLayoutNameBundle(std::nullopt, nullptr);
    header->recentCall_ = call;
    return header;
}

void XNRecentsContactHeaderViewController::loadView() {
    UXViewController::loadView();
    // Fills the map before the list exists, so that rows asking for a transcript while they load
    // already find it.
    loadRTTConversations();
    detailsView_ = generateDetailsView();
    auto& root = view();
    detailsView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(detailsView_);
    // The leading tie places the list across; the width alone leaves it where it was.
    UXLayoutConstraint::activateConstraints({detailsView_->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor()),
                                             detailsView_->widthAnchor().constraintEqualToAnchor(root->widthAnchor()),
                                             detailsView_->topAnchor().constraintEqualToAnchor(root->topAnchor()),
                                             detailsView_->bottomAnchor().constraintEqualToAnchor(root->bottomAnchor())});
}

std::shared_ptr<PHRecentCallDetailsView> XNRecentsContactHeaderViewController::generateDetailsView() {
    auto details = PHRecentCallDetailsView::init();
    // The list holds its delegate weakly. The controller owns the list, so a strong pointer back
    // would keep both alive. The delegate goes in before the call because setting the call loads
    // the rows.
    details->setDelegate(std::dynamic_pointer_cast<PHRecentCallDetailsViewDelegate>(shared_from_this()));
    details->setRecentCall(recentCall_);
    return details;
}

void XNRecentsContactHeaderViewController::loadRTTConversations() {
    // Emptied before the early return, so a missing provider or call leaves no conversations from
    // an earlier run.
    rttConversations_.clear();
    // Null both when the class is not registered and when its object does not implement the
    // interface; the two cases end alike, with no transcripts.
    auto provider = std::dynamic_pointer_cast<XNRTTUtilityProviding>(rttObject(XNRTTUtilitiesClassName));
    if (!provider || !recentCall_) return;
    for (const auto& occurrence : recentCall_->callOccurrences()) {
        KQValue uid = occurrence.get(KQValue(kQYCallOccurrenceUniqueIdKey));
        if (!uid.isString()) continue;
        // Only conversations that exist are stored, so an id absent from the map means no
        // transcript. If two occurrences share an id, the later one replaces the earlier.
        if (auto conversation = provider->conversationForCallUID(uid.stringValue()))
            rttConversations_[uid.stringValue()] = conversation;
    }
}

std::shared_ptr<KQObject> XNRecentsContactHeaderViewController::rttConversationForUUID(const std::string& uuid) {
    auto found = rttConversations_.find(uuid);
    return found == rttConversations_.end() ? nullptr : found->second;
}

void XNRecentsContactHeaderViewController::presentConversationForUUID(const std::string& uuid) {
    auto conversation = rttConversationForUUID(uuid);
    if (!conversation) return;
    auto maker = std::dynamic_pointer_cast<XNRTTConversationScreenMaking>(rttObject(XNRTTConversationViewControllerClassName));
    auto nav = navigationController();
    // Outside a navigation controller there is nowhere to push the screen, so the request ends
    // quietly, as it does for an id without a conversation.
    if (!maker || !nav) return;
    if (auto screen = maker->viewControllerForConversation(conversation)) nav->pushViewControllerAnimated(screen, true);
}

std::shared_ptr<XNRecentsMapItemHeaderViewController> XNRecentsMapItemHeaderViewController::init() {
    auto header = std::shared_ptr<XNRecentsMapItemHeaderViewController>(new XNRecentsMapItemHeaderViewController());
    header->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return header;
}

void XNRecentsMapItemHeaderViewController::setRecentCall(const QYRecentCallRef& call) {
    if (call == recentCall_) return;
    recentCall_ = call;
    // Before loadView there is no list yet; the stored call is then handed over when the list is
    // made.
    if (detailsView_) detailsView_->setRecentCall(call);
}

void XNRecentsMapItemHeaderViewController::loadView() {
    UXViewController::loadView();
    auto& root = view();
    for (int axis : {0, 1}) {
        // The view strongly resists being squeezed below its content but gives way easily to being
        // stretched, on both axes.
        root->setContentCompressionResistancePriorityForAxis(1000, axis);
        root->setContentHuggingPriorityForAxis(250, axis);
    }
    titleLabel_ = UXLabel::initWithFrame({});
    titleLabel_->setText(KQBundle::mainBundle()->localizedStringForKey("RECENT_CALLS", {}, "PHRecents"));
    auto font = UXFontCallwrightAdditions::phPreferredTightLeadingFontForTextStyle(UXFontTextStyleSubheadline);
    titleLabel_->setFont(font);
    titleLabel_->setTextColor(root->tintColor());
    detailsView_ = PHRecentCallDetailsView::init();
    // Must come before the height constraint below, which reads the list's intrinsic height once
    // its rows are loaded.
    detailsView_->setRecentCall(recentCall_);
    titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    detailsView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(titleLabel_);
    root->addSubview(detailsView_);
    // The vertical gaps grow with the title font's text size, while the 16-point side insets below
    // stay fixed.
    double s16 = font->_scaledValueForValue(16), s4 = font->_scaledValueForValue(4);
    viewHeightLayoutConstraint_ = root->heightAnchor().constraintEqualToConstant(
        font->lineHeight() + detailsView_->intrinsicContentHeight() + s16 - s4);
    UXLayoutConstraint::activateConstraints(
        {titleLabel_->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor(), 16),
         root->trailingAnchor().constraintEqualToAnchor(titleLabel_->trailingAnchor(), 16),
         titleLabel_->topAnchor().constraintEqualToAnchor(root->topAnchor(), s16),
         detailsView_->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor(), 16),
         detailsView_->trailingAnchor().constraintEqualToAnchor(root->trailingAnchor()),
         detailsView_->topAnchor().constraintEqualToAnchor(titleLabel_->lastBaselineAnchor()),
         detailsView_->bottomAnchor().constraintEqualToAnchor(root->bottomAnchor(), -s4), viewHeightLayoutConstraint_});
}
