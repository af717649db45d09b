/*
 * Limits how often repeated log lines are written by counting them per kind, a kind being one
 * handle and one format. callerLogWrite renders the text and passes it to count, which either
 * writes it at once or keeps it as the newest of its kind and makes sure a timer is running. When
 * the timer fires, tellDue writes what the ended windows held back, drops idle kinds and sets the
 * timer again if something is still pending. The map and the timer flag are shared between threads
 * under one mutex, and log lines are written only after it is released.
 */
#include "platform/ipc/KQCallerLines.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLogRendered.h"
#include "platform/log/KQLogTally.h"

namespace {

struct Kind {
    KQLogHandle handle;
    KQLogLevel level;
    KQLogTally tally{KQCallerLineWindowSeconds};
    KQFormatResult last;  // the newest event's text, told with the count
};

// A copy of what a line needs, so that it can be written after the lock is released and its Kind
// perhaps erased.
struct Told {
    KQLogHandle handle;
    KQLogLevel level;
    KQFormatResult text;
};

KQFormatResult withCount(KQFormatResult text, uint64_t n) {
    if (n <= 1) return text;
    const std::string suffix = " (" + std::to_string(n) + " times since the last such line)";
    // Both forms of the text get the count; a single event is written unchanged.
    text.text += suffix;
    text.publicText += suffix;
    return text;
}

double uptime() { return KQClock::now(KQClockKind::Uptime); }

// One per process (dropped by the test reset with the other shared instances).
class CallerLines : public std::enable_shared_from_this<CallerLines> {
public:
    static std::shared_ptr<CallerLines> shared() {
        return KQShared<CallerLines>::get([] { return std::make_shared<CallerLines>(); });
    }

    void count(const KQLogHandle& handle, KQLogLevel level, std::string_view format, KQFormatResult rendered) {
        std::string key = handle.subsystem();
        // The zero bytes keep the parts apart: without them "ab" with "c" and "a" with "bc" would
        // share a key.
        key.append(1, '\0').append(handle.category()).append(1, '\0').append(format);
        uint64_t told = 0;
        double wait = -1;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // An existing kind keeps its tally, as try_emplace inserts only when the key is new.
            Kind& kind =
                kinds_.try_emplace(std::move(key), Kind{handle, level, KQLogTally(KQCallerLineWindowSeconds), {}})
                    .first->second;
            kind.level = level;
            const double now = uptime();
            // Zero means the event is held back. If one is written at 0 s and others follow at 2 s
            // and 5 s, the timer is set at 2 s for the remaining 8, and the line at 10 s has the
            // text of the last with "(2 times since the last such line)".
            told = kind.tally.add(now);
            if (!told) {
                kind.last = rendered;
                // One timer serves all kinds, so a further held event adds none while it is
                // pending.
                if (!scheduled_) {
                    scheduled_ = true;
                    wait = std::max(0.0, kind.tally.dueAt() - now);
                }
            }
        }
        if (told) return kq::detail::logWriteRendered(handle, level, withCount(std::move(rendered), told));
        if (kq::detail::logWanted(KQLogLevel::Debug)) kq::detail::logWriteRendered(handle, KQLogLevel::Debug, rendered);
        if (wait >= 0) tellLater(wait);
    }

private:
    void tellLater(double seconds) {
        // A weak reference, so a waiting timer does not keep an instance alive that has been
        // dropped.
        std::weak_ptr<CallerLines> weak = shared_from_this();
        KQQueue::global()->after(seconds, [weak] {
            if (auto self = weak.lock()) self->tellDue();
        });
    }

    // Tells what each window counted, lets the quiet kinds go, and comes back for the next window's end.
    void tellDue() {
        std::vector<Told> lines;
        double wait = -1;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // This timer is spent; the flag is set again below only if another is needed.
            scheduled_ = false;
            const double now = uptime();
            std::optional<double> next;
            for (auto it = kinds_.begin(); it != kinds_.end();) {
                Kind& kind = it->second;
                if (uint64_t n = kind.tally.due(now))
                    lines.push_back({kind.handle, kind.level, withCount(std::move(kind.last), n)});
                // The earliest end among the kinds still pending decides when to come back.
                if (kind.tally.pending()) next = std::min(next.value_or(kind.tally.dueAt()), kind.tally.dueAt());
                it = kind.tally.idle(now) ? kinds_.erase(it) : std::next(it);
            }
            if (next) {
                scheduled_ = true;
                wait = std::max(0.0, *next - now);
            }
        }
        for (const auto& line : lines) kq::detail::logWriteRendered(line.handle, line.level, line.text);
        if (wait >= 0) tellLater(wait);
    }

    std::mutex mutex_;
    std::map<std::string, Kind> kinds_;  // formats are the code's own: few
    bool scheduled_ = false;
};

}  // namespace

namespace kq::detail {

void callerLogWrite(const KQLogHandle& handle, KQLogLevel level, std::string_view format,
                    std::span<const KQFormatArg> args) {
    CallerLines::shared()->count(handle, level, format, formatArgsWithPrivacy(format, args));
}

}  // namespace kq::detail
