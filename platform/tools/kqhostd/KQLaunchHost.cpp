/*
 * Runs daemons from their launch property lists and serves a broker socket for notifications,
 * shared states and control of the jobs. One thread does it all: run() binds the sockets, then
 * repeats loopOnce(), which waits in poll, reaps ended children, handles client frames and service
 * connections and runs the timers. Connections, events and keep-alive rules lead to startJob();
 * the daemon inherits its sockets, checks in on the broker and is sent the events held for it.
 * Broken broker connections are first marked and dropped between steps, so code still using one is
 * not left with a dangling reference.
 */
#include "platform/tools/kqhostd/KQLaunchHost.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/ipc/KQSocketFrames.h"
#include "platform/launch/KQLaunchConfiguration.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQProcessTable.h"
#include "platform/log/KQLog.h"
#include "platform/tools/KQToolSupport.h"
#include "platform/tools/kqhostd/KQHostActivities.h"

extern char** environ;

namespace kq::host {
namespace {

using kq::detail::SocketFrameBuffer;

KQ_LOG_HANDLE(hostLog, "com.kq.kqhostd", "host")

constexpr const char* kActivityStream = "com.kq.activity";
using kq::tools::monotonicSeconds;
// Read end of the signal pipe: a signal becomes a byte here, so the loop handles it as ordinary
// input and not inside a handler.
int gSignalRead = -1;

// What the host knows of one daemon, running or not. The pid and brokerConnection together decide
// whether an event is sent at once, held, or held with a start.
struct Job {
    KQLaunchConfiguration config;
    // Its matching rules change at run time through "matching-set". That changes this copy alone,
    // so a host restart brings back the rules of the property list.
    std::string configPath;  // the launch property list it was read from
    bool disabled = false;
    // 0 while not running. Set right after fork and cleared when the child is reaped, so a process
    // that has ended but is not yet reaped still counts as running.
    pid_t pid = 0;
    int brokerConnection = -1;  // the checked-in line of the running process
    struct ServiceSocket {
        std::string service;
        std::string path;
        int fd;
    };
    std::vector<ServiceSocket> serviceSockets;
    // Connections the host took and checked, handed to the daemon it starts for them.
    struct Accepted {
        std::string service;
        int fd;
    };
    std::vector<Accepted> accepted;
    // An event that could not be sent yet; "checkin" delivers these in the order they came.
    struct HeldEvent {
        std::string stream;
        KQDictionary event;
        bool registered;  // for an activity registered at run time
    };
    std::vector<HeldEvent> heldEvents;
    // Next run of each activity from the configuration, by identifier, on the activityNow() clock.
    // Unlike the registered ones these are not saved.
    std::map<std::string, double> activityDue;
    RegisteredActivities registered;
    // On the plain monotonic clock, not activityNow(), so moving the activity clock ahead does not
    // shorten a throttle.
    double notBefore = 0;  // throttles restarts of a daemon that keeps dying
};

// One broker client. The buffer keeps a frame that has arrived in part until the rest comes; the
// outbox keeps what the socket has not taken yet.
struct Connection {
    int fd;
    KQPeerIdentity peer;
    SocketFrameBuffer buffer;
    kq::detail::SocketOutbox outbox;
    std::map<int64_t, std::string> registrations;  // client token id -> name
    bool listensDistributed = false;
};

class Host {
public:
    explicit Host(bool listLabels) : listLabels_(listLabels) {}

    int run() {
        // Installed before a daemon can start, so the end of the first child is already seen
        // through the pipe.
        gSignalRead = kq::tools::installSignalPipe({SIGCHLD, SIGTERM, SIGINT}, SA_RESTART);
        if (gSignalRead < 0) return 1;
        // Writing to a client that has gone then fails with an error instead of ending the host.
        std::signal(SIGPIPE, SIG_IGN);
        KQLogAddFileSink(KQRootLogPath("kqhostd"));

        loadJobs();
        auto brokerPath = kq::detail::runSocketPath("notify.sock");
        if (!brokerPath || (broker_ = kq::detail::socketListen(*brokerPath)) < 0) {
            std::fprintf(stderr, "kqhostd: cannot serve notifications under %s\n", KQRoot::path().c_str());
            return 1;
        }
        brokerPath_ = *brokerPath;
        std::string labels;
        for (const auto& job : jobs_) labels += (labels.empty() ? "" : ",") + job->config.label;
        // Printed once the service sockets and the broker are bound, so whoever waits for this
        // line can connect right after it. The flush matters when stdout is a pipe, where the line
        // would otherwise stay in the buffer.
        std::printf("kqhostd ready root=%s daemons=%zu%s\n", KQRoot::path().c_str(), jobs_.size(),
                    listLabels_ ? (" labels=" + labels).c_str() : "");
        std::fflush(stdout);
        KQLogDefault(hostLog(), "serving %d launch configurations under %{public}@: %{public}@", int(jobs_.size()),
                     KQRoot::path(), labels);

        for (const auto& job : jobs_)
            if (job->config.runAtLoad) startJob(*job, "load");
        while (!stopping_) loopOnce();
        shutdown();
        return 0;
    }

private:
    // The watch-support daemons' folder is switched on and off as one group
    // through the launcher's directory calls.
    void loadJobs() {
        // Shared by both folders: a label found in the first one wins over the same label in the
        // second.
        std::set<std::string> labels;
        for (const char* folder : {"/System/Share/LaunchDaemons", "/System/Share/VeskaLaunchDaemons"})
            loadJobs(KQRoot::resolve(folder), labels);
    }

    void loadJobs(const std::string& folder, std::set<std::string>& labels) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return;
        std::vector<std::string> names;
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            // The length test leaves out a file called just ".plist".
            if (name.size() > 6 && name.ends_with(".plist")) names.push_back(name);
        }
        ::closedir(dir);
        // readdir gives no fixed order. Sorting makes the start order, and which of two files with
        // the same label is kept, the same on each run.
        std::sort(names.begin(), names.end());
        const std::string marker = KQRoot::resolve(KQLaunchPhoneRoleMarkerPath);
        for (const auto& name : names) {
            if (folder + "/" + name == marker) {
                KQLogDebug(hostLog(), "%{public}@ is the phone-role marker, not a launch configuration", name);
                continue;
            }
            std::string error;
            auto config = KQLaunchConfiguration::read(folder + "/" + name, &error);
            // insert() is reached only when the file could be read, and it reserves the label,
            // which is what lets jobNamed() stop at its first match.
            if (!config || !labels.insert(config->label).second) {
                KQLogError(hostLog(), "skipped %{public}@: %{public}@", name, config ? "duplicate label" : error);
                continue;
            }
            auto job = std::make_unique<Job>();
            job->config = std::move(*config);
            job->configPath = folder + "/" + name;
            job->disabled = job->config.disabled;
            if (!job->disabled) bindServices(*job);
            // Configured activities first fall due one full interval after the host has loaded
            // them: an interval of 3600 read at 50 gives 3650. A host restart begins that count
            // again, while registered activities keep their saved due times.
            const double now = activityNow();
            for (const auto& activity : job->config.activities)
                job->activityDue[activity.identifier] = now + activity.interval;
            job->registered = loadActivities(job->config.label, now);
            jobs_.push_back(std::move(job));
        }
    }

    // A disabled job's services are not bound, so its clients fail at once
    // instead of waiting on a socket nobody will accept from.
    void bindServices(Job& job) {
        for (const auto& service : job.config.services) {
            auto path = kq::detail::qipcSocketPath(service);
            int fd = path ? kq::detail::socketListen(*path) : -1;
            if (fd < 0) {
                KQLogError(hostLog(), "cannot hold the socket of %{public}@", service);
                // The job is kept with its other services; only this one cannot start it.
                continue;
            }
            job.serviceSockets.push_back({service, *path, fd});
        }
    }

    void unbindServices(Job& job) {
        // The path is removed as well as the descriptor, since a running daemon may still hold its
        // own copy of the listening socket.
        for (const auto& socket : job.serviceSockets) {
            ::close(socket.fd);
            ::unlink(socket.path.c_str());
        }
        job.serviceSockets.clear();
    }

    // ---- the loop

    void loopOnce() {
        // The order is fixed and the code after poll relies on it: signals at 0, the broker at 1,
        // connections from 2 up to firstService, then service sockets. Entry i of the last group
        // belongs to serviceOwners[i - firstService].
        std::vector<pollfd> fds;
        std::vector<std::pair<Job*, int>> serviceOwners;
        fds.push_back({gSignalRead, POLLIN, 0});
        fds.push_back({broker_, POLLIN, 0});
        for (const auto& c : connections_)
            fds.push_back({c->fd, short(POLLIN | (c->outbox.empty() ? 0 : POLLOUT)), 0});
        size_t firstService = fds.size();
        const double now = monotonicSeconds();
        for (const auto& job : jobs_) {
            // A running daemon accepts by itself; a throttled one waits for the timer.
            if (job->pid != 0 || job->disabled || now < job->notBefore) continue;
            for (const auto& socket : job->serviceSockets) {
                fds.push_back({socket.fd, POLLIN, 0});
                serviceOwners.emplace_back(job.get(), socket.fd);
            }
        }
        int r = ::poll(fds.data(), fds.size(), pollTimeoutMs());
        if (r < 0 && errno != EINTR) {
            // An interrupted poll is harmless and simply falls through; another error ends the
            // loop, and run() goes on to the orderly shutdown.
            stopping_ = true;
            return;
        }
        if (fds[0].revents & POLLIN) drainSignals();
        if (fds[1].revents & POLLIN) acceptBrokerClient();
        // Collected as numbers before the first read, because handling one client can lead to
        // another being dropped. readConnection() looks each number up again and ignores one that
        // is gone.
        std::vector<int> readable;
        for (size_t i = 2; i < firstService; ++i) {
            if (fds[i].revents & POLLOUT) flush(fds[i].fd);
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) readable.push_back(fds[i].fd);
        }
        dropBroken();
        for (int fd : readable) {
            // Dropping after each client keeps the next one's handling from counting a connection
            // that has just failed.
            readConnection(fd);
            dropBroken();
        }
        dropStalled();
        for (size_t i = firstService; i < fds.size(); ++i)
            if (fds[i].revents & POLLIN) {
                Job* job = serviceOwners[i - firstService].first;
                // Checked again because a signal or a client message handled earlier in this pass
                // may have started the daemon, which then accepts from the inherited socket
                // itself.
                if (job->pid == 0) connectionArrived(*job, serviceOwners[i - firstService].second);
            }
        runTimers();
        dropBroken();
    }

    // The timers have no exact deadlines: while something may become due the loop looks five times
    // a second, otherwise once. An activity can therefore run up to about 200 ms late. Signals and
    // sockets end the wait early.
    int pollTimeoutMs() const {
        bool anyTimer = false;
        for (const auto& c : connections_)
            if (!c->outbox.empty()) anyTimer = true;
        const double now = monotonicSeconds();
        for (const auto& job : jobs_)
            if (now < job->notBefore || job->config.keepAlive || !job->config.keepAlivePaths.empty() || !job->activityDue.empty() ||
                !job->registered.empty() || !job->heldEvents.empty())
                anyTimer = true;
        return anyTimer ? 200 : 1000;
    }

    void drainSignals() {
        unsigned char b;
        while (::read(gSignalRead, &b, 1) == 1) {
            if (b == SIGTERM || b == SIGINT) stopping_ = true;
        }
        // Done once after the pipe is drained, since reapChildren() collects every ended child
        // whatever the number of bytes read.
        reapChildren();
    }

    void reapChildren() {
        int status = 0;
        pid_t pid;
        // Several children can end behind a single SIGCHLD, so this goes on until waitpid has none
        // left to report.
        while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
            KQProcessTable::unregisterStartedProcess(pid);
            for (auto& job : jobs_) {
                if (job->pid != pid) continue;
                job->pid = 0;
                // Cleared along with the pid. The dead daemon's connection may still be in
                // connections_ until its end is read, and events must not be sent into it.
                job->brokerConnection = -1;
                bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
                // A crash or a non-zero status holds the next start back for half a second. A
                // clean exit without keep-alive sets no delay, so a waiting connection can start
                // the daemon again at once.
                if (!clean) job->notBefore = monotonicSeconds() + 0.5;
                // A job kept alive that ends at once must not spin.
                else if (job->config.keepAlive) job->notBefore = monotonicSeconds() + 1;
                KQLogDefault(hostLog(), "%{public}@ (%d) ended: %{public}@", job->config.label, int(pid),
                             std::string(WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                             : "status " + std::to_string(WEXITSTATUS(status))));
            }
        }
    }

    // Activities count on a clock of their own, which the root's owner may
    // move ahead ("advance-activities"), so a test sees a day's activity fall
    // due without waiting for it.
    double activityNow() const { return monotonicSeconds() + activityOffset_; }

    void runTimers() {
        const double now = activityNow();
        for (auto& job : jobs_) {
            for (auto& [identifier, due] : job->activityDue) {
                if (now < due) continue;
                double interval = 0;
                for (const auto& a : job->config.activities)
                    if (a.identifier == identifier) interval = a.interval;
                // Counted from now and not from the old due time, so missed runs are not made up:
                // due at 100 with interval 60 but seen at 250 gives one event and a next run at
                // 310.
                due = now + interval;
                deliverEvent(*job, kActivityStream, {{"Activity", identifier}});
            }
            runRegistered(*job, now);
            // Takes up starts that startJob() declined earlier because of the throttle. Held
            // events go first and need no keep-alive rule.
            if (job->pid == 0 && !job->disabled && monotonicSeconds() >= job->notBefore) {
                if (!job->heldEvents.empty()) startJob(*job, "held event");
                else if (keepAliveHolds(*job)) startJob(*job, "keep-alive");
            }
        }
    }

    // Delivers the registered activities that are due. One that does not repeat is forgotten as
    // soon as its event is sent or held, and the file is written at most once for the whole pass.
    void runRegistered(Job& job, double now) {
        bool changed = false;
        for (auto it = job.registered.begin(); it != job.registered.end();) {
            if (now < it->second.due) {
                ++it;
                continue;
            }
            // Must come before the erase below, which ends the life of the key used here.
            deliverEvent(job, kActivityStream, {{"Activity", it->first}}, true);
            changed = true;
            if (it->second.interval > 0) {
                it->second.due = now + it->second.interval;
                ++it;
            } else {
                it = job.registered.erase(it);
            }
        }
        if (changed) saveActivities(job.config.label, job.registered);
    }

    // One fulfilled path is enough. Each path carries the state wanted of it: with true the job is
    // kept running while the path exists, with false while it does not.
    bool keepAliveHolds(const Job& job) const {
        if (job.config.keepAlive) return true;
        for (const auto& [path, want] : job.config.keepAlivePaths) {
            struct stat st {};
            bool exists = ::stat(KQRoot::resolve(path).c_str(), &st) == 0;
            if (exists == want) return true;
        }
        return false;
    }

    // ---- daemons

    // A service that names an entitlement starts its daemon only for a caller
    // holding it: anyone may connect, and starting a daemon is work done for
    // the caller before the daemon itself can refuse it. The host takes the
    // connection, checks the caller and hands the connection over.
    void connectionArrived(Job& job, int listener) {
        const auto socket = std::ranges::find(job.serviceSockets, listener, &Job::ServiceSocket::fd);
        // A "disable" handled earlier in the same pass may have closed this listener after poll
        // reported it.
        if (socket == job.serviceSockets.end()) return;
        const auto required = job.config.serviceEntitlements.find(socket->service);
        // Without a required entitlement the connection is left in the listener's queue; the
        // daemon inherits that socket and accepts it itself.
        if (required == job.config.serviceEntitlements.end()) return startJob(job, "connection");
        const int fd = kq::detail::socketAccept(listener);
        if (fd < 0) return;
        const auto caller = kq::detail::socketPeerIdentity(fd);
        // The daemon greets the caller once it serves it: a caller that spoke before is refused here already.
        if (caller && kq::detail::socketPeerSpokeFirst(fd, *caller)) {
            ::close(fd);
            return;
        }
        if (!caller || !caller->hasBooleanEntitlement(required->second)) {
            KQCallerLogError(hostLog(),
                             "did not start %{public}@ for %{public}@ on %{public}@: it lacks the %{public}@ entitlement",
                             job.config.label, caller ? caller->description() : std::string("a process gone"),
                             socket->service, required->second);
            ::close(fd);
            return;
        }
        // Added before startJob(), which builds the child's descriptor list from it. The child
        // gets its own copies at fork, so the host closes its own below whether or not the start
        // worked.
        job.accepted.push_back({socket->service, fd});
        startJob(job, "connection");
        // Not started (stopping, throttled, a failed fork): the caller sees its connection end.
        for (const auto& a : job.accepted) ::close(a.fd);
        job.accepted.clear();
    }

    // Starts the job's program unless it runs, is disabled, is throttled or the host is stopping.
    // It returns silently in those cases, so callers keep what they need delivered: events stay in
    // heldEvents, and runTimers() tries again.
    void startJob(Job& job, const char* why) {
        // A job kept alive is not started again while the host shuts down.
        if (job.pid != 0 || job.disabled || stopping_) return;
        if (monotonicSeconds() < job.notBefore) return;
        // Everything the child needs is made before fork.
        std::vector<std::string> env;
        std::string fdList;
        // The numbers promised here must match the order of sources below. With services a and b
        // and one accepted connection for a, the child is told "a=3;b=4" and "a=5", and finds
        // those sockets at descriptors 3, 4 and 5.
        int nextFd = 3;
        for (const auto& socket : job.serviceSockets) {
            if (!fdList.empty()) fdList += ";";
            fdList += socket.service + "=" + std::to_string(nextFd++);
        }
        std::string acceptedList;
        for (const auto& a : job.accepted) {
            if (!acceptedList.empty()) acceptedList += ";";
            acceptedList += a.service + "=" + std::to_string(nextFd++);
        }
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            // The host's own values of these must not reach a daemon. Most are set anew below, but
            // KQ_ACCEPTED_FDS is set only when there is a connection to hand over, and
            // KQ_SCHEDULER not at all.
            for (const char* drop : {"KQ_ROOT=", "KQ_TRANSPORT=", "KQ_SOCKET_FDS=", "KQ_ACCEPTED_FDS=", "KQ_LAUNCH_LABEL=",
                                     "KQ_IDLE_EXIT_SECONDS=", "KQ_SCHEDULER="})
                if (entry.starts_with(drop)) entry.clear();
            if (!entry.empty()) env.push_back(entry);
        }
        env.push_back("KQ_ROOT=" + KQRoot::path());
        env.push_back("KQ_TRANSPORT=sockets");
        env.push_back("KQ_SOCKET_FDS=" + fdList);
        if (!acceptedList.empty()) env.push_back("KQ_ACCEPTED_FDS=" + acceptedList);
        env.push_back("KQ_LAUNCH_LABEL=" + job.config.label);
        char idle[64];
        std::snprintf(idle, sizeof idle, "%g", job.config.idleExitSeconds);
        env.push_back(std::string("KQ_IDLE_EXIT_SECONDS=") + idle);
        // These point into the strings of env and args, so neither vector may change from here
        // until execve.
        std::vector<char*> envp, argv;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        // The configuration's program runs; its arguments are only the argument vector.
        const std::string program = job.config.program;
        std::vector<std::string> args = job.config.arguments;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string outPath = KQRootLogPath(job.config.label + ".stderr");
        // Listening sockets first, then accepted connections: the same order as the numbering
        // above.
        std::vector<int> sources;
        for (const auto& socket : job.serviceSockets) sources.push_back(socket.fd);
        for (const auto& a : job.accepted) sources.push_back(a.fd);
        // Taken before fork, so that the child can tell whether its parent is still this process.
        pid_t parent = ::getpid();

        pid_t pid = ::fork();
        if (pid < 0) {
            KQLogError(hostLog(), "cannot start %{public}@", job.config.label);
            // Keeps a failing fork from being retried on each pass of the loop.
            job.notBefore = monotonicSeconds() + 1;
            return;
        }
        if (pid == 0) {
            // A daemon never outlives its host.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // The host may have ended before prctl took effect, in which case no death signal
            // would come. A changed parent shows that.
            if (::getppid() != parent) ::_exit(1);
            // An ignored signal stays ignored across execve, so without this the daemon would
            // inherit the host's ignored SIGPIPE.
            kq::tools::restoreDefaultSignals({SIGCHLD, SIGTERM, SIGINT, SIGPIPE});
            // Takes both stdout and stderr, and appends, so a restart keeps what the previous run
            // wrote.
            int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            // Lift the sockets above the target numbers first so none is overwritten.
            std::vector<int> lifted;
            // With sources 5 and 3, copying 5 straight to 3 would replace the second socket before
            // its turn. The copies from 100 up are close-on-exec and serve only as a stopover.
            for (int fd : sources) lifted.push_back(::fcntl(fd, F_DUPFD_CLOEXEC, 100));
            if (devnull >= 0) ::dup2(devnull, 0);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            // dup2 leaves close-on-exec off on the new number, so these descriptors survive
            // execve. The close_range after it shuts everything above them, which includes the
            // host's other sockets.
            for (size_t i = 0; i < lifted.size(); ++i) ::dup2(lifted[i], int(3 + i));
            ::close_range(unsigned(3 + lifted.size()), ~0u, 0);
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        // Children are reaped on this same thread, so even a child that ends at once is still
        // matched to its job later.
        job.pid = pid;
        // For a program without a slash find_last_of gives npos, and npos + 1 is 0, so the whole
        // name is taken.
        std::string shortName = job.config.program.substr(job.config.program.find_last_of('/') + 1);
        KQProcessTable::registerStartedProcess(pid, shortName);
        KQLogDefault(hostLog(), "started %{public}@ (%d) for %{public}@", job.config.label, int(pid),
                     std::string(why));
    }

    // Sends the event to a daemon that is checked in, holds it for one that is not, and starts one
    // that is not running. A disabled job loses the event.
    void deliverEvent(Job& job, const std::string& stream, const KQDictionary& event, bool registered = false) {
        if (job.disabled) return;
        if (job.pid != 0 && job.brokerConnection >= 0) {
            KQDictionary message{{"op", "event"}, {"stream", stream}, {"event", event}};
            // Tells the daemon's scheduler, not the stream's handler, to take it.
            if (registered) message.set("registered", true);
            // When the send fails the event falls through to heldEvents and waits for the next
            // check-in.
            if (send(job.brokerConnection, message)) return;
        }
        // Held until the daemon checks in; starts it when it is not running.
        job.heldEvents.push_back({stream, event, registered});
        // The event is stored first, so it is not lost if the start is declined.
        if (job.pid == 0) startJob(job, "launch event");
    }

    // ---- broker

    void acceptBrokerClient() {
        int fd = kq::detail::socketAccept(broker_);
        if (fd < 0) return;
        // A peer that is not admitted never becomes a Connection, so each one in the list has a
        // known identity.
        auto peer = kq::detail::socketAdmitPeer(fd);
        if (!peer) {
            ::close(fd);
            return;
        }
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->peer = std::move(*peer);
        connections_.push_back(std::move(c));
    }

    Connection* connection(int fd) {
        for (auto& c : connections_)
            if (c->fd == fd) return c.get();
        return nullptr;
    }

    // Jobs let go of the descriptor before it is closed. Its number can be given to the next
    // client, which would otherwise be sent the daemon's events.
    void dropConnection(int fd) {
        for (auto& job : jobs_)
            if (job->brokerConnection == fd) job->brokerConnection = -1;
        connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                          [fd](const auto& c) { return c->fd == fd; }),
                           connections_.end());
        ::close(fd);
    }

    // Only what the connected process itself sent is handled.
    void readConnection(int fd) {
        Connection* c = connection(fd);
        if (!c) return;
        auto status = kq::detail::socketReceive(fd, c->buffer, &c->peer);
        if (status == kq::detail::SocketReceiveStatus::Nothing) return;
        if (status != kq::detail::SocketReceiveStatus::Received) {
            dropConnection(fd);
            return;
        }
        // One read can bring several frames or only part of one. Whole frames are handled in turn,
        // and a remainder stays in the buffer for the next read.
        for (;;) {
            bool oversized = false;
            auto frame = c->buffer.next(oversized);
            if (oversized) {
                KQCallerLogError(hostLog(), "dropped %{public}@: oversized frame", c->peer.description());
                dropConnection(fd);
                return;
            }
            if (!frame) return;
            auto message = kq::detail::decodeSocketDictionary(*frame);
            if (!message) {
                KQCallerLogError(hostLog(), "dropped %{public}@: malformed frame", c->peer.description());
                dropConnection(fd);
                return;
            }
            // The reference stays valid throughout, because handling a message only marks
            // connections as broken and does not erase them.
            handle(*c, *message);
            // A client we cannot answer gets nothing more handled.
            if (!connection(fd) || isBroken(fd)) return;
        }
    }

    bool isBroken(int fd) const { return std::find(broken_.begin(), broken_.end(), fd) != broken_.end(); }

    void markBroken(int fd) {
        if (!isBroken(fd)) broken_.push_back(fd);
    }

    // Never blocks: what the socket does not take now waits in the
    // connection's outbox. A failed send, a full outbox or one that took
    // nothing for the send time-out marks the connection for dropping once
    // the current work is done.
    bool send(int fd, const KQDictionary& message) {
        Connection* c = connection(fd);
        if (!c || isBroken(fd)) return false;
        auto frame = kq::detail::encodeSocketDictionary(message);
        // True means the frame is queued and the socket has not failed, not that the client has
        // read it. Leftover bytes make loopOnce() ask for POLLOUT and go out through flush().
        if (frame && c->outbox.add(*frame) && c->outbox.flush(fd)) return true;
        KQCallerLogError(hostLog(), "dropped %{public}@: it does not take its answers", c->peer.description());
        markBroken(fd);
        return false;
    }

    void flush(int fd) {
        Connection* c = connection(fd);
        if (c && !c->outbox.flush(fd)) markBroken(fd);
    }

    void dropStalled() {
        for (const auto& c : connections_)
            if (c->outbox.stalledSeconds() > kq::detail::kSocketSendTimeOutSeconds) {
                KQCallerLogError(hostLog(), "dropped %{public}@: it took nothing for the send time-out",
                                 c->peer.description());
                markBroken(c->fd);
            }
        dropBroken();
    }

    void dropBroken() {
        // Taken out as a whole first, so the list is empty again before connections are closed.
        auto broken = std::move(broken_);
        broken_.clear();
        for (int fd : broken)
            if (connection(fd)) dropConnection(fd);
    }

    // Repeats the request's "rid", by which the sender can match the answer to its question.
    void reply(Connection& c, const KQDictionary& request, KQDictionary answer = {}) {
        answer.set("op", "reply");
        answer.set("rid", request.get("rid").integerValue());
        send(c.fd, answer);
    }

    Job* jobNamed(const std::string& label) {
        for (auto& job : jobs_)
            if (job->config.label == label) return job.get();
        return nullptr;
    }

    // Answers each request through reply(). Identity checks use c.peer and c.fd, not what the
    // message says of its sender.
    void handle(Connection& c, const KQDictionary& m) {
        const std::string op = m.get("op").stringValue();
        const std::string name = m.get("name").stringValue();
        if (op == "hello") {
            reply(c, m);
        } else if (op == "post") {
            // Answered first, because the poster may have registered for the same name: it then
            // gets its reply ahead of the "fire".
            reply(c, m);
            post(name);
        } else if (op == "dn-listen") {
            c.listensDistributed = true;
            reply(c, m);
        } else if (op == "dn-post") {
            reply(c, m);
            postDistributed(c, name, m.get("userInfo").dictionaryValue(), m.get("immediate").boolValue());
        } else if (op == "register") {
            // Registering an id again replaces its name. An empty name is answered too but
            // registers nothing.
            if (!name.empty()) c.registrations[m.get("id").integerValue()] = name;
            reply(c, m);
        } else if (op == "cancel") {
            c.registrations.erase(m.get("id").integerValue());
            reply(c, m);
        } else if (op == "set") {
            // States live in memory for as long as the host runs, and "get" answers 0 for a name
            // that was never set.
            if (!name.empty()) states_[name] = m.get("state").unsignedValue();
            reply(c, m);
        } else if (op == "get") {
            auto it = states_.find(name);
            reply(c, m, {{"state", it == states_.end() ? uint64_t(0) : it->second}});
        } else if (op == "checkin") {
            // Only the process this host started under the label gets its events.
            Job* job = jobNamed(m.get("label").stringValue());
            bool ok = job && job->pid != 0 && job->pid == c.peer.pid;
            if (ok) job->brokerConnection = c.fd;
            // Goes out before the held events, so the daemon knows it is checked in when the first
            // one arrives.
            reply(c, m, {{"ok", ok}});
            if (ok) {
                // Moved out first: deliverEvent() puts an event back into heldEvents when the send
                // fails, and looping over a vector that grows would not be valid.
                auto held = std::move(job->heldEvents);
                job->heldEvents.clear();
                for (auto& h : held) deliverEvent(*job, h.stream, h.event, h.registered);
            }
        } else if (op == "activity-register" || op == "activity-unregister") {
            // Only for the label the sending process checked in under.
            Job* job = jobNamed(m.get("label").stringValue());
            const std::string identifier = m.get("identifier").stringValue();
            // The pid alone is not enough: the request must also come over the very connection
            // that checked in.
            bool ok = job && job->pid != 0 && job->pid == c.peer.pid && job->brokerConnection == c.fd &&
                      !identifier.empty();
            if (ok) {
                if (op == "activity-register")
                    job->registered[identifier] =
                        activityFromCriteria(m.get("criteria").dictionaryValue(), activityNow());
                else
                    job->registered.erase(identifier);
                // The answer now tells whether the set reached its file. The host's own copy has
                // changed either way.
                ok = saveActivities(job->config.label, job->registered);
            }
            reply(c, m, {{"ok", ok}});
        } else if (op == "matching-set") {
            // A daemon changes only its own launch events, and only once checked in.
            Job* job = jobNamed(m.get("label").stringValue());
            const std::string stream = m.get("stream").stringValue();
            const std::string event = m.get("event").stringValue();
            const std::string notification = m.get("notification").stringValue();
            bool ok = job && job->pid != 0 && job->pid == c.peer.pid && job->brokerConnection == c.fd &&
                      !stream.empty() && !event.empty();
            if (ok) {
                // The old rule for this stream and event goes first, so setting it twice leaves
                // one rule. Rules that name a service are left alone, and an empty notification
                // just removes.
                std::erase_if(job->config.matching, [&](const KQLaunchMatchingRule& rule) {
                    return rule.service.empty() && rule.stream == stream && rule.eventName == event;
                });
                if (!notification.empty()) job->config.matching.push_back({stream, event, notification, ""});
            }
            reply(c, m, {{"ok", ok}});
        } else if (op == "enable" || op == "disable") {
            // Only processes of the root's owner may flip a job.
            Job* job = jobNamed(m.get("label").stringValue());
            // An unknown label and a caller who is not the owner get the same answer.
            bool allowed = job && fromRootOwner(c);
            if (allowed) setDisabled(*job, op == "disable");
            reply(c, m, {{"ok", allowed}});
        } else if (op == "enable-directory" || op == "disable-directory") {
            reply(c, m, {{"result", int64_t(setDirectoryDisabled(c, m.get("path").stringValue(),
                                                                 op == "disable-directory"))}});
        } else if (op == "wake") {
            // The watch simulator: start whoever serves a device-link service.
            bool allowed = fromRootOwner(c);
            const std::string service = m.get("service").stringValue();
            bool found = false;
            // Goes through all jobs without stopping at the first match, so each enabled job with
            // a rule for the service gets its event.
            for (auto& job : jobs_)
                for (const auto& rule : job->config.matching)
                    if (allowed && !service.empty() && rule.service == service && !job->disabled) {
                        found = true;
                        deliverEvent(*job, rule.stream, {{KQLaunchEventNameKey, rule.eventName}, {"Service", rule.service}});
                    }
            // Or a daemon with the service's wake-up connection service: the
            // device link connects to that, which starts the daemon.
            std::string wakeService;
            // The second way is tried only when no rule matched. For a service "a" it looks for an
            // enabled job offering "a-qlxwake" and names that in the answer; nothing is started
            // here.
            if (!found && allowed && !service.empty()) {
                const std::string candidate = service + "-qlxwake";
                if (std::ranges::any_of(jobs_, [&](const auto& job) {
                        return !job->disabled && std::ranges::find(job->config.services, candidate) !=
                                                     job->config.services.end();
                    }))
                    wakeService = candidate;
            }
            KQDictionary answer{{"ok", found || !wakeService.empty()}};
            if (!wakeService.empty()) answer.set("wakeService", wakeService);
            reply(c, m, answer);
        } else if (op == "advance-activities") {
            // A test's jump ahead in time: only processes of the root's owner, forward only.
            const KQValue seconds = m.get("seconds");
            // An infinite or NaN offset would stay in activityOffset_ and spoil all later due
            // times, so it is refused along with negative ones.
            const bool allowed = fromRootOwner(c) && seconds.isNumber() && std::isfinite(seconds.doubleValue()) &&
                                 seconds.doubleValue() >= 0;
            if (allowed) {
                activityOffset_ += seconds.doubleValue();
                KQLogDefault(hostLog(), "activity clock moved ahead %g s", seconds.doubleValue());
            }
            reply(c, m, {{"ok", allowed}});
            // Runs what has just fallen due without waiting for the end of the loop pass. The
            // reply is already queued by then.
            if (allowed) runTimers();
        } else if (op == "status") {
            // A child may have ended before its SIGCHLD was drained: report what really runs.
            reapChildren();
            KQArray list;
            // Lists every loaded job, with pid 0 for one that is not running.
            for (const auto& job : jobs_)
                list.add(KQDictionary{{"label", job->config.label},
                                      {"pid", int64_t(job->pid)},
                                      {"disabled", job->disabled}});
            reply(c, m, {{"jobs", list}});
        } else {
            reply(c, m, {{"error", "unknown op"}});
        }
    }

    // Read from the root folder on each call. If the folder cannot be read, nobody counts as its
    // owner.
    static bool fromRootOwner(const Connection& c) {
        struct stat rootStat {};
        return ::stat(KQRoot::path().c_str(), &rootStat) == 0 && c.peer.uid == rootStat.st_uid;
    }

    void setDisabled(Job& job, bool disabled) {
        // Keeps a repeated "enable" from binding the services a second time while the first
        // sockets are still listed.
        if (job.disabled == disabled) return;
        job.disabled = disabled;
        if (job.disabled) {
            // The sockets go first, so new clients fail at once while the daemon is still ending.
            // Its pid stays set until it is reaped.
            unbindServices(job);
            if (job.pid != 0) ::kill(job.pid, SIGTERM);
        } else {
            // Starts nothing by itself: the next connection, event or pass of runTimers() does
            // that if there is a reason.
            bindServices(job);
        }
    }

    // The jobs whose launch property list is `path` or lies directly in the
    // folder `path` (a system path). Answers 0 or an errno value.
    int setDirectoryDisabled(const Connection& c, const std::string& path, bool disabled) {
        // The caller is checked before the path, so one who is not the owner learns nothing about
        // which paths exist.
        if (!fromRootOwner(c)) return EPERM;
        if (!path.starts_with("/")) return EINVAL;
        const std::string target = KQRoot::resolve(path);
        int found = 0;
        for (auto& job : jobs_) {
            const std::string& file = job->configPath;
            // The folder must match exactly, so a property list deeper below it is not included.
            bool inside = file == target || file.substr(0, file.find_last_of('/')) == target;
            if (!inside) continue;
            ++found;
            setDisabled(*job, disabled);
        }
        KQLogDefault(hostLog(), "%{public}@ %{public}@: %d jobs", std::string(disabled ? "disable" : "enable"), path,
                     found);
        // Jobs already in the wanted state count as found too, so repeating the call still answers
        // 0.
        if (found > 0) return 0;
        struct stat st {};
        // A folder without jobs is a success. A missing path, or a file that belongs to no job,
        // gives ENOENT.
        return ::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOENT;
    }

    void post(const std::string& name) {
        if (name.empty()) return;
        // One entry per registration, not per client: a client holding two ids for the name gets
        // two "fire" messages, each with its own id.
        std::vector<std::pair<int, int64_t>> targets;
        for (const auto& c : connections_)
            for (const auto& [id, registered] : c->registrations)
                if (registered == name) targets.emplace_back(c->fd, id);
        for (const auto& [fd, id] : targets) send(fd, {{"op", "fire"}, {"id", id}});
        // Besides the listening clients, the name may wake jobs. Rules of the distributed stream
        // are left to postDistributed(), so a plain post of the same name does not trigger them.
        for (auto& job : jobs_)
            for (const auto& rule : job->config.matching)
                if (!rule.notification.empty() && rule.notification == name &&
                    rule.stream != KQLaunchDistributedMatchingStream)
                    deliverEvent(*job, rule.stream, {{KQLaunchEventNameKey, rule.eventName}});
    }

    // The object is the poster's executable name as the kernel reports it,
    // never what the poster claims. The poster delivered its own already.
    void postDistributed(const Connection& from, const std::string& name, const KQDictionary& userInfo,
                         bool immediate) {
        if (name.empty()) return;
        const std::string object = std::filesystem::path(from.peer.executablePath).filename().string();
        std::vector<int> targets;
        // Only clients that sent "dn-listen" are told.
        for (const auto& c : connections_)
            if (c->listensDistributed && c->fd != from.fd) targets.push_back(c->fd);
        for (int fd : targets)
            send(fd, {{"op", "dn"}, {"name", name}, {"object", object}, {"userInfo", userInfo}, {"immediate", immediate}});
        // Jobs get the event whether or not they also listen, and one that is not running is
        // started for it.
        for (auto& job : jobs_)
            for (const auto& rule : job->config.matching)
                if (rule.stream == KQLaunchDistributedMatchingStream && rule.notification == name)
                    deliverEvent(*job, rule.stream,
                                 {{KQLaunchEventNameKey, rule.eventName}, {"Name", name}, {"Object", object},
                                  {"UserInfo", userInfo}});
    }

    // ---- shutdown

    void shutdown() {
        KQLogDefault(hostLog(), "shutting down");
        for (auto& job : jobs_)
            if (job->pid != 0) ::kill(job->pid, SIGTERM);
        // Each job gets its own time-out before it is killed.
        const double start = monotonicSeconds();
        // With time-outs of 5 and 20 seconds the first job is killed at 5 while the second has
        // until 20. The signal is repeated on each pass until the job has been reaped.
        auto overdue = [&] {
            for (auto& job : jobs_)
                if (job->pid != 0 && monotonicSeconds() >= start + job->config.exitTimeOut) ::kill(job->pid, SIGKILL);
        };
        while (runningCount() > 0) {
            overdue();
            // Wakes early when a child ends, and after 100 ms at the latest so that the time-outs
            // are looked at.
            pollfd fd{gSignalRead, POLLIN, 0};
            ::poll(&fd, 1, 100);
            // The bytes are thrown away: the host is stopping already, and reapChildren() finds
            // the ended children without them.
            unsigned char b;
            while (::read(gSignalRead, &b, 1) == 1) {
            }
            reapChildren();
            if (monotonicSeconds() >= start + maxExitTimeOut()) break;
        }
        // Whatever outlasted the longest time-out is killed here. The blocking wait below can then
        // finish, since SIGKILL cannot be caught or ignored.
        for (auto& job : jobs_)
            if (job->pid != 0) ::kill(job->pid, SIGKILL);
        while (runningCount() > 0) {
            int status;
            pid_t pid = ::waitpid(-1, &status, 0);
            // waitpid fails when no child is left to wait for, which would otherwise keep this
            // loop going.
            if (pid < 0) break;
            for (auto& job : jobs_)
                if (job->pid == pid) job->pid = 0;
        }
        for (auto& c : connections_) ::close(c->fd);
        connections_.clear();
        ::close(broker_);
        ::unlink(brokerPath_.c_str());
        // Comes after the daemons have ended and removes the socket files of jobs that are still
        // enabled; disabled ones have none left.
        for (auto& job : jobs_) unbindServices(*job);
    }

    // Bounds the polite part of the shutdown; 0 when there are no jobs.
    double maxExitTimeOut() const {
        double longest = 0;
        for (const auto& job : jobs_) longest = std::max(longest, job->config.exitTimeOut);
        return longest;
    }

    size_t runningCount() const {
        size_t n = 0;
        for (const auto& job : jobs_)
            if (job->pid != 0) ++n;
        return n;
    }

    // Held by pointer so that a Job or Connection keeps its address when the vector grows or an
    // element is erased.
    std::vector<std::unique_ptr<Job>> jobs_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::map<std::string, uint64_t> states_;
    // Descriptors to be dropped by dropBroken(), each listed once. send() refuses them until then.
    std::vector<int> broken_;
    std::string brokerPath_;
    int broker_ = -1;
    // Seconds by which activityNow() runs ahead of the monotonic clock. It only grows, and starts
    // at 0 again with the host.
    double activityOffset_ = 0;
    bool stopping_ = false;
    const bool listLabels_;
};

}  // namespace

// Blocks until the host is told to stop. Answers 0 after a shutdown, and 1 when the signal pipe or
// the broker socket could not be set up.
int runLaunchHost(bool listLabels) {
    Host host(listLabels);
    return host.run();
}

}  // namespace kq::host
