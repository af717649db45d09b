/*
 * Encodes appended camera images into a movie file, through a writer and the single input attached
 * to it. The input keeps the settings and a weak link to its writer, and forwards its calls there;
 * progress lives in the writer's State under one mutex. The order is addInput, startWriting,
 * startSessionAtSourceTime, appends, then finishing or cancelling, and appends are refused until
 * the session has started. Each append encodes on the caller's thread with the mutex held, while
 * finishing runs on the writer's queue, so status() may wait for either.
 */
#include "platform/media/MDAssetWriter.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cmath>

#include "platform/media/MDVideoFileWriter.h"

KQ_REGISTER_CLASS(MDAssetWriterInput)
KQ_REGISTER_CLASS(MDAssetWriter)

namespace {
// Timestamps are kept in 1/600 s, which divides the usual frame rates.
constexpr int kTimeScale = 600;

// Takes 64 bits so that the bound is tested before startWriting() narrows the sizes to int.
bool evenPositive(int64_t v) { return v > 0 && v % 2 == 0 && v <= 8192; }
}  // namespace

struct MDAssetWriter::State {
    MDAssetWriterStatus status = MDAssetWriterStatus::Unknown;
    KQErrorRef error;
    std::vector<MDAssetWriterInputRef> inputs;
    // Set while the writer writes; finishing, failure and cancelling reset it.
    std::unique_ptr<MDVideoFileWriter> file;
    bool sessionStarted = false, finishing = false, inputFinished = false;
    // Session start in seconds, subtracted from each sample's time.
    double start = 0;
    // Last encoded timestamp in 1/600 s, counted from the start. At -1, a first frame at tick 0
    // still counts as later.
    int64_t lastPts = -1;
};

const char* MDAssetWriterStatusName(MDAssetWriterStatus status) {
    switch (status) {
        case MDAssetWriterStatus::Unknown: return "unknown";
        case MDAssetWriterStatus::Writing: return "writing";
        case MDAssetWriterStatus::Completed: return "completed";
        case MDAssetWriterStatus::Failed: return "failed";
        case MDAssetWriterStatus::Cancelled: return "cancelled";
    }
    return "unknown";
}

// ---- input

std::shared_ptr<MDAssetWriterInput> MDAssetWriterInput::assetWriterInputWithMediaTypeOutputSettings(
    const std::string& mediaType, KQDictionary settings) {
    // Settings are checked once, here; startWriting() reads the codec size from them without
    // testing it again.
    if (mediaType != MDMediaTypeVideo || settings[MDVideoCodecKey].stringValue() != MDVideoCodecTypeH264 ||
        !evenPositive(settings[MDVideoWidthKey].integerValue()) || !evenPositive(settings[MDVideoHeightKey].integerValue()))
        return nullptr;
    auto input = std::shared_ptr<MDAssetWriterInput>(new MDAssetWriterInput());
    input->mediaType_ = mediaType;
    input->settings_ = std::move(settings);
    return input;
}

bool MDAssetWriterInput::isReadyForMoreMediaData() const {
    // The writer owns its inputs, so the link back is weak to avoid a cycle. Once the writer is
    // gone, this and the calls below do nothing or return false.
    auto writer = writer_.lock();
    return writer && writer->inputReady(*this);
}

bool MDAssetWriterInput::appendSampleBuffer(const KQSampleBuffer& sample) {
    auto writer = writer_.lock();
    return writer && writer->append(*this, sample);
}

void MDAssetWriterInput::markAsFinished() {
    if (auto writer = writer_.lock()) writer->finishInput(*this);
}

// ---- writer

std::shared_ptr<MDAssetWriter> MDAssetWriter::assetWriterWithURLFileType(const KQURL& url, const std::string& fileType,
                                                                          KQErrorRef* error) {
    KQErrorRef failure;
    if (!url.isFileURL()) failure = MDMakeError(MDErrorCode::InvalidOutput, "no output file URL");
    else if (fileType != MDFileTypeMPEG4 && fileType != MDFileTypeMovie)
        failure = MDMakeError(MDErrorCode::InvalidOutput, "unsupported output file type");
    // Written on success too, which resets the caller's variable to null.
    if (error) *error = failure;
    if (failure) return nullptr;
    auto writer = std::shared_ptr<MDAssetWriter>(new MDAssetWriter());
    writer->url_ = url;
    writer->fileType_ = fileType;
    writer->queue_ = KQQueue::serial("com.kq.media.asset-writer");
    writer->state_ = std::make_unique<State>();
    return writer;
}

// An unfinished file goes with the writer (MDVideoFileWriter removes it).
MDAssetWriter::~MDAssetWriter() = default;

std::string MDAssetWriter::description() const {
    // status() takes the mutex, so this must not be called with it held.
    return "<MDAssetWriter " + url_.path() + " " + MDAssetWriterStatusName(status()) + ">";
}

bool MDAssetWriter::canAddInput(const MDAssetWriterInputRef& input) const {
    std::lock_guard lock(mutex_);
    // The last test keeps an input with one living writer; an input whose writer has been
    // destroyed can be added again.
    return input && state_->inputs.empty() && state_->status == MDAssetWriterStatus::Unknown && !input->writer_.lock();
}

void MDAssetWriter::addInput(const MDAssetWriterInputRef& input) {
    if (!canAddInput(input)) return;
    std::lock_guard lock(mutex_);
    input->writer_ = std::static_pointer_cast<MDAssetWriter>(shared_from_this());
    state_->inputs.push_back(input);
}

std::vector<MDAssetWriterInputRef> MDAssetWriter::inputs() const {
    std::lock_guard lock(mutex_);
    return state_->inputs;
}

MDAssetWriterStatus MDAssetWriter::status() const {
    std::lock_guard lock(mutex_);
    return state_->status;
}

KQErrorRef MDAssetWriter::error() const {
    std::lock_guard lock(mutex_);
    return state_->error;
}

bool MDAssetWriter::startWriting() {
    std::lock_guard lock(mutex_);
    State& s = *state_;
    if (s.status != MDAssetWriterStatus::Unknown) return false;
    // Shared exit for failures, called with the mutex held. Failed is final: startWriting()
    // accepts only Unknown, so another try needs a new writer.
    auto fail = [&](KQErrorRef error) {
        s.status = MDAssetWriterStatus::Failed;
        s.error = std::move(error);
        s.file.reset();
        return false;
    };
    if (s.inputs.empty()) return fail(MDMakeError(MDErrorCode::InvalidOutput, "no input to write"));
    const KQDictionary& settings = s.inputs.front()->outputSettings();
    const KQDictionary properties = settings[MDVideoCompressionPropertiesKey].dictionaryValue();
    MDVideoEncoding e;
    e.h264 = true;
    e.width = settings[MDVideoWidthKey].intValue();
    e.height = settings[MDVideoHeightKey].intValue();
    e.timeScale = kTimeScale;
    const int64_t rate = properties[MDVideoExpectedSourceFrameRateKey].integerValue();
    // Rates outside 1 to 600 fall back to 30. Above 600, frames would be closer than one tick and
    // could not all have their own timestamp.
    e.framesPerSecond = rate > 0 && rate <= kTimeScale ? int(rate) : 30;
    e.bitRate = std::max<int64_t>(0, properties[MDVideoAverageBitRateKey].integerValue());
    const int64_t interval = properties[MDVideoMaxKeyFrameIntervalKey].integerValue();
    // Without a positive interval a key frame comes at least every 250 frames. Larger requests are
    // capped at 1000 before the narrowing to int.
    e.keyFrameInterval = interval > 0 ? int(std::min<int64_t>(interval, 1000)) : 250;
    e.mainProfile = properties[MDVideoProfileLevelKey].stringValue() == MDVideoProfileLevelH264MainAutoLevel;
    s.file = std::make_unique<MDVideoFileWriter>();
    // Nothing is opened at the output path before this call.
    if (KQErrorRef error = s.file->open(url_.path(), fileType_, e)) return fail(error);
    s.status = MDAssetWriterStatus::Writing;
    return true;
}

void MDAssetWriter::startSessionAtSourceTime(MDTime time) {
    std::lock_guard lock(mutex_);
    // Only the first call while writing counts, so the zero point cannot move under frames already
    // encoded.
    if (state_->status != MDAssetWriterStatus::Writing || state_->sessionStarted) return;
    state_->sessionStarted = true;
    state_->start = MDTimeGetSeconds(time);
}

bool MDAssetWriter::inputReady(const MDAssetWriterInput&) const {
    std::lock_guard lock(mutex_);
    return state_->status == MDAssetWriterStatus::Writing && state_->sessionStarted && !state_->inputFinished &&
           !state_->finishing;
}

bool MDAssetWriter::append(MDAssetWriterInput&, const KQSampleBuffer& sample) {
    std::lock_guard lock(mutex_);
    State& s = *state_;
    if (s.status != MDAssetWriterStatus::Writing || !s.sessionStarted || s.inputFinished || s.finishing) return false;
    // Ticks since the session's start: with a start of 10 s, a sample at 10.04 s gets 0.04 × 600 =
    // 24. Frames at 30 fps lie 20 ticks apart.
    const int64_t pts = std::llround((sample.presentationTimeStamp() - s.start) * kTimeScale);
    // Timestamps must rise strictly, so a second frame that rounds to the same tick is refused.
    // The writer stays in Writing, and a later frame can still be appended.
    if (pts < 0 || pts <= s.lastPts) return false;
    GRPixelBuffer& image = *sample.imageBuffer();
    // A planar image goes to the encoder as NV12, with brightness in plane 0 and interleaved
    // colour in plane 1; any other must be BGRA in one plane.
    const bool planar = image.isPlanar();
    if (!planar && image.pixelFormatType() != GRPixelFormat32BGRA) return false;
    // The plane addresses are used only between this lock and the unlock below, so add() has to
    // run inside that span.
    if (image.lockBaseAddress(true) != GRPixelBufferSuccess) return false;
    const uint8_t* data[4] = {image.baseAddressOfPlane(0), planar ? image.baseAddressOfPlane(1) : nullptr, nullptr, nullptr};
    const int linesize[4] = {int(image.bytesPerRowOfPlane(0)), planar ? int(image.bytesPerRowOfPlane(1)) : 0, 0, 0};
    const bool encoded = s.file->add(data, linesize, int(image.width()), int(image.height()),
                                     planar ? AV_PIX_FMT_NV12 : AV_PIX_FMT_BGRA, planar, pts);
    image.unlockBaseAddress(true);
    // Unlike the refusals above, an encoding failure ends the whole writing: the file is dropped
    // and later appends return false.
    if (!encoded) {
        s.status = MDAssetWriterStatus::Failed;
        s.error = MDMakeError(MDErrorCode::EncodeFailed, "the frame does not encode");
        s.file.reset();
        return false;
    }
    // Moved on only after a successful encode, so a refused frame does not use up its timestamp.
    s.lastPts = pts;
    return true;
}

void MDAssetWriter::finishInput(MDAssetWriterInput&) {
    std::lock_guard lock(mutex_);
    state_->inputFinished = true;
}

void MDAssetWriter::finishWritingWithCompletionHandler(std::function<void()> handler) {
    {
        std::lock_guard lock(mutex_);
        // Set before the block is queued, so appends are refused from this moment and not only
        // once the queue gets to it.
        state_->finishing = state_->inputFinished = true;
    }
    // Keeps the writer, and with it the open file, alive until the handler has run.
    auto self = std::static_pointer_cast<MDAssetWriter>(shared_from_this());
    queue_->async([self, handler = std::move(handler)] {
        {
            std::lock_guard lock(self->mutex_);
            State& s = *self->state_;
            // A writer that never started, failed or was cancelled skips this and goes straight to
            // its handler, with status and error unchanged.
            if (s.status == MDAssetWriterStatus::Writing && s.file) {
                // A file without frames counts as a failure, and finish() is not tried on it.
                if (s.file->framesWritten() > 0 && s.file->finish()) {
                    s.status = MDAssetWriterStatus::Completed;
                } else {
                    s.status = MDAssetWriterStatus::Failed;
                    s.error = MDMakeError(MDErrorCode::EncodeFailed, s.file->framesWritten() ? "the video does not finish"
                                                                                            : "no frame was written");
                    s.file->discard();
                }
                s.file.reset();
            }
        }
        // Called after the lock's scope has closed, so the handler may ask for status() or error()
        // without a deadlock.
        if (handler) handler();
    });
}

void MDAssetWriter::cancelWriting() {
    std::lock_guard lock(mutex_);
    // Completed and Failed stay as they are. Cancelling before the start also counts, and
    // startWriting() then returns false.
    if (state_->status != MDAssetWriterStatus::Writing && state_->status != MDAssetWriterStatus::Unknown) return;
    state_->status = MDAssetWriterStatus::Cancelled;
    state_->file.reset();
}
