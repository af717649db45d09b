/*
 * Records what the screens report, writes the path to the current one out as a chain, and replays
 * such a chain from the root. Reports enter through the manager, which has the top node search the
 * path for the reporting screen and keeps the node found as the current one. That node marks where
 * the chain ends when an activity or the archive is written. Hand-off, search items, policies and
 * the archive each yield a chain, and one replay routine walks it. The root has to be set before
 * the first report, and a transition reported before the new screen's own changes.
 */
#include "health/QVUserActivityManager.h"

#include <algorithm>

#include "health/QVTabBarController.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJObjectType.h"

KQ_REGISTER_CLASS(QVEmptyUserActivityResponder)
KQ_REGISTER_CLASS(_QVActivityNode)
KQ_REGISTER_CLASS(QVUserActivityManager)

namespace {

constexpr int64_t kHealthRecordsDisplayCategory = XJDisplayCategoryIdentifierHealthRecords;

// The responder interface does not derive from KQObject, so this casts across to it. A screen that
// no longer exists arrives here as null and prints "(null)".
std::string describe(const std::shared_ptr<QVUserActivityResponder>& responder) {
    if (auto* object = dynamic_cast<const KQObject*>(responder.get())) return object->description();
    return responder ? "<responder>" : "(null)";
}

}  // namespace

// ---- the empty responder

std::shared_ptr<QVEmptyUserActivityResponder> QVEmptyUserActivityResponder::emptyUserActivityResponder() {
    // Allocated once and never destroyed, so it stays usable during static destruction. Plain new,
    // because make_shared cannot reach the protected constructor.
    static auto* shared = new std::shared_ptr<QVEmptyUserActivityResponder>(new QVEmptyUserActivityResponder());
    return *shared;
}

void QVEmptyUserActivityResponder::applyChangeActivity(const KQDictionary&) {}

std::shared_ptr<QVUserActivityResponder> QVEmptyUserActivityResponder::applyTransitionActivity(const KQDictionary&) {
    return emptyUserActivityResponder();
}

// The result is never null: a null object also gives the empty responder. A replay therefore runs
// on without effect where a null would have ended it as a failed transition.
std::shared_ptr<QVUserActivityResponder> QVAsUserActivityResponder(const std::shared_ptr<KQObject>& object) {
    if (auto responder = std::dynamic_pointer_cast<QVUserActivityResponder>(object)) return responder;
    return QVEmptyUserActivityResponder::emptyUserActivityResponder();
}

// ---- nodes

std::shared_ptr<_QVActivityNode> _QVActivityNode::initWithResponder(const std::shared_ptr<QVUserActivityResponder>& responder) {
    auto node = std::shared_ptr<_QVActivityNode>(new _QVActivityNode());
    // Held weakly, so the tree does not keep a closed screen alive.
    node->responder_ = responder;
    return node;
}

std::string _QVActivityNode::description() const {
    return KQFormat("Responder: %@ Next Responder: %@ \n", describe(responder()), describe(nextResponder()));
}

// The null check matters: an expired screen locks to null, and a null argument would otherwise
// match its node.
bool _QVActivityNode::isResponder(const std::shared_ptr<QVUserActivityResponder>& responder) const {
    return responder && responder_.lock() == responder;
}

// The path ends here when no transition was made yet, when the next screen is gone, or when the
// table has no node for it.
std::shared_ptr<_QVActivityNode> _QVActivityNode::_nextNode() const {
    auto next = nextResponder_.lock();
    if (!next) return nullptr;
    auto child = responderTable_.valueFor(next);
    return child ? *child : nullptr;
}

std::shared_ptr<_QVActivityNode> _QVActivityNode::changeActivityForResponderActivityDictionary(
    const std::shared_ptr<QVUserActivityResponder>& responder, const std::optional<KQDictionary>& activityDictionary) {
    // The search follows only the latest transition of each node, so a screen on a branch the user
    // has left is not found, although its node may still be in a table.
    for (auto node = std::static_pointer_cast<_QVActivityNode>(shared_from_this()); node; node = node->_nextNode()) {
        if (!node->isResponder(responder)) continue;
        // Merged, so keys from earlier reports stay. Without a dictionary the call is a pure
        // lookup, which is how _setCurrentNodeToResponder uses it.
        if (activityDictionary) node->responderActivity_.addEntries(*activityDictionary);
        return node;
    }
    return nullptr;
}

std::shared_ptr<_QVActivityNode> _QVActivityNode::transitionActivityForResponderNewResponderTransitionDictionary(
    const std::shared_ptr<QVUserActivityResponder>& responder, const std::shared_ptr<QVUserActivityResponder>& newResponder,
    const KQDictionary& transitionDictionary) {
    for (auto node = std::static_pointer_cast<_QVActivityNode>(shared_from_this()); node; node = node->_nextNode()) {
        if (!node->isResponder(responder)) continue;
        // A child from an earlier visit is used again with its merged changes and its own next
        // screen. Going from a tab to another and back thus keeps what the first one had reported.
        auto child = node->responderTable_.valueFor(newResponder).value_or(nullptr);
        if (!child) {
            child = initWithResponder(newResponder);
            node->responderTable_.set(newResponder, child);
        }
        // Replaced, not merged: only the last transition counts. It is set together with the next
        // responder, because the chain writes the two as one step.
        node->nextResponderActivity_ = transitionDictionary;
        node->nextResponder_ = newResponder;
        return child;
    }
    return nullptr;
}

// A null `currentNode`, or one that is off the path, never matches, so the chain then runs to the
// end of the path.
void _QVActivityNode::addActivitiesToArrayCurrentNode(KQArray& array, const std::shared_ptr<_QVActivityNode>& currentNode) const {
    for (const _QVActivityNode* node = this; node;) {
        // Added before the end is tested, so a chain starts and ends with a change and has an odd
        // length: three screens give change, transition, change, transition, change, and stopping
        // at the second gives three elements.
        array.add(node->responderActivity_);
        if (node == currentNode.get()) return;
        auto next = node->_nextNode();
        if (!next) return;
        // An empty dictionary holds the place of a missing transition, since the replay tells
        // changes from transitions by position alone.
        array.add(node->nextResponderActivity_.value_or(KQDictionary()));
        node = next.get();
        // `next` is kept alive by its parent's table while the loop runs.
    }
}

// ---- the manager

std::shared_ptr<QVUserActivityManager> QVUserActivityManager::init() {
    return std::shared_ptr<QVUserActivityManager>(new QVUserActivityManager());
}

void QVUserActivityManager::setRootViewController(const std::shared_ptr<UXViewController>& rootViewController) {
    KQ_ASSERT_MSG(rootViewController != nullptr, "Invalid parameter not satisfying: %s", "rootViewController != nil");
    rootViewController_ = rootViewController;
    auto responder = std::dynamic_pointer_cast<QVUserActivityResponder>(rootViewController);
    if (!responder)
        throw KQException(QVRootControllerNotResponderName,
                          "The root view controller must implement the QVUserActivityResponder protocol");
    // A new root starts a new tree and drops the old reports; the activities indexed by title
    // stay, unlike in _resetActivities.
    topNode_ = _QVActivityNode::initWithResponder(responder);
    currentNode_ = topNode_;
}

void QVUserActivityManager::changeActivityForResponderActivityDictionaryTitleKeywords(
    const std::shared_ptr<QVUserActivityResponder>& responder, const std::optional<KQDictionary>& activityDictionary,
    const std::optional<std::string>& title, const std::optional<std::vector<std::string>>& keywords) {
    KQ_ASSERT_MSG(topNode_ != nullptr, "Invalid parameter not satisfying: %s", "_topNode != nil");
    // With recording off, a titled change makes no user activity either.
    if (!recordActivities_) return;
    // Becomes null when the screen is not on the path. This has to come before the title is
    // handled, because the activity made there copies the chain up to the current node.
    currentNode_ = topNode_->changeActivityForResponderActivityDictionary(responder, activityDictionary);
    if (!title) return;
    std::optional<std::string> unique = responder ? responder->uniqueUserActivityType() : std::nullopt;
    _userActivityWithTitleKeywordsActivityType(*title, keywords, unique.value_or(XJHealthAppActivityType));
}

// Puts the new screen on the path and makes it current. A change it reports before this finds no
// node and is lost.
void QVUserActivityManager::transitionActivityForResponderNewResponderTransitionDictionary(
    const std::shared_ptr<QVUserActivityResponder>& responder, const std::shared_ptr<QVUserActivityResponder>& newResponder,
    const KQDictionary& transitionDictionary) {
    KQ_ASSERT_MSG(topNode_ != nullptr, "Invalid parameter not satisfying: %s", "_topNode != nil");
    KQ_ASSERT_MSG(responder != nullptr, "Invalid parameter not satisfying: %s", "responder != nil");
    KQ_ASSERT_MSG(newResponder != nullptr, "Invalid parameter not satisfying: %s", "newResponder != nil");
    if (!recordActivities_) return;
    currentNode_ = topNode_->transitionActivityForResponderNewResponderTransitionDictionary(responder, newResponder,
                                                                                           transitionDictionary);
}

KQArray QVUserActivityManager::_activityChain() const {
    KQArray chain;
    if (topNode_) topNode_->addActivitiesToArrayCurrentNode(chain, currentNode_);
    return chain;
}

// None when the code is not a number, names no known type, or the type has no display type; the
// restoration then does nothing.
std::optional<KQArray> QVUserActivityManager::_handoffActivityBreadcrumbsForSampleType(const KQValue& dataTypeCode) const {
    if (!dataTypeCode.isNumber()) return std::nullopt;
    auto type = XJObjectType::dataTypeWithCode(dataTypeCode.integerValue());
    if (!type) return std::nullopt;
    auto displayType = XJDisplayTypeController::sharedInstance()->displayTypeForObjectType(type);
    if (!displayType) return std::nullopt;
    return QVTabBarController::activitiesForLevelLocatorsStartAt(
        KQArray{QVIndexForTab(0), displayType->categoryIdentifier(), displayType->displayTypeIdentifier()}, 0);
}

KQArray QVUserActivityManager::_handoffActivityBreadcrumbsForOnboarding(const KQDictionary& userInfo) const {
    KQArray chain = QVTabBarController::activitiesForLevelLocatorsStartAt(KQArray{QVIndexForTab(0), kHealthRecordsDisplayCategory}, 0);
    // The full user info goes last, so the replay hands it to the screen the locators before it
    // led to.
    chain.add(userInfo);
    return chain;
}

std::optional<KQArray> QVUserActivityManager::_brennockScoutraBreadcrumbs(const KQDictionary& userInfo) const {
    static const auto* tabs = new std::map<std::string, QVTabPosition>{
        {"DashboardTab", 0}, {"ZeroruZataTab", 1}, {"SourcesTab", 2}, {"MedicalIDTab", 3}};
    const KQValue mainTab = userInfo.get("MainTab");
    // A value that is missing or not a string is treated like an unknown name.
    auto tab = mainTab.isString() ? tabs->find(mainTab.stringValue()) : tabs->end();
    if (tab == tabs->end()) {
        // No position is given for it; opening some other tab would mislead.
        KQLogDefault(XJLogDefault(), "Not restoring a search item of unknown tab %{public}@", mainTab);
        return std::nullopt;
    }
    KQArray locators{tab->second};
    const KQValue calendar = userInfo.get("Calendar");
    // The second locator is 1 only for a "Calendar" of 1, and 0 for another number or none.
    // "SourcesTab" with "Calendar" 1 and "DisplayCategory" 5 gives the locators 2, 1, 5.
    locators.add(!calendar.isNil() && calendar.integerValue() == 1 ? 1 : 0);
    if (userInfo.contains("DisplayCategory")) locators.add(userInfo.get("DisplayCategory"));
    if (userInfo.contains("DisplayType")) locators.add(userInfo.get("DisplayType"));
    return QVTabBarController::activitiesForLevelLocatorsStartAt(locators, 0);
}

// Policies come first, then the first key present decides alone: an unknown "MainTab" does not
// fall back to breadcrumbs in the same user info. Without a chain, the tree and the open screens
// stay as they are.
void QVUserActivityManager::restoreFromUserActivity(const UXUserActivity& activity) {
    if (_restoreActivityFromPolicies(activity)) return;
    const KQDictionary& userInfo = activity.userInfo;
    std::optional<KQArray> chain;
    if (userInfo.contains("MainTab")) {
        chain = _brennockScoutraBreadcrumbs(userInfo);
    } else if (userInfo.contains(XJOnboardingActivityKey)) {
        chain = _handoffActivityBreadcrumbsForOnboarding(userInfo);
    } else if (userInfo.contains(XJSampleTypeActivityKey)) {
        chain = _handoffActivityBreadcrumbsForSampleType(userInfo.get(XJSampleTypeActivityKey));
    } else if (KQValue breadcrumbs = userInfo.get(QVUserActivityBreadcrumbKey); breadcrumbs.isArray()) {
        chain = breadcrumbs.arrayValue();
    }
    if (chain) _restoreFromActivityChain(*chain);
}

void QVUserActivityManager::_resetActivities() {
    topNode_ = _QVActivityNode::initWithResponder(std::dynamic_pointer_cast<QVUserActivityResponder>(rootViewController_));
    currentNode_ = topNode_;
    // Lets a title already used get a new activity, with the chain valid by then.
    indexedActivities_.clear();
}

// The chain is a snapshot; later reports do not change an activity already made. Search and
// prediction stay off unless the caller turns them on.
std::shared_ptr<UXUserActivity> QVUserActivityManager::_userActivityWithType(const std::string& activityType) const {
    auto activity = std::make_shared<UXUserActivity>(activityType, KQDictionary{{QVUserActivityBreadcrumbKey, _activityChain()}});
    activity->requiredUserInfoKeys = {QVUserActivityBreadcrumbKey};
    activity->eligibleForSearch = false;
    activity->eligibleForPrediction = false;
    return activity;
}

void QVUserActivityManager::_userActivityWithTitleKeywordsActivityType(const std::string& title,
                                                                       const std::optional<std::vector<std::string>>& keywords,
                                                                       const std::string& activityType) {
    // The first activity for a title wins: until the next reset, later calls with it change
    // neither its chain nor its keywords.
    if (indexedActivities_.contains(title)) return;
    auto activity = _userActivityWithType(activityType);
    activity->eligibleForSearch = true;
    activity->title.format = title;
    activity->eligibleForPrediction = true;
    if (keywords && !keywords->empty()) activity->keywords.insert(keywords->begin(), keywords->end());
    UXUserActivityStore::sharedStore().becomeCurrent(activity);
    indexedActivities_[title] = activity;
}

// Even positions are changes for the screen reached so far, odd ones transitions that give the
// next screen. In a chain of three, the root takes element 0, its answer to element 1 is the next
// screen, and that one takes element 2.
void QVUserActivityManager::_restoreFromActivityChain(const KQArray& chain) {
    _resetActivities();
    auto responder = topNode_->responder();
    for (size_t i = 0; i < chain.count() && responder; ++i) {
        const KQDictionary element = chain[i].dictionaryValue();
        if (i % 2 == 0) {
            responder->applyChangeActivity(element);
            // Only moves the current node. The element itself is not written to the tree; that
            // takes a report from the screen.
            _setCurrentNodeToResponder(responder);
            continue;
        }
        auto next = responder->applyTransitionActivity(element);
        // The rest of the chain is dropped, but the screens opened so far stay open.
        if (!next) {
            KQLogError(XJLogLegacy(), "Restoration transition problem: %@",
                       KQFormat("Transition failed for breadcrumb: %@ in chain %@", chain[i], chain));
            return;
        }
        responder = next;
    }
}

// After a reset the path holds only the root, so a later screen is found only if its transition
// was reported during the replay; otherwise the current node becomes null.
void QVUserActivityManager::_setCurrentNodeToResponder(const std::shared_ptr<QVUserActivityResponder>& responder) {
    if (currentNode_ && responder && currentNode_->responder() == responder) return;
    currentNode_ = topNode_ ? topNode_->changeActivityForResponderActivityDictionary(responder, std::nullopt) : nullptr;
}

void QVUserActivityManager::encodeRestorableStateWithCoder(UXStateCoder& coder) const {
    coder.encodeIntegerForKey(QVUserActivityVersion, QVUserActivityVersionKey);
    coder.encodeArrayForKey(_activityChain(), QVUserActivityBreadcrumbArrayKey);
}

void QVUserActivityManager::decodeRestorableStateWithCoder(const UXStateCoder& coder) {
    const int64_t version = coder.decodeIntegerForKey(QVUserActivityVersionKey);
    // An archive of another version, older or newer, is ignored whole, and recording stays as it
    // was.
    if (version != QVUserActivityVersion) {
        KQLogDefault(XJLogQuillmere(), "User Activity Manager version mismatch: %ld != %ld", version, QVUserActivityVersion);
        return;
    }
    _restoreFromActivityChain(coder.decodeArrayForKey(QVUserActivityBreadcrumbArrayKey));
    // Comes after the replay, because reports the screens make during it would otherwise be
    // dropped. From here on reports are ignored until setRecordActivities turns recording on
    // again.
    recordActivities_ = false;
}

// Null and repeated policies are ignored. The order of adding is the order of asking.
void QVUserActivityManager::addPolicy(const std::shared_ptr<QVUserActivityPolicy>& policy) {
    if (!policy || std::find(policies_.begin(), policies_.end(), policy) != policies_.end()) return;
    policies_.push_back(policy);
}

bool QVUserActivityManager::_restoreActivityFromPolicies(const UXUserActivity& activity) {
    // Iterates over a copy, so a policy may add another one while it is being asked.
    for (const auto& policy : std::vector(policies_)) {
        if (!policy->decidesActivity(activity)) continue;
        // A policy that claims the activity but has no chain does not end the search; the next one
        // is asked.
        if (auto chain = policy->activityChainForActivity(activity)) {
            _restoreFromActivityChain(*chain);
            return true;
        }
    }
    return false;
}
