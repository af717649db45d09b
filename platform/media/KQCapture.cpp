/*
 * Plays image files as if they came from a camera. A property list names the frames, the pace and
 * an optional failure; the device made from it goes into an input, and the session joins that
 * input to an output. Starting the session makes a Player whose serial clock queue takes one frame
 * per tick and hands it to the delegate on the delegate's queue. Each tick books the next, so
 * playback ends when a tick returns without booking. Frame files hold either a raw planar format
 * or an image that is converted.
 */
#include "platform/media/KQCapture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQRoot.h"
#include "platform/graphics/GRPNG.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(KQVideoCaptureDevice)
KQ_REGISTER_CLASS(KQCaptureDeviceInput)
KQ_REGISTER_CLASS(KQCaptureConnection)
KQ_REGISTER_CLASS(KQCaptureVideoDataOutput)
KQ_REGISTER_CLASS(KQCaptureSession)

namespace {
std::mutex& refusedMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::string>& refusedPresets() {
    static std::vector<std::string>* made = [] {
        auto* list = new std::vector<std::string>();
        kq::detail::addTestResetHook([list] {
            std::lock_guard<std::mutex> guard(refusedMutex());
            list->clear();
        });
        return list;
    }();
    return *made;
}
// An absolute path is resolved as it stands; a relative one goes below the resolved /etc, so
// "frames/a.png" becomes that folder plus "/frames/a.png".
std::string fromEtc(const std::string& path) {
    if (!path.empty() && path[0] == '/') return KQRoot::resolve(path);
    return KQRoot::resolve("/etc") + "/" + path;
}
KQErrorRef captureError(int64_t code, const std::string& text) {
    return KQError::errorWithDomain(KQCaptureErrorDomain, code, KQDictionary{{KQLocalizedDescriptionKey, text}});
}
}  // namespace

// ---- device

std::shared_ptr<KQVideoCaptureDevice> KQVideoCaptureDevice::defaultDeviceWithMediaType(const std::string& mediaType) {
    if (mediaType != KQCaptureMediaTypeVideo) return nullptr;
    const KQValue plan = KQPlist::read(KQRoot::resolve(KQCaptureConfigurationPath));
    if (!plan.isDictionary()) return nullptr;
    const KQDictionary d = plan.dictionaryValue();
    if (!d["present"].isNil() && !d["present"].boolValue()) return nullptr;
    auto device = std::shared_ptr<KQVideoCaptureDevice>(new KQVideoCaptureDevice());
    device->position_ = d["position"].stringValue() == "front" ? KQCaptureDevicePosition::Front : KQCaptureDevicePosition::Back;
    const KQArray frames = d["frames"].arrayValue();
    for (size_t i = 0; i < frames.count(); ++i) device->frames_.push_back(fromEtc(frames[i].stringValue()));
    if (d["folder"].isString()) {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(fromEtc(d["folder"].stringValue()), ec))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') names.push_back(entry.path().string());
        // Directory order is unspecified, so sorting by path makes playback repeatable. It is text
        // order: "10.png" comes before "2.png".
        std::sort(names.begin(), names.end());
        device->frames_.insert(device->frames_.end(), names.begin(), names.end());
    }
    if (d["interval"].isNumber() && d["interval"].doubleValue() > 0) device->interval_ = d["interval"].doubleValue();
    if (d["runtimeErrorAfterFrame"].isNumber()) device->runtimeErrorAfter_ = d["runtimeErrorAfterFrame"].integerValue();
    device->loop_ = d["loop"].boolValue();
    device->paced_ = d["paced"].boolValue();
    return device;
}

bool KQVideoCaptureDevice::lockForConfiguration(KQErrorRef* error) {
    // A plain flag without an owner: a second lock fails even for the caller that holds the first,
    // until unlockForConfiguration clears it.
    if (locked_) {
        if (error) *error = captureError(-11817, "the device is already locked for configuration");
        return false;
    }
    locked_ = true;
    return true;
}
void KQVideoCaptureDevice::unlockForConfiguration() { locked_ = false; }
// The device setters below run this first, left of the comma, so when the assertion throws the
// setting keeps its old value.
void KQVideoCaptureDevice::requireLock() const { KQ_ASSERT(locked_); }
void KQVideoCaptureDevice::setFocusMode(KQCaptureFocusMode mode) { requireLock(), focusMode_ = mode; }
void KQVideoCaptureDevice::setFocusPointOfInterest(KQCapturePoint point) { requireLock(), focusPoint_ = point; }
void KQVideoCaptureDevice::setExposureMode(KQCaptureExposureMode mode) { requireLock(), exposureMode_ = mode; }
void KQVideoCaptureDevice::setExposurePointOfInterest(KQCapturePoint point) { requireLock(), exposurePoint_ = point; }
void KQVideoCaptureDevice::setWhiteBalanceMode(KQCaptureWhiteBalanceMode mode) { requireLock(), whiteBalanceMode_ = mode; }
void KQVideoCaptureDevice::setAutoFocusRangeRestriction(KQCaptureAutoFocusRangeRestriction restriction) {
    requireLock(), rangeRestriction_ = restriction;
}

// Reads the first frame from disk on each call to learn its size; without frames, or with an
// unreadable first one, the text says 0x0.
std::string KQVideoCaptureDevice::activeFormat() const {
    size_t width = 0, height = 0;
    if (!frames_.empty())
        if (auto first = KQCaptureReadFrameFile(frames_.front())) width = first->width(), height = first->height();
    return "<KQCaptureDeviceFormat: 'vide'/'420f' " + std::to_string(width) + "x" + std::to_string(height) + ">";
}

std::shared_ptr<KQCaptureDeviceInput> KQCaptureDeviceInput::deviceInputWithDevice(const KQVideoCaptureDeviceRef& device,
                                                                                  KQErrorRef* error) {
    if (!device) {
        if (error) *error = captureError(-11814, "no device");
        return nullptr;
    }
    auto input = std::shared_ptr<KQCaptureDeviceInput>(new KQCaptureDeviceInput());
    input->device_ = device;
    return input;
}

// ---- output

std::shared_ptr<KQCaptureVideoDataOutput> KQCaptureVideoDataOutput::init() {
    return std::shared_ptr<KQCaptureVideoDataOutput>(new KQCaptureVideoDataOutput());
}
void KQCaptureVideoDataOutput::setSampleBufferDelegateQueue(std::weak_ptr<KQCaptureVideoDataOutputSampleBufferDelegate> delegate,
                                                            KQQueueRef queue) {
    delegate_ = std::move(delegate);
    queue_ = std::move(queue);
}

// ---- session

struct KQCaptureSession::Player {
    // Weak because the session owns the Player and the booked tick holds it too: a strong
    // reference would keep the session alive through its own playback.
    std::weak_ptr<KQCaptureSession> session;
    KQVideoCaptureDeviceRef device;
    KQCaptureVideoDataOutputRef output;
    KQQueueRef clock = KQQueue::serial("com.orvane.capture.synthetic");
    std::mutex mutex;
    bool running = true;
    // The index of the frame to take next, back to 0 on a loop, while played counts the frames
    // taken over all loops, even those dropped or unreadable.
    size_t next = 0;
    size_t played = 0;
};

std::shared_ptr<KQCaptureSession> KQCaptureSession::init() {
    return std::shared_ptr<KQCaptureSession>(new KQCaptureSession());
}
// A booked tick can hold the Player beyond the session's life; clearing running lets that tick end
// without a frame.
KQCaptureSession::~KQCaptureSession() {
    if (player_) {
        std::lock_guard<std::mutex> guard(player_->mutex);
        player_->running = false;
    }
}

void KQCaptureSession::_setRefusedPresets(std::vector<std::string> presets) {
    // Called for its side effect: the first call makes the list and registers its reset hook, here
    // before the mutex is taken.
    refusedPresets();
    std::lock_guard<std::mutex> guard(refusedMutex());
    refusedPresets() = std::move(presets);
}
bool KQCaptureSession::canSetSessionPreset(const std::string& preset) const {
    if (preset != KQCaptureSessionPreset1920x1080 && preset != KQCaptureSessionPresetMedium) return false;
    auto& refused = refusedPresets();
    std::lock_guard<std::mutex> guard(refusedMutex());
    return std::find(refused.begin(), refused.end(), preset) == refused.end();
}
void KQCaptureSession::setSessionPreset(const std::string& preset) {
    if (canSetSessionPreset(preset)) preset_ = preset;
}
void KQCaptureSession::addInput(const KQCaptureDeviceInputRef& input) {
    if (canAddInput(input)) input_ = input;
}
void KQCaptureSession::addOutput(const KQCaptureVideoDataOutputRef& output) {
    if (canAddOutput(output)) output_ = output;
}

// Also turns false without a stop, once the frames run out or the runtime error comes; player_
// stays set until the next start replaces it.
bool KQCaptureSession::isRunning() const {
    if (!player_) return false;
    std::lock_guard<std::mutex> guard(player_->mutex);
    return player_->running;
}

void KQCaptureSession::startRunning() {
    // Starting twice, or without an input or output, does nothing. A restart makes a new Player,
    // so playback begins again at frame 0 and a leftover tick still sees its own cleared flag.
    if (isRunning() || !input_ || !output_) return;
    auto player = std::make_shared<Player>();
    player->session = std::static_pointer_cast<KQCaptureSession>(shared_from_this());
    player->device = input_->device();
    player->output = output_;
    player_ = player;
    scheduleNext(player);
}

void KQCaptureSession::stopRunning() {
    if (!player_) return;
    std::lock_guard<std::mutex> guard(player_->mutex);
    player_->running = false;
}

void KQCaptureSession::scheduleNext(std::shared_ptr<Player> player) {
    player->clock->after(player->device->_interval(), [player] {
        // A paced device waits for the delegate to finish: the tick is booked again without moving
        // next or played, so no frame is skipped.
        if (player->device->_paced() && *player->output->busy_) {
            if (auto session = player->session.lock()) session->scheduleNext(player);
            return;
        }
        size_t index;
        {
            std::lock_guard<std::mutex> guard(player->mutex);
            if (!player->running) return;
            const int64_t failAfter = player->device->_runtimeErrorAfterFrame();
            // With a value of 3, played is 0, 1 and 2 on the ticks that take frames, and the next
            // one sees 3 and fails. 0 fails at once; a negative value turns this off.
            if (failAfter >= 0 && player->played >= size_t(failAfter)) {
                player->running = false;
                auto session = player->session.lock();
                auto error = captureError(-11819, "the camera stopped working");
                KQNotificationCenter::defaultCenter().postNotificationName(
                    KQCaptureSessionRuntimeErrorNotification, session.get(),
                    KQDictionary{{KQCaptureSessionErrorKey, KQValue(std::static_pointer_cast<const KQObject>(error))}});
                return;
            }
            const auto& frames = player->device->_framePaths();
            // With 3 frames, next is 3 after the last one. A looping device goes back to 0 and
            // others stop; an empty list stops even when looping, as there is no frame 0.
            if (player->next >= frames.size()) {
                if (!player->device->_loops() || frames.empty()) {
                    player->running = false;
                    return;
                }
                player->next = 0;
            }
            index = player->next++;
            ++player->played;
        }
        auto& output = *player->output;
        auto delegate = output.sampleBufferDelegate();
        auto queue = output.sampleBufferCallbackQueue();
        // Without a delegate, a queue or this pixel format the frame is used up but counted
        // neither as delivered nor as dropped.
        if (delegate && queue && output.pixelFormatType() == GRPixelFormat420YpCbCr8BiPlanarFullRange) {
            auto busy = output.busy_;
            // Busy lasts from the queueing of a sample to the delegate's return. A frame that
            // comes meanwhile is dropped if late frames are discarded; otherwise it is queued
            // behind the earlier one.
            if (*busy && output.alwaysDiscardsLateVideoFrames()) {
                ++output.dropped_;
            } else if (auto buffer = KQCaptureReadFrameFile(player->device->_framePaths()[index])) {
                auto sample = KQSampleBuffer::createWithImageBuffer(buffer, double(index) * player->device->_interval());
                *busy = true;
                ++output.delivered_;
                auto outputRef = player->output;
                queue->async([delegate, sample, outputRef, busy] {
                    auto connection = KQCaptureConnection::init();
                    delegate->captureOutputDidOutputSampleBufferFromConnection(*outputRef, sample, *connection);
                    *busy = false;
                });
            }
        }
        if (auto session = player->session.lock()) session->scheduleNext(player);
    });
}

// ---- frame files

namespace {
constexpr char kRawMagic[] = "KQ420F";
// Low byte first whatever the machine's own order, matching get32: 640 (0x280) is written as 80 02
// 00 00.
void put32(std::ostream& out, uint32_t v) {
    const char bytes[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
    out.write(bytes, 4);
}
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
// Adding 0.5 before truncation rounds to nearest, so 84.97 gives 85. The range check is needed
// because converting an out-of-range double to uint8_t is undefined.
uint8_t clampByte(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v + 0.5); }
}  // namespace

// The layout is 6 magic bytes, width and height in 4 bytes each, the luma rows, then the chroma
// rows, all without row padding. A 4x2 frame takes 14 + 8 + 4 = 26 bytes. A failed open gives
// false.
bool KQCaptureWriteRawFrame(const std::string& path, GRPixelBuffer& buffer) {
    if (!buffer.isPlanar()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(kRawMagic, 6);
    put32(out, uint32_t(buffer.width()));
    put32(out, uint32_t(buffer.height()));
    const size_t w = buffer.width(), chromaWidth = buffer.widthOfPlane(1) * 2;
    for (size_t row = 0; row < buffer.height(); ++row)
        out.write(reinterpret_cast<const char*>(buffer._planeData(0) + row * buffer.bytesPerRowOfPlane(0)), std::streamsize(w));
    for (size_t row = 0; row < buffer.heightOfPlane(1); ++row)
        out.write(reinterpret_cast<const char*>(buffer._planeData(1) + row * buffer.bytesPerRowOfPlane(1)),
                  std::streamsize(chromaWidth));
    return bool(out);
}

GRPixelBufferRef KQCaptureBufferFromImage(const GRImage& image) {
    auto buffer = GRPixelBuffer::create(image.width(), image.height(), GRPixelFormat420YpCbCr8BiPlanarFullRange);
    if (!buffer) return nullptr;
    const size_t w = image.width(), h = image.height();
    const uint8_t* rgb = image.pixels().data();
    uint8_t* luma = buffer->_planeData(0);
    uint8_t* chroma = buffer->_planeData(1);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            const uint8_t* p = rgb + (y * w + x) * 3;
            luma[y * buffer->bytesPerRowOfPlane(0) + x] = clampByte(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
        }
    for (size_t cy = 0; cy < buffer->heightOfPlane(1); ++cy)
        for (size_t cx = 0; cx < buffer->widthOfPlane(1); ++cx) {
            double r = 0, g = 0, b = 0;
            int n = 0;
            // The min calls keep the 2x2 block inside the image, and n counts the pixels really
            // summed. In an image 3 wide, the block at cx 1 has only column 2, so dividing by 4
            // would darken it.
            for (size_t y = cy * 2; y < std::min(h, cy * 2 + 2); ++y)
                for (size_t x = cx * 2; x < std::min(w, cx * 2 + 2); ++x, ++n) {
                    const uint8_t* p = rgb + (y * w + x) * 3;
                    r += p[0], g += p[1], b += p[2];
                }
            r /= n, g /= n, b /= n;
            uint8_t* uv = chroma + cy * buffer->bytesPerRowOfPlane(1) + cx * 2;
            // The colour weights cancel out, so any grey gives 128 in both bytes. Pure red gives
            // 84.97 here, stored as 85, and 255.5 below, capped to 255.
            uv[0] = clampByte(128 - 0.168736 * r - 0.331264 * g + 0.5 * b);
            uv[1] = clampByte(128 + 0.5 * r - 0.418688 * g - 0.081312 * b);
        }
    return buffer;
}

// Opens at the end so that tellg gives the size. Empty files and those over 64 MiB are refused
// before memory is taken.
GRPixelBufferRef KQCaptureReadFrameFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return nullptr;
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > (std::streamoff(64) << 20)) return nullptr;
    KQData data(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(data.data()), size)) return nullptr;
    // The minimum of 14 bytes covers the header, so both get32 calls stay inside the data. A file
    // with the magic that fails a later check is not tried as an image.
    if (data.size() >= 14 && std::equal(kRawMagic, kRawMagic + 6, data.begin())) {
        const uint32_t w = get32(data.data() + 6), h = get32(data.data() + 10);
        auto buffer = GRPixelBuffer::create(w, h, GRPixelFormat420YpCbCr8BiPlanarFullRange);
        if (!buffer) return nullptr;
        const size_t chromaWidth = buffer->widthOfPlane(1) * 2, chromaRows = buffer->heightOfPlane(1);
        // Only the exact size passes, so the copies below cannot run past the data. Widening w to
        // size_t first keeps the product from wrapping at 32 bits.
        if (data.size() != 14 + size_t(w) * h + chromaWidth * chromaRows) return nullptr;
        const uint8_t* p = data.data() + 14;
        for (size_t row = 0; row < h; ++row, p += w)
            std::copy(p, p + w, buffer->_planeData(0) + row * buffer->bytesPerRowOfPlane(0));
        for (size_t row = 0; row < chromaRows; ++row, p += chromaWidth)
            std::copy(p, p + chromaWidth, buffer->_planeData(1) + row * buffer->bytesPerRowOfPlane(1));
        return buffer;
    }
    auto image = GRImageCreateWithData(data);
    return image ? KQCaptureBufferFromImage(*image) : nullptr;
}
