#include "contacts-sync/ZNTProgressReporter.h"

#include "contacts-sync/ZNTLog.h"
#include "platform/dispatch/KQClock.h"
#include "platform/launch/KQOSTransaction.h"

KQ_REGISTER_CLASS(ZNTProgressReporter)
KQ_REGISTER_CLASS(ZNTProgressTestifier)

void ZNTProgressReporter::setUp(std::shared_ptr<XTYServiceSyncSession> session) {
    session_ = std::move(session);
    start_ = KQClock::now(KQClockKind::Uptime);
}

std::shared_ptr<ZNTProgressReporter> ZNTProgressReporter::initWithSession(std::shared_ptr<XTYServiceSyncSession> session) {
    auto reporter = std::shared_ptr<ZNTProgressReporter>(new ZNTProgressReporter());
    reporter->setUp(std::move(session));
    return reporter;
}

void ZNTProgressReporter::doneForRealNotifyingTwinSync(bool notify) {
    auto transaction = KQOSTransaction::create("-[ZNTProgressReporter doneForRealNotifyingTwinSync:]");
    auto self = std::static_pointer_cast<ZNTProgressReporter>(shared_from_this());
    KQQueue::main()->async([self, notify, transaction] {
        if (self->calledDidComplete_ || !notify) return;
        self->calledDidComplete_ = true;
        KQLogDefault(ZNTPhoneLog(), "Declaring sync done to XTYServiceSyncSession.");
        if (self->session_) self->session_->syncDidComplete();
    });
}

std::shared_ptr<ZNTProgressTestifier> ZNTProgressTestifier::initWithSession(std::shared_ptr<XTYServiceSyncSession> session) {
    auto testifier = std::shared_ptr<ZNTProgressTestifier>(new ZNTProgressTestifier());
    testifier->setUp(std::move(session));
    return testifier;
}

void ZNTProgressTestifier::bearWitness(double progress) {
    if (auto s = session()) s->reportProgress(progress);
    if (progress < lastProgress_) {
        KQLogDefault(ZNTPhoneLog(),
                     "Progress went backwards (%.4f => %.4f). It's no big deal but I thought you might want to know.",
                     lastProgress_, progress);
    } else if (progress - lastProgress_ >= 0.02) {
        KQLogDefault(ZNTPhoneLog(), "Progress: %.4f", progress);
        lastProgress_ = progress;
    }
}
