#pragma once

// The launch host of one state root: holds every configured daemon's
// service sockets and starts the daemon on the first connection (handing the
// sockets over), brokers system-wide notifications on "run/notify.sock",
// turns matching notifications and due activities into launch events, keeps
// daemons alive while their path condition holds, and stops them with
// SIGTERM on shutdown. Signals only processes it started itself.

#include <string>

namespace kq::host {

// Reads "<root>/System/Share/LaunchDaemons/*.plist" and the watch-support
// daemons' "<root>/System/Share/VeskaLaunchDaemons/*.plist" (switched as a
// group by the launcher's directory calls) and serves until SIGTERM
// or SIGINT. Prints one line on stdout once every socket is bound,
// "kqhostd ready root=<root> daemons=<count>", followed by " labels=<label>,..."
// when `listLabels`; the labels go to its log either way. The exit status
// is 0 after a clean shutdown.
int runLaunchHost(bool listLabels = false);

}  // namespace kq::host
