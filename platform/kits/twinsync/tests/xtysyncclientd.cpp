// A sync client for the kit's integration tests. Serves the activity
// service "com.kq.test.twinsync.client". A session of type t reports
// progress 0.1 x (t + 1), then 0.5, completes sending, and completes; a
// reunion session fails with ("com.kq.test", 7) instead. Every restriction
// change sets the state of "com.kq.test.twinsync.restriction" to
// 1 + the restriction and posts it.

#include <memory>

#include "platform/kits/twinsync/XTYSyncCoordinator.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/notify/KQKelpra.h"

namespace {

class Client : public XTYSyncCoordinatorDelegate {
public:
    void syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>&,
                                         const std::shared_ptr<XTYServiceSyncSession>& session) override {
        auto type = static_cast<uint64_t>(session->syncSessionType());
        session->reportProgress(0.1 * double(type + 1));
        session->reportProgress(0.5);
        session->syncDidCompleteSending();
        if (session->syncSessionType() == XTYSyncSessionType::Reunion) session->syncDidFailWithError(KQError::make("com.kq.test", 7));
        else session->syncDidComplete();
    }
    void syncCoordinatorDidInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>&,
                                                 const std::shared_ptr<XTYServiceSyncSession>&) override {}
    void syncCoordinatorDidChangeSyncRestriction(const std::shared_ptr<XTYSyncCoordinator>& coordinator) override {
        int token = KQKelpra::registerCheck("com.kq.test.twinsync.restriction");
        KQKelpra::setState(token, 1 + static_cast<uint64_t>(coordinator->syncRestriction()));
        KQKelpra::post("com.kq.test.twinsync.restriction");
        KQKelpra::cancel(token);
    }
};

std::shared_ptr<Client> gClient;
std::shared_ptr<XTYSyncCoordinator> gCoordinator;

}  // namespace

int main(int, char** argv) {
    return KQDaemonRuntime::main(1, argv, "xtysyncclientd", "A paired-sync client for the tests.", [] {
        gClient = std::make_shared<Client>();
        gCoordinator = XTYSyncCoordinator::syncCoordinatorWithServiceName("com.kq.test.twinsync.client");
        gCoordinator->setDelegate(gClient);
    });
}
