/*
 * Puts two fake clients behind class names that are looked up at run time, and lets a test steer
 * and observe them. Each fake is made by its registrar's create function, so the test holds no
 * pointer to it; both sides meet in one process-wide Script instead. The install functions
 * register a class, the answer setters change what later calls do, and the counting functions read
 * what arrived. A fake copies its orders out of the Script under the mutex, then completes through
 * a queue with the mutex released.
 */
#include "platform/testing/KQTestSoftLinkedClients.h"

#include <memory>
#include <mutex>
#include <typeinfo>

#include "platform/core/KQObject.h"
#include "platform/core/KQShared.h"
#include "platform/kits/backup/JXManager.h"
#include "platform/kits/passes/QAFCompanionAgentConnection.h"

namespace {

// The defaults are repeated by hand in reset(); a field added here needs a line there too, or its
// value leaks into the next test.
struct Script {
    std::mutex mutex;
    bool agentCreatable = true;
    KQTestClientAnswer agentAnswer = KQTestClientAnswer::AtOnce;
    size_t unpairings = 0;
    KQTestClientAnswer backupAnswer = KQTestClientAnswer::AtOnce;
    KQErrorRef backupError;
    std::vector<KQUUID> backups;
    // Non-null while the class is registered; destroying the registrar takes the name away again.
    std::unique_ptr<kq::detail::ClassRegistrar> agentRegistrar;
    std::unique_ptr<kq::detail::ClassRegistrar> backupRegistrar;
};

Script& script() {
    // Allocated once and never freed, so a call during static destruction still finds a live
    // mutex. The reset hook is added in the same initializer, which makes it run once, on first
    // use of the script.
    static Script* s = [] {
        auto* made = new Script();
        kq::detail::addTestResetHook([] { KQTestSoftLinkedClients::reset(); });
        return made;
    }();
    return *s;
}

// Registered under the kit's class name, not its own C++ name.
class FakeCompanionAgentConnection : public KQObject, public QAFCompanionAgentConnectionProtocol {
public:
    static const KQClass* kqClass() {
        // The class description is made once per process. reset() drops only the registrar, so a
        // later install reuses this same class.
        static const KQClass* cls = KQClass::registerClass(QAFCompanionAgentConnectionClassName, KQObject::kqClass(),
                                                           typeid(FakeCompanionAgentConnection));
        return cls;
    }
    const KQClass* objectClass() const override { return kqClass(); }
    std::string className() const override { return kqClass()->name(); }

    static std::shared_ptr<KQObject> create() {
        Script& s = script();
        std::lock_guard lock(s.mutex);
        // Read at each creation, not at install, so flipping the flag also affects a class that is
        // already registered.
        if (!s.agentCreatable) return nullptr;
        return std::shared_ptr<FakeCompanionAgentConnection>(new FakeCompanionAgentConnection());
    }

    void handlePendingUnpairingWithCompletion(std::function<void(KQErrorRef)> completion) override {
        KQTestClientAnswer answer;
        {
            Script& s = script();
            std::lock_guard lock(s.mutex);
            // Counted before the answer is looked at, so a request left unanswered, or one without
            // a completion, still shows in the count.
            ++s.unpairings;
            answer = s.agentAnswer;
        }
        if (answer == KQTestClientAnswer::Never || !completion) return;
        KQQueue::global()->async([completion] { completion(nullptr); });
    }
};

class FakeBackupManager : public KQObject, public JXManagerProtocol {
public:
    static const KQClass* kqClass() {
        static const KQClass* cls =
            KQClass::registerClass(JXManagerClassName, KQObject::kqClass(), typeid(FakeBackupManager));
        return cls;
    }
    const KQClass* objectClass() const override { return kqClass(); }
    std::string className() const override { return kqClass()->name(); }

    static std::shared_ptr<KQObject> create() { return std::shared_ptr<FakeBackupManager>(new FakeBackupManager()); }

    void setUpWithQueue(KQQueueRef queue) override { queue_ = std::move(queue); }
    void createBackupForPairingIDCompletionHandler(const KQUUID& pairingID,
                                                   std::function<void(KQValue, KQErrorRef)> completion) override {
        KQTestClientAnswer answer;
        KQErrorRef error;
        {
            Script& s = script();
            std::lock_guard lock(s.mutex);
            s.backups.push_back(pairingID);
            answer = s.backupAnswer;
            error = s.backupError;
        }
        // The value is empty even on success; only the error tells the outcome. Without an earlier
        // setUpWithQueue the completion runs on the global queue.
        if (answer == KQTestClientAnswer::Never || !completion) return;
        (queue_ ? queue_ : KQQueue::global())->async([completion, error] { completion(KQValue(), error); });
    }

private:
    KQQueueRef queue_;
};

}  // namespace

namespace KQTestSoftLinkedClients {

void installCompanionAgentConnection(bool creatable) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    s.agentCreatable = creatable;
    // A second install keeps the registrar and changes only the flag: true and then false leaves
    // one registration whose create now returns null.
    if (!s.agentRegistrar) {
        s.agentRegistrar = std::make_unique<kq::detail::ClassRegistrar>(FakeCompanionAgentConnection::kqClass(),
                                                                        &FakeCompanionAgentConnection::create);
    }
}

void setCompanionAgentAnswer(KQTestClientAnswer answer) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    s.agentAnswer = answer;
}

size_t pendingUnpairingCount() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    return s.unpairings;
}

void installBackupManager() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    if (!s.backupRegistrar) {
        s.backupRegistrar =
            std::make_unique<kq::detail::ClassRegistrar>(FakeBackupManager::kqClass(), &FakeBackupManager::create);
    }
}

void setBackupAnswer(KQTestClientAnswer answer, KQErrorRef error) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    s.backupAnswer = answer;
    // Stays in force for later backups until set again or reset; one failure does not use it up.
    s.backupError = std::move(error);
}

std::vector<KQUUID> backupRequests() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    return s.backups;
}

void reset() {
    Script& s = script();
    // Declared outside the locked block so the registrars are destroyed after the mutex is
    // released. create() takes the same mutex, so unregistering must not depend on it being free
    // while held here.
    std::unique_ptr<kq::detail::ClassRegistrar> agent, backup;
    {
        std::lock_guard lock(s.mutex);
        agent = std::move(s.agentRegistrar);
        backup = std::move(s.backupRegistrar);
        s.agentCreatable = true;
        s.agentAnswer = KQTestClientAnswer::AtOnce;
        s.unpairings = 0;
        s.backupAnswer = KQTestClientAnswer::AtOnce;
        s.backupError = nullptr;
        s.backups.clear();
    }
}

}  // namespace KQTestSoftLinkedClients
