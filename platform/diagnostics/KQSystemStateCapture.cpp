#include "platform/diagnostics/KQSystemStateCapture.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/core/KQShared.h"

namespace {

struct Registration {
    KQQueueRef queue;
    KQSystemStateCapture::Handler handler;
};

struct CaptureState {
    std::mutex mutex;
    uint64_t next = 1;
    std::map<uint64_t, Registration> handlers;
};

CaptureState& captureState() {
    static CaptureState* state = [] {
        auto* created = new CaptureState();
        kq::detail::addTestResetHook([] { KQSystemStateCaptureTesting::reset(); });
        return created;
    }();
    return *state;
}

void putU32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}
uint32_t getU32(const uint8_t* at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(at[i]) << (8 * i);
    return v;
}

constexpr size_t kTitleOffset = 8 + 2 * KQStateRecordStringSize;

}  // namespace

KQData KQStateRecordBytes(const KQStateRecord& record) {
    KQData bytes(KQStateRecordHeaderSize + record.data.size(), 0);
    putU32(bytes.data(), record.type);
    putU32(bytes.data() + 4, uint32_t(record.data.size()));
    std::memcpy(bytes.data() + kTitleOffset, record.title.data(),
                std::min(record.title.size(), KQStateRecordStringSize - 1));
    if (!record.data.empty()) std::memcpy(bytes.data() + KQStateRecordHeaderSize, record.data.data(), record.data.size());
    return bytes;
}

std::optional<KQStateRecord> KQStateRecordFromBytes(const KQData& bytes) {
    if (bytes.size() < KQStateRecordHeaderSize) return std::nullopt;
    KQStateRecord record;
    record.type = getU32(bytes.data());
    const uint32_t size = getU32(bytes.data() + 4);
    if (bytes.size() != KQStateRecordHeaderSize + size) return std::nullopt;
    const char* title = reinterpret_cast<const char*>(bytes.data() + kTitleOffset);
    record.title.assign(title, strnlen(title, KQStateRecordStringSize));
    record.data.assign(bytes.begin() + KQStateRecordHeaderSize, bytes.end());
    return record;
}

uint64_t KQSystemStateCapture::addStateHandler(KQQueueRef queue, Handler handler) {
    if (!queue || !handler) return 0;
    auto& st = captureState();
    std::lock_guard<std::mutex> lock(st.mutex);
    uint64_t token = st.next++;
    st.handlers[token] = {std::move(queue), std::move(handler)};
    return token;
}

void KQSystemStateCapture::removeStateHandler(uint64_t token) {
    auto& st = captureState();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.handlers.erase(token);
}

std::vector<KQData> KQSystemStateCaptureTesting::capture() {
    std::vector<Registration> handlers;
    {
        auto& st = captureState();
        std::lock_guard<std::mutex> lock(st.mutex);
        for (const auto& [token, registration] : st.handlers) handlers.push_back(registration);
    }
    std::vector<KQData> records;
    for (const auto& r : handlers) {
        std::optional<KQData> answer;
        r.queue->sync([&] { answer = r.handler(); });
        if (answer) records.push_back(std::move(*answer));
    }
    return records;
}

void KQSystemStateCaptureTesting::reset() {
    auto& st = captureState();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.handlers.clear();
}
