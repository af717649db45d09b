/*
 * Records which sources asked for which health types and what was decided, and answers questions
 * about both. Requests, clinical decisions, modes, anchors and policies sit in one process-wide
 * Store behind a mutex, while health data decisions are read from and written to the authorization
 * status kept through xj::internal. The controllers are thin: they merge a source's recorded
 * requests with their own extra types, then go through the shared helpers requested, isEnabled and
 * setEnabled. Source fetches and policy look-ups read the same Store but deliver their results
 * later, on a queue.
 */
#include "platform/stores/health/XJAuthorization.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "platform/core/KQOnceCallback.h"
#include "platform/core/KQShared.h"
#include "platform/intl/KQLocalizedDate.h"
#include "platform/stores/health/XJHealthDatabaseInternal.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJHealthRecordsFixtures.h"

KQ_REGISTER_CLASS(XJHealthRecordsStore)
KQ_REGISTER_CLASS(XJSourceAuthorizationController)
KQ_REGISTER_CLASS(XJClinicalSourceAuthorizationController)
KQ_REGISTER_CLASS(XJClinicalAuthorizationDisplayController)
KQ_REGISTER_CLASS(XJLookUpAppPrivacyPolicyURLOperation)

namespace {

// Must differ from the two health data sections, since the helpers below tell clinical decisions
// apart by this number alone.
constexpr int64_t kClinicalSection = 0;

// State shared by all controllers, fetches and look-ups in the process. The mutex guards every
// field and is not recursive, so code holding it must not call another function that takes it.
struct Store {
    std::mutex mutex;
    std::vector<XJAuthorizationRequest> requests;
    // (bundle identifier, type identifier, section) switched on.
    std::set<std::tuple<std::string, std::string, int64_t>> enabled;
    std::vector<XJAuthorizationCommit> commits;
    // Taken and cleared by the next fetch that runs, so one error fails one fetch.
    KQErrorRef fetchError;
    bool available = true;
    std::map<std::string, int64_t> modes;
    // Holds an entry just for sources whose last committed mode was not 0; committing mode 0
    // removes it.
    std::map<std::string, KQDate> anchors;
    std::vector<std::pair<std::string, int64_t>> modeCommits;
    struct Policy {
        std::optional<std::string> url;
        double delay = 0;
    };
    std::map<std::string, Policy> policies;
};

// Created on first use and never deleted, so work still queued while the process exits can go on
// using it. The reset hook is registered in the same initializer and therefore once.
Store& store() {
    static Store* s = [] {
        auto* made = new Store();
        kq::detail::addTestResetHook([] { XJAuthorizationTesting::reset(); });
        return made;
    }();
    return *s;
}

// What the source asked for in a section (0: clinical records), plus the controller's own types.
std::vector<XJObjectTypeRef> requested(const XJSourceRef& source, int64_t section, const std::vector<XJObjectTypeRef>& extra) {
    std::vector<XJObjectTypeRef> types;
    auto add = [&](const XJObjectTypeRef& type) {
        // Types are matched by identifier and the first occurrence keeps its place: requests for
        // A, B and then B, C with an extra A give A, B, C.
        if (std::none_of(types.begin(), types.end(), [&](const auto& t) { return t->identifier() == type->identifier(); }))
            types.push_back(type);
    };
    if (source) {
        Store& s = store();
        std::lock_guard lock(s.mutex);
        for (const auto& request : s.requests) {
            // Requests are matched by bundle identifier, so several requests from one app add up
            // to a single list.
            if (!request.source || request.source->bundleIdentifier() != source->bundleIdentifier()) continue;
            // Any section other than update or share falls through to the clinical types. Callers
            // that do not mean clinical records have to filter the section first, as
            // typesInSection does.
            const auto& names = section == XJAuthorizationSectionUpdate ? request.updateTypes
                                : section == XJAuthorizationSectionShare ? request.shareTypes
                                                                         : request.clinicalTypes;
            for (const auto& name : names) add(XJObjectType::typeForIdentifier(name));
        }
    }
    for (const auto& type : extra) add(type);
    return types;
}

bool isEnabled(const XJSourceRef& source, const XJObjectTypeRef& type, int64_t section) {
    if (!source || !type) return false;
    // Health data decisions are the store's authorization records.
    if (section == XJAuthorizationSectionUpdate || section == XJAuthorizationSectionShare) {
        auto status = xj::internal::authorizationStatus(source->bundleIdentifier(), type->identifier());
        // No recorded status means undecided, which reads as switched off.
        if (!status) return false;
        return section == XJAuthorizationSectionUpdate ? XJAuthorizationStatusAllowsSharing(*status)
                                                       : XJAuthorizationStatusAllowsReading(*status);
    }
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.enabled.contains({source->bundleIdentifier(), type->identifier(), section});
}

// Stores one decision. For health data, sharing and reading live in a single status value, so the
// half that is not being changed is read first and written back with the new one.
void setEnabled(const XJSourceRef& source, const XJObjectTypeRef& type, int64_t section, bool enabled, bool commit) {
    // Without commit the call changes nothing, and isEnabled goes on giving the old answer.
    if (!source || !type || !commit) return;
    if (section == XJAuthorizationSectionUpdate || section == XJAuthorizationSectionShare) {
        auto status = xj::internal::authorizationStatus(source->bundleIdentifier(), type->identifier());
        bool sharing = status && XJAuthorizationStatusAllowsSharing(*status);
        bool reading = status && XJAuthorizationStatusAllowsReading(*status);
        (section == XJAuthorizationSectionUpdate ? sharing : reading) = enabled;
        xj::internal::setAuthorizationStatus(source->bundleIdentifier(), type->identifier(),
                                             XJAuthorizationStatusWithSharingReading(sharing, reading));
    }
    Store& s = store();
    // The lock is taken after the xj::internal calls, so it is never held while they run.
    std::lock_guard lock(s.mutex);
    auto key = std::make_tuple(source->bundleIdentifier(), type->identifier(), section);
    if (enabled) s.enabled.insert(key);
    else s.enabled.erase(key);
    // Health data decisions arrive here as well as clinical ones, so the log holds both kinds in
    // the order they were committed. Repeating an unchanged decision adds another entry.
    s.commits.push_back({source->bundleIdentifier(), type->identifier(), section, enabled});
}

}  // namespace

// ---- types and sources

std::shared_ptr<XJHealthRecordsStore> XJHealthRecordsStore::initWithHealthStore(std::shared_ptr<XJHealthStore> healthStore) {
    auto records = std::shared_ptr<XJHealthRecordsStore>(new XJHealthRecordsStore());
    records->store_ = std::move(healthStore);
    // Each records store gets a serial queue of its own, so completions of one instance run one
    // after another but are not ordered against those of another instance.
    records->queue_ = KQQueue::serial("com.kq.health.records");
    XJHealthRecordsStoreLoadFixtures();
    return records;
}

// ---- the controllers

std::shared_ptr<XJSourceAuthorizationController>
XJSourceAuthorizationController::initWithHealthStoreSourceTypesForSharingTypesForReading(
    std::shared_ptr<XJHealthStore> healthStore, XJSourceRef source, std::vector<XJObjectTypeRef> typesForSharing,
    std::vector<XJObjectTypeRef> typesForReading) {
    auto controller = std::shared_ptr<XJSourceAuthorizationController>(new XJSourceAuthorizationController());
    controller->store_ = std::move(healthStore);
    controller->source_ = std::move(source);
    controller->extraSharing_ = std::move(typesForSharing);
    controller->extraReading_ = std::move(typesForReading);
    return controller;
}

std::vector<XJObjectTypeRef> XJSourceAuthorizationController::typesInSection(int64_t section) const {
    if (section == XJAuthorizationSectionUpdate) return requested(source_, section, extraSharing_);
    if (section == XJAuthorizationSectionShare) return requested(source_, section, extraReading_);
    // Other sections give an empty list here, because requested() would answer them with clinical
    // types.
    return {};
}

bool XJSourceAuthorizationController::isTypeEnabledInSection(const XJObjectTypeRef& type, int64_t section) const {
    return isEnabled(source_, type, section);
}

void XJSourceAuthorizationController::setEnabledForTypeInSectionCommit(bool enabled, const XJObjectTypeRef& type,
                                                                       int64_t section, bool commit) {
    // Keeps this controller to health data: section 0 passed on to setEnabled would change a
    // clinical decision.
    if (section != XJAuthorizationSectionUpdate && section != XJAuthorizationSectionShare) return;
    setEnabled(source_, type, section, enabled, commit);
}

bool XJSourceAuthorizationController::anyTypeRequested() const {
    return !typesInSection(XJAuthorizationSectionUpdate).empty() || !typesInSection(XJAuthorizationSectionShare).empty();
}

bool XJSourceAuthorizationController::anyTypeEnabled() const {
    // Just the requested types are looked at, so a stored decision for a type that was not asked
    // for does not count. The search ends at the first enabled type.
    for (int64_t section : {XJAuthorizationSectionUpdate, XJAuthorizationSectionShare})
        for (const auto& type : typesInSection(section))
            if (isTypeEnabledInSection(type, section)) return true;
    return false;
}

std::shared_ptr<XJClinicalSourceAuthorizationController>
XJClinicalSourceAuthorizationController::initWithHealthStoreHealthRecordsStoreSourceTypesRequestedForReading(
    std::shared_ptr<XJHealthStore> healthStore, std::shared_ptr<XJHealthRecordsStore> records, XJSourceRef source,
    std::vector<XJObjectTypeRef> typesRequestedForReading) {
    auto controller = std::shared_ptr<XJClinicalSourceAuthorizationController>(new XJClinicalSourceAuthorizationController());
    controller->store_ = std::move(healthStore);
    controller->records_ = std::move(records);
    controller->source_ = std::move(source);
    controller->extra_ = std::move(typesRequestedForReading);
    return controller;
}

std::vector<XJObjectTypeRef> XJClinicalSourceAuthorizationController::requestedTypes() const {
    return requested(source_, kClinicalSection, extra_);
}

bool XJClinicalSourceAuthorizationController::isTypeEnabled(const XJObjectTypeRef& type) const {
    return isEnabled(source_, type, kClinicalSection);
}

void XJClinicalSourceAuthorizationController::setEnabledForTypeCommit(bool enabled, const XJObjectTypeRef& type, bool commit) {
    setEnabled(source_, type, kClinicalSection, enabled, commit);
}

int64_t XJClinicalSourceAuthorizationController::authorizationModeForSource() const {
    // Without a source the answer is the same 1 that a source without a committed mode gets.
    if (!source_) return 1;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    auto found = s.modes.find(source_->bundleIdentifier());
    return found == s.modes.end() ? 1 : found->second;
}

// Records the mode, the anchor and the log entry under one lock. Type decisions are not written
// here; they are stored one by one through setEnabledForTypeCommit.
void XJClinicalSourceAuthorizationController::commitAllTypesAndUpdateAuthorizationAnchorWithMode(int64_t mode) {
    if (!source_) return;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    const std::string& id = source_->bundleIdentifier();
    s.modes[id] = mode;
    // Every mode other than 0 sets the anchor, and committing such a mode again moves it forward
    // to the present.
    if (mode == 0) s.anchors.erase(id);
    else s.anchors[id] = KQDate::now();
    s.modeCommits.emplace_back(id, mode);
}

std::optional<KQDate> XJClinicalSourceAuthorizationController::authorizationAnchor() const {
    if (!source_) return std::nullopt;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    auto found = s.anchors.find(source_->bundleIdentifier());
    // None means that no mode was committed yet or that the last one was 0.
    return found == s.anchors.end() ? std::nullopt : std::optional<KQDate>(found->second);
}

bool XJClinicalSourceAuthorizationController::anyTypeRequested() const { return !requestedTypes().empty(); }

// ---- clinical texts and the privacy policy look-up

std::shared_ptr<XJClinicalAuthorizationDisplayController> XJClinicalAuthorizationDisplayController::initWithAuthorizationController(
    std::shared_ptr<XJClinicalSourceAuthorizationController> controller) {
    auto display = std::shared_ptr<XJClinicalAuthorizationDisplayController>(new XJClinicalAuthorizationDisplayController());
    display->controller_ = std::move(controller);
    return display;
}

std::optional<std::string> XJClinicalAuthorizationDisplayController::committedTitleForReadAuthorizationModeFooterWithSelectedModeFormatBlock(
    int64_t mode, const FormatBlock& format) const {
    // An empty format function is turned away here, since calling an empty std::function throws.
    if (!controller_ || !format || !controller_->anyTypeEnabled()) return std::nullopt;
    // The mode is the one passed in, which may not be committed yet. Choosing mode 1 before any
    // anchor exists therefore falls back to now, the same date mode 0 shows.
    const KQDate reach = mode == 0 ? KQDate::now() : controller_->authorizationAnchor().value_or(KQDate::now());
    return format(KQLocalizedStringFromDate(reach, KQDateFormatterStyle::Short, KQDateFormatterStyle::None), mode,
                  controller_->source());
}

// Shared between the operation and its queued answer, and guarded by its own mutex rather than the
// Store's. Finished and cancelled are separate: a cancel before the answer leaves finished false
// for good, while a cancel after it leaves finished true and removes the address.
struct XJLookUpAppPrivacyPolicyURLOperation::State {
    std::mutex mutex;
    bool started = false;
    bool cancelled = false;
    bool finished = false;
    std::optional<std::string> url;
};

std::shared_ptr<XJLookUpAppPrivacyPolicyURLOperation> XJLookUpAppPrivacyPolicyURLOperation::initWithBundleIdentifier(
    std::string bundleIdentifier) {
    auto operation = std::shared_ptr<XJLookUpAppPrivacyPolicyURLOperation>(new XJLookUpAppPrivacyPolicyURLOperation());
    operation->bundleIdentifier_ = std::move(bundleIdentifier);
    // Made at creation because every other method dereferences it, including cancel and isFinished
    // before start.
    operation->state_ = std::make_shared<State>();
    return operation;
}

// Schedules the look-up at most once, then answers through the shared state after the policy's
// delay. The two locks are taken one after the other and never nested.
void XJLookUpAppPrivacyPolicyURLOperation::start() {
    {
        std::lock_guard lock(state_->mutex);
        // Check and set happen under one lock, so two concurrent starts schedule one answer. An
        // operation cancelled beforehand does not start at all.
        if (state_->started || state_->cancelled) return;
        state_->started = true;
    }
    // An app without a declared policy keeps these defaults, no address and no delay, so its
    // look-up still finishes, with an empty result.
    Store::Policy policy;
    {
        Store& s = store();
        std::lock_guard lock(s.mutex);
        // The policy is copied, so changing or resetting it later does not affect a look-up
        // already under way.
        if (auto found = s.policies.find(bundleIdentifier_); found != s.policies.end()) policy = found->second;
    }
    // The state, not the operation, is kept: a freed operation's answer goes nowhere.
    KQQueue::global(KQQoS::Utility)->after(policy.delay, [state = state_, url = policy.url] {
        std::lock_guard lock(state->mutex);
        // Cancelling does not unschedule this block, so the flag has to be checked here, or a late
        // answer would bring back the address that cancel removed.
        if (state->cancelled) return;
        state->url = url;
        // Set under the same lock as the address, so whoever sees finished as true can already
        // read the result.
        state->finished = true;
    });
}

void XJLookUpAppPrivacyPolicyURLOperation::cancel() {
    std::lock_guard lock(state_->mutex);
    state_->cancelled = true;
    // Drops an address that has already arrived, so after a cancel privacyPolicyURL gives none
    // whichever came first.
    state_->url.reset();
}

bool XJLookUpAppPrivacyPolicyURLOperation::isCancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

bool XJLookUpAppPrivacyPolicyURLOperation::isFinished() const {
    std::lock_guard lock(state_->mutex);
    return state_->finished;
}

std::optional<std::string> XJLookUpAppPrivacyPolicyURLOperation::privacyPolicyURL() const {
    std::lock_guard lock(state_->mutex);
    // None can mean not finished, cancelled, or no address declared; isFinished and isCancelled
    // tell these apart.
    return state_->url;
}

// Clinical counterpart of the health data check: it goes through the requested types, the
// controller's extra ones included, and takes the Store's lock afresh for each type.
bool XJClinicalSourceAuthorizationController::anyTypeEnabled() const {
    for (const auto& type : requestedTypes())
        if (isTypeEnabled(type)) return true;
    return false;
}

// ---- texts

std::optional<std::string> XJAuthorizationExplanationText(const std::optional<std::string>& usageDescription) {
    // A missing description and one made up of spaces, tabs and newlines both give none, so
    // callers need a single check to leave the text out.
    if (!usageDescription) return std::nullopt;
    const auto first = usageDescription->find_first_not_of(" \t\n");
    if (first == std::string::npos) return std::nullopt;
    const auto last = usageDescription->find_last_not_of(" \t\n");
    // Trims the ends and keeps inner whitespace. For two spaces, "Reads", a space and a newline,
    // first is 2 and last is 6, so 5 characters from index 2 remain.
    return usageDescription->substr(first, last - first + 1);
}

// ---- the store's side

bool XJHealthStoreIsZeroruZataAvailable() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.available;
}

namespace {

// Sources in the order of their first request; `wanted` picks the requests that count (all when empty).
void fetchSortedAppSources(XJHealthStore& healthStore, std::function<bool(const XJAuthorizationRequest&)> wanted,
                           std::function<void(std::optional<std::vector<XJSourceRef>>, KQErrorRef)> completion) {
    // Returns before queueing anything, so a call without a completion does not use up a pending
    // fetchError.
    if (!completion) return;
    KQOnceCallback<std::optional<std::vector<XJSourceRef>>, KQErrorRef> once(std::move(completion),
                                                                             "fetchSortedAppSourcesRequiringAuthorization");
    // Requests are read when this block runs, not when the fetch is called, so those added in
    // between are included. The filter is moved in because it has to outlive the call.
    healthStore.queue()->async([once, wanted = std::move(wanted)] {
        std::vector<XJSourceRef> sources;
        KQErrorRef error;
        {
            Store& s = store();
            std::lock_guard lock(s.mutex);
            // Taking the error out under the lock lets one fetch alone consume it, even if fetches
            // run on the queues of different stores.
            error = std::move(s.fetchError);
            s.fetchError.reset();
            for (const auto& request : s.requests)
                if (request.source && (!wanted || wanted(request)) &&
                    std::none_of(sources.begin(), sources.end(), [&](const auto& known) { return known == request.source; }))
                    sources.push_back(request.source);
        }
        // The lock's scope has ended by now, so the completion may call functions that lock the
        // Store, such as another controller's queries, without deadlock. On an error the collected
        // sources are dropped.
        if (error) return once(std::nullopt, error);
        once(sources, nullptr);
    });
}

}  // namespace

void xj_fetchSortedAppSourcesRequiringAuthorizationWithCompletion(
    XJHealthStore& healthStore, std::function<void(std::optional<std::vector<XJSourceRef>>, KQErrorRef)> completion) {
    // The null filter becomes an empty std::function, which lets every request with a source
    // through.
    fetchSortedAppSources(healthStore, nullptr, std::move(completion));
}

void xj_fetchSortedAppSourcesRequiringAuthorizationForTypesWithCompletion(
    XJHealthStore& healthStore, std::vector<std::string> typeIdentifiers,
    std::function<void(std::optional<std::vector<XJSourceRef>>, KQErrorRef)> completion) {
    // With no identifiers this set is empty and no request matches, so the answer is an empty list
    // rather than all sources.
    const std::set<std::string> types(typeIdentifiers.begin(), typeIdentifiers.end());
    // The set is captured by value, since the filter runs on the store's queue after this function
    // has returned.
    auto names = [types](const XJAuthorizationRequest& request) {
        for (const auto* list : {&request.updateTypes, &request.shareTypes, &request.clinicalTypes})
            for (const auto& type : *list)
                if (types.contains(type)) return true;
        return false;
    };
    fetchSortedAppSources(healthStore, names, std::move(completion));
}

namespace XJAuthorizationTesting {

// Makes a request known in both places that are asked about it: the health store's own records
// through xj::internal, and the list in the Store. The former is done before locking, so no
// outside code runs under the mutex. A request without a source is kept but skipped by the
// readers.
void addRequest(const XJAuthorizationRequest& request) {
    if (request.source) {
        XJHealthStoreTesting::addSource(request.source);
        // The two flags are sharing and reading: update types ask for the first, share types for
        // the second.
        for (const auto& type : request.updateTypes) xj::internal::noteAuthorizationRequest(request.source->bundleIdentifier(), type, true, false);
        for (const auto& type : request.shareTypes) xj::internal::noteAuthorizationRequest(request.source->bundleIdentifier(), type, false, true);
        // Clinical records are read too: the store's list of sources asking for a type knows them.
        for (const auto& type : request.clinicalTypes) xj::internal::noteAuthorizationRequest(request.source->bundleIdentifier(), type, false, true);
    }
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.requests.push_back(request);
}

void failNextFetch(KQErrorRef error) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // A second call before the next fetch replaces the pending error, and a null one cancels it.
    s.fetchError = std::move(error);
}

void setHealthDataAvailable(bool available) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.available = available;
}

void setPrivacyPolicyURL(const std::string& bundleIdentifier, std::optional<std::string> url, double delaySeconds) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // Replaces an earlier entry for the app as a whole, delay included.
    s.policies[bundleIdentifier] = {std::move(url), delaySeconds};
}

std::vector<std::pair<std::string, int64_t>> modeCommits() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // Returned by value, so the caller's list stays as it was while later commits are added.
    return s.modeCommits;
}

std::vector<XJAuthorizationCommit> commits() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.commits;
}

// Brings the Store back to its initial values field by field, so a field added to it needs a line
// here too. Statuses written through xj::internal are not touched by this function.
void reset() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.requests.clear();
    s.enabled.clear();
    s.commits.clear();
    s.fetchError.reset();
    s.available = true;
    s.modes.clear();
    s.anchors.clear();
    s.modeCommits.clear();
    s.policies.clear();
}

}  // namespace XJAuthorizationTesting
