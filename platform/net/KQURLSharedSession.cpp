/*
 * The function-local static builds one ephemeral session, so concurrent first callers all get the
 * same object.
 */
#include "platform/net/KQURLSharedSession.h"

std::shared_ptr<KQURLSession> KQURLSessionSharedSession() {
    static const auto session = KQURLSession::sessionWithConfigurationDelegateDelegateQueue(
        KQURLSessionConfiguration::ephemeralSessionConfiguration(), nullptr, KQQueue::serial("com.orvane.net.shared-session"));
    return session;
}
