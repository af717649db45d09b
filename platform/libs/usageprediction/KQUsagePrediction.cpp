/*
 * Loads the prediction library on first use and forwards budget calls to it through function
 * pointers. One process-wide record, locked while it is filled or cleared, holds the notification
 * name and a shared table of entries. A budget is handed out only when that table is complete; it
 * keeps its own reference to the table and passes its handle on each call until the destructor
 * releases it. The testing functions link a library into place and clear the record.
 */
#include "platform/libs/usageprediction/KQUsagePrediction.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQRoot.h"
#include "platform/libs/usageprediction/UsagePrediction.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(KQComplicationBudget)

struct KQComplicationBudget::Entries {
    // decltype takes each type from the declared function without calling or linking it, so a
    // changed signature carries over to the pointer.
    decltype(&ULComplicationBudgetInitializeForAdmissionChecking) initialize = nullptr;
    decltype(&ULComplicationBudgetRelease) release = nullptr;
    decltype(&ULComplicationBudgetAdmissionCheck) admission = nullptr;
    decltype(&ULComplicationBudgetRemaining) remaining = nullptr;
    decltype(&ULComplicationBudgetMeteringStarted) started = nullptr;
    decltype(&ULComplicationBudgetMeteringStopped) stopped = nullptr;
    decltype(&ULComplicationBudgetMeteringCount) count = nullptr;
};

namespace {

KQ_LOG_HANDLE(usagePredictionLog, "com.orvane.usageprediction", "client")

struct Library {
    std::mutex mutex;
    // Set by the first attempt, even a failed one, so a missing library is looked for and logged
    // once until reset().
    bool opened = false;
    void* handle = nullptr;  // kept open for the process; only a test reset forgets it
    std::optional<std::string> notificationName;
    std::shared_ptr<const KQComplicationBudget::Entries> entries;
};

Library& libraryState() {
    // Allocated and never deleted, so it stays valid for objects destroyed late in process exit.
    // The test hook is added once, along with it.
    static Library* made = [] {
        auto* l = new Library();
        kq::detail::addTestResetHook([] { KQUsagePredictionTesting::reset(); });
        return l;
    }();
    return *made;
}

// Null when the library has no such symbol. For a variable, dlsym gives its address, so F is then
// a pointer to the variable's type.
template <class F>
F symbol(void* handle, const char* name) {
    return reinterpret_cast<F>(::dlsym(handle, name));
}

}  // namespace

// Opened once; the answers are read while opening.
static Library& library() {
    Library& l = libraryState();
    // Held across the load, so a second thread waits and then finds the finished answers.
    std::lock_guard lock(l.mutex);
    if (l.opened) return l;
    l.opened = true;
    std::string path = KQRoot::resolve(KQUsagePredictionLibraryPath);
    // RTLD_NOW makes unresolved functions fail here and not at a later call; RTLD_LOCAL keeps the
    // library's names out of the lookups of libraries loaded later.
    l.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!l.handle) {
        const char* reason = ::dlerror();
        KQLogError(usagePredictionLog(), "usage prediction unavailable: %{public}s", reason ? reason : "");
        return l;
    }
    if (auto name = symbol<const char* const*>(l.handle, "kComplicationPushLimitsResetNotification"); name && *name)
        l.notificationName = std::string(*name);
    KQComplicationBudget::Entries e;
    e.initialize = symbol<decltype(e.initialize)>(l.handle, "ULComplicationBudgetInitializeForAdmissionChecking");
    e.release = symbol<decltype(e.release)>(l.handle, "ULComplicationBudgetRelease");
    e.admission = symbol<decltype(e.admission)>(l.handle, "ULComplicationBudgetAdmissionCheck");
    e.remaining = symbol<decltype(e.remaining)>(l.handle, "ULComplicationBudgetRemaining");
    e.started = symbol<decltype(e.started)>(l.handle, "ULComplicationBudgetMeteringStarted");
    e.stopped = symbol<decltype(e.stopped)>(l.handle, "ULComplicationBudgetMeteringStopped");
    e.count = symbol<decltype(e.count)>(l.handle, "ULComplicationBudgetMeteringCount");
    // All or nothing: the budget methods call these pointers unchecked, so one missing symbol must
    // leave entries empty. The notification name does not depend on this.
    if (e.initialize && e.release && e.admission && e.remaining && e.started && e.stopped && e.count) l.entries = std::make_shared<const KQComplicationBudget::Entries>(e);
    return l;
}

std::optional<std::string> KQUsagePrediction::complicationPushLimitsResetNotificationName() {
    return library().notificationName;
}

std::shared_ptr<KQComplicationBudget> KQComplicationBudget::initializeForAdmissionChecking(bool admissionChecking) {
    Library& l = library();
    if (!l.entries) return nullptr;
    // make_shared cannot reach the protected constructor. If initialize returns null, this object
    // is destroyed on return and its destructor releases nothing.
    auto budget = std::shared_ptr<KQComplicationBudget>(new KQComplicationBudget());
    budget->entries_ = l.entries;
    budget->budget_ = budget->entries_->initialize(admissionChecking);
    return budget->budget_ ? budget : nullptr;
}

KQComplicationBudget::~KQComplicationBudget() {
    if (budget_) entries_->release(budget_);
}

bool KQComplicationBudget::admissionCheckOnComplicationForRemoteError(const std::string& bundleID, bool remote,
                                                                      KQErrorRef* error) {
    int32_t code = 0;
    bool admitted = entries_->admission(budget_, bundleID.c_str(), remote, &code);
    // A zero code clears *error, so a refusal at the push limit returns false with no error. The
    // caller may pass null for error.
    if (error) *error = code ? KQError::make(KQUsagePredictionErrorDomain, code) : nullptr;
    return admitted;
}

int32_t KQComplicationBudget::remainingComplicationUserInfoTransfersForBundleID(const std::string& bundleID) {
    return entries_->remaining(budget_, bundleID.c_str());
}

void KQComplicationBudget::meteringStartedOnComplicationCostDictionaryOnDate(const std::string& bundleID,
                                                                             const KQDictionary&, KQDate date) {
    entries_->started(budget_, bundleID.c_str(), date.timeIntervalSinceReferenceDate());
}

void KQComplicationBudget::meteringStoppedOnComplicationCostDictionaryOnDate(const std::string& bundleID,
                                                                             const KQDictionary&, KQDate date) {
    entries_->stopped(budget_, bundleID.c_str(), date.timeIntervalSinceReferenceDate());
}

int32_t KQComplicationBudget::meteringCountForBundleID(const std::string& bundleID) {
    return entries_->count(budget_, bundleID.c_str());
}

std::string KQComplicationBudget::description() const {
    return KQFormat("<KQComplicationBudget: %p>", static_cast<const void*>(this));
}

namespace KQUsagePredictionTesting {

void installLibrary(const std::string& libraryPath) {
    std::filesystem::path target = KQRoot::resolve(KQUsagePredictionLibraryPath);
    std::filesystem::create_directories(target.parent_path());
    // An earlier link must go first because create_symlink fails on an existing path; remove takes
    // away the link, not the library it points to. A library already opened stays in use until
    // reset().
    std::error_code ec;
    std::filesystem::remove(target, ec);
    std::filesystem::create_symlink(libraryPath, target);
}

void reset() {
    // The handle stays open: budgets handed out may still call into it.
    Library& l = libraryState();
    std::lock_guard lock(l.mutex);
    l.opened = false;
    l.handle = nullptr;
    l.notificationName.reset();
    // Drops this reference only; live budgets keep the table through entries_.
    l.entries.reset();
}

}  // namespace KQUsagePredictionTesting
