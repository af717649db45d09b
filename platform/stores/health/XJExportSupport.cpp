/*
 * Supplies the pieces a health data export needs: sample and heartbeat lookups, record properties,
 * and files packed into a zip. A large file goes through _XJDeflatedFile, which cuts it into
 * chunks that workers write to disk and deflate in parallel, then joins the pieces in order into a
 * hidden copy. The archive creator hands that finished copy to libzip, or lets libzip compress the
 * file itself when no matching copy exists. Write, close the file, add it, then close the archive:
 * libzip reads its sources only in that last step.
 */
#include "platform/stores/health/XJExportSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/core/KQURL.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJExportSupportTesting.h"
#include "platform/stores/health/XJHealthStore.h"

// Searching backwards from position 0 can match only at the start, so this is a prefix test:
// "_XJPrivateNote" passes and "My_XJPrivateNote" does not.
bool _XJMetadataKeyIsPrivate(const std::string& key) { return key.rfind("_XJPrivate", 0) == 0; }

std::shared_ptr<XJDateRangeQuery> XJDateRangeQuery::initWithHandler(Handler handler) {
    // The constructor is protected, which make_shared can't reach; a local subclass can be built
    // by it. The other factories here do the same.
    struct Made : XJDateRangeQuery {};
    auto query = std::make_shared<Made>();
    query->handler_ = std::move(handler);
    return query;
}

// ---- heart rate variability

void XJHeartRateVariabilityUtilities::queryForParentSequenceOfHRVHealthStoreCompletion(
    const XJSampleRef& sample, const std::shared_ptr<XJHealthStore>& store,
    std::function<void(std::shared_ptr<const XJHeartbeatSeriesSample>)> completion) {
    if (!sample || !store) {
        // Without a store there is no store queue to answer on, so the global one is used; the
        // answer still comes asynchronously.
        KQQueue::global()->async([completion] { completion(nullptr); });
        return;
    }
    auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        XJSeriesType::heartbeatSeriesType(), std::nullopt, 0, {},
        [completion, sample](const std::shared_ptr<XJSampleQuery>&, std::optional<std::vector<XJSampleRef>> results, KQErrorRef) {
            std::shared_ptr<const XJHeartbeatSeriesSample> series;
            // The query carries no predicate, so the matching is done here. A failed query has no
            // results and ends as a null series.
            for (const auto& candidate : results.value_or(std::vector<XJSampleRef>{}))
                if (candidate->startDate() == sample->startDate() && candidate->endDate() <= sample->endDate()) {
                    // A candidate with fitting dates but another class casts to null, and the
                    // search goes on to the next one.
                    series = std::dynamic_pointer_cast<const XJHeartbeatSeriesSample>(candidate);
                    if (series) break;
                }
            completion(series);
        });
    store->executeQuery(query);
}

std::vector<XJInstantaneousBPMReading> XJHeartRateVariabilityUtilities::instantaneousBPMsForHeartbeatSequence(
    const XJHeartbeatSeriesSample& series) {
    std::vector<XJInstantaneousBPMReading> readings;
    const auto& beats = series.beats();
    // Starts at the second beat, so a series of none or one gives no readings. Beats at 0, 0.8,
    // 1.6 (after a gap) and 2.6 seconds give 60 / 0.8 = 75 bpm at 0.8 and 60 / 1.0 = 60 bpm at
    // 2.6, each time added to the series start.
    for (size_t i = 1; i < beats.size(); ++i) {
        double interval = beats[i].timeSinceSeriesStart - beats[i - 1].timeSinceSeriesStart;
        // An interval across a gap is not one heartbeat long, and a zero or negative one would
        // give an infinite or negative rate.
        if (beats[i].precededByGap || interval <= 0) continue;
        readings.push_back({60.0 / interval, series.startDate().timeIntervalSinceReferenceDate() + beats[i].timeSinceSeriesStart});
    }
    return readings;
}

// ---- exported properties of health records

namespace {

struct ExportedState {
    std::mutex mutex;
    std::map<KQUUID, KQDictionary> seeded;
    // Used up by the next fetch, unlike the seeded entries, which stay until a reset.
    KQErrorRef failure;
};

ExportedState& exportedState() {
    static ExportedState* made = [] {
        auto* state = new ExportedState();
        // reset() calls exportedState() again, so the hook may run only once this initialiser has
        // returned; the static is not ready before that.
        kq::detail::addTestResetHook([] { XJExportSupportTesting::reset(); });
        return state;
    }();
    return *made;
}

std::string resourceTypeOf(const XJMedicalRecord& record) {
    static const std::vector<std::pair<XJClinicalTypeRef, const char*>> names = {
        {XJClinicalType::medicationOrderType(), "MedicationOrder"},
        {XJClinicalType::medicationDispenseRecordType(), "MedicationDispense"},
        {XJClinicalType::medicationRecordType(), "MedicationStatement"},
        {XJClinicalType::diagnosticTestReportType(), "DiagnosticReport"},
        {XJClinicalType::diagnosticTestResultType(), "Observation"},
        {XJClinicalType::conditionRecordType(), "Condition"},
        {XJClinicalType::procedureRecordType(), "Procedure"},
        {XJClinicalType::vaccinationRecordType(), "Immunization"},
        {XJClinicalType::allergyRecordType(), "AllergyIntolerance"},
    };
    for (const auto& [type, name] : names)
        if (type && record.sampleType() && type->isEqual(*record.sampleType())) return name;
    // Any record whose type is not in the table, or that has no type, ends here.
    return "Basic";
}

KQDictionary propertiesMadeFrom(const XJMedicalRecord& record) {
    std::string type = resourceTypeOf(record);
    std::string json = "{\"resourceType\":\"" + type + "\",\"id\":\"" + record.FHIRIdentifier() + "\"}";
    return KQDictionary{{XJMedicalRecordExportedResourceTypeKey, type},
                        {XJMedicalRecordExportedResourceIdentifierKey, record.FHIRIdentifier()},
                        {XJMedicalRecordExportedSourceURLKey, ""},
                        {XJMedicalRecordExportedReceivedDateKey, KQValue(record.modifiedDate())},
                        {XJMedicalRecordExportedFHIRVersionKey, "1.0.2"},
                        {XJMedicalRecordExportedJSONStringKey, json}};
}

}  // namespace

void XJExportSupportTesting::seedExportedProperties(const KQUUID& record, KQDictionary properties) {
    auto& state = exportedState();
    std::lock_guard lock(state.mutex);
    // Seeding the same record again replaces its earlier properties.
    state.seeded[record] = std::move(properties);
}

void XJExportSupportTesting::failNextExportedProperties(KQErrorRef error) {
    auto& state = exportedState();
    std::lock_guard lock(state.mutex);
    // Only one failure is held, so a second call before a fetch replaces the first.
    state.failure = std::move(error);
}

void XJExportSupportTesting::reset() {
    auto& state = exportedState();
    std::lock_guard lock(state.mutex);
    state.seeded.clear();
    state.failure = nullptr;
}

void fetchExportedPropertiesForHealthRecordCompletion(const std::shared_ptr<XJHealthRecordsStore>& store,
                                                      const XJMedicalRecordRef& record,
                                                      std::function<void(std::optional<KQDictionary>, KQErrorRef)> completion) {
    auto& state = exportedState();
    std::optional<KQDictionary> properties;
    KQErrorRef error;
    {
        // The answer is settled on the calling thread under the lock and copied out, so a later
        // seed or reset can't change it. Only the completion waits for the queue.
        std::lock_guard lock(state.mutex);
        if (state.failure) {
            // Comes before the record check, so a planned failure is used up even by a fetch
            // without a record.
            error = std::exchange(state.failure, nullptr);
        } else if (!record) {
            error = KQError::make(XJErrorDomain, XJErrorCodeInvalidArgument, {{KQLocalizedDescriptionKey, "No record"}});
        } else if (auto found = state.seeded.find(record->UUID()); found != state.seeded.end()) {
            properties = found->second;
        } else {
            properties = propertiesMadeFrom(*record);
        }
    }
    KQQueueRef queue = store ? store->queue() : KQQueue::global();
    queue->async([completion = std::move(completion), properties, error] { completion(properties, error); });
}

// ---- archive creator

// ---- deflated files

namespace {

// Chunks handed to the copy, and how many may be in hand at once (they
// are deflated side by side); both bound the memory the copy takes.
constexpr size_t kDeflateChunk = 512 * 1024;
// Six chunks of 512 KiB keep about 3 MiB of input in the workers' hands. close() counts on this
// being the semaphore's full count.
constexpr long kDeflateChunksInFlight = 6;
// Deflate can refer back at most 32 KiB, so more of the previous chunk would be of no use to the
// next.
constexpr size_t kDeflateWindow = 32 * 1024;
constexpr size_t kSpareChunks = 2;

// Writes at a given offset without moving the descriptor's position, so workers can write
// different chunks through one descriptor in any order. A short write continues where it stopped,
// and an interrupted one is tried again.
bool writeAll(int fd, const char* bytes, size_t length, off_t at) {
    while (length > 0) {
        ssize_t written = ::pwrite(fd, bytes, length, at);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        at += written;
        length -= size_t(written);
    }
    return true;
}

// One chunk deflated on its own, primed with the end of the chunk before
// it and ended on a byte boundary (the last one ends the stream): one after
// another the pieces form one deflate stream.
bool deflateChunk(const std::string& chunk, const std::string* before, bool last, std::string& out) {
    z_stream stream{};
    // The archive's own compression: best, the largest window and memory.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    if (before && !before->empty()) {
        // For a previous chunk of 524288 bytes this is 524288 - 32768 = 491520, so only its last
        // 32 KiB prime the stream; a shorter one is used whole.
        const size_t from = before->size() > kDeflateWindow ? before->size() - kDeflateWindow : 0;
        deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(before->data() + from), uInt(before->size() - from));
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    stream.avail_in = uInt(chunk.size());
    // Text like the documents' deflates to a few hundredths: the piece grows as it comes.
    constexpr size_t step = 64 * 1024;
    int result = Z_OK;
    // A completely filled step means zlib may hold more output, so another 64 KiB is offered. Each
    // round cuts the unused space off again, so `out` holds just the bytes produced.
    do {
        const size_t had = out.size();
        out.resize(had + step);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + had);
        stream.avail_out = uInt(step);
        result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        out.resize(out.size() - stream.avail_out);
    } while (result == Z_OK && stream.avail_out == 0);
    // A flush that filled the space exactly ends on a call with nothing left to do.
    const bool whole = last ? result == Z_STREAM_END : (result == Z_OK || result == Z_BUF_ERROR) && stream.avail_in == 0;
    deflateEnd(&stream);
    return whole;
}

}  // namespace

// State shared by the writer and the workers. Only the writer touches `previous` and `chunks`; the
// pieces, totals and spare buffers change under `lock`. Each worker's block holds a reference, so
// this outlives the last of them.
struct _XJDeflatedFile::Copy {
    KQSemaphoreRef slots = KQSemaphore::create(kDeflateChunksInFlight);
    int fd = -1;
    // The chunk handed over last, kept because the next one is primed with its end.
    std::shared_ptr<const std::string> previous;
    uint64_t chunks = 0;
    // Pieces that came out of turn wait here; the rest is the finished copy.
    std::mutex lock;
    std::map<uint64_t, std::pair<std::string, std::pair<uLong, size_t>>> waiting;
    uint64_t next = 0;
    // `failed` spoils only the deflated copy; `writeFailed` means the file itself is incomplete.
    bool failed = false, finished = false;
    // A chunk that could not be written to the file (a full disk, a size limit).
    std::atomic<bool> writeFailed{false};
    // Checksum and size of the uncompressed bytes, as the zip entry must state them;
    // compressedSize is also the offset where the next piece goes.
    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t size = 0, compressedSize = 0;
    // Chunks come back here once no worker needs them, and the writer fills
    // them again: pages it already has, not fresh ones to fault in.
    std::vector<std::string> spare;

    ~Copy() {
        if (fd >= 0) ::close(fd);
    }

    // Any thread; pieces are written to the copy in their order.
    void finishPiece(uint64_t index, std::string piece, uLong pieceCrc, size_t pieceSize, bool whole, bool last) {
        // Held through the writes, so one thread at a time extends the copy.
        std::lock_guard<std::mutex> hold(lock);
        if (!whole) failed = true;
        waiting.emplace(index, std::make_pair(std::move(piece), std::make_pair(pieceCrc, pieceSize)));
        // If piece 1 comes before piece 0, it stays in the map. When 0 arrives, the loop writes
        // both and `next` becomes 2.
        for (auto it = waiting.find(next); it != waiting.end(); it = waiting.find(next)) {
            const auto& [bytes, sums] = it->second;
            // After a failure nothing more is written, but the loop goes on removing pieces so
            // they don't pile up in memory.
            if (!failed && !writeAll(fd, bytes.data(), bytes.size(), off_t(compressedSize))) failed = true;
            // Joins the checksums of two adjacent runs without reading the bytes again; it needs
            // the uncompressed length of the second run and the runs in file order.
            crc = crc32_combine(crc, sums.first, z_off_t(sums.second));
            size += sums.second;
            compressedSize += bytes.size();
            waiting.erase(it);
            ++next;
        }
        // The last piece may arrive before earlier ones, so this alone doesn't mean the copy is
        // complete; close() reads it only after all workers are done.
        if (last) finished = true;
    }

    std::string takeSpare() {
        std::lock_guard<std::mutex> hold(lock);
        if (spare.empty()) return std::string();
        std::string buffer = std::move(spare.back());
        spare.pop_back();
        // Drops the old bytes; standard libraries commonly keep the capacity, which is the point
        // of reusing the buffer.
        buffer.clear();
        return buffer;
    }
    // A chunk that gives its buffer back when its last holder lets it go.
    static std::shared_ptr<const std::string> chunkOf(const std::shared_ptr<Copy>& copy, std::string bytes) {
        // The deleter holds the copy weakly because `previous` holds a chunk: a strong reference
        // would be a cycle. It takes `lock`, so the last reference to a chunk must never be
        // dropped while that lock is held.
        return std::shared_ptr<const std::string>(new std::string(std::move(bytes)), [weak = std::weak_ptr<Copy>(copy)](const std::string* chunk) {
            std::unique_ptr<std::string> owned(const_cast<std::string*>(chunk));
            if (auto copy = weak.lock()) {
                std::lock_guard<std::mutex> hold(copy->lock);
                // The writer takes one at a time: a few spare are enough.
                if (copy->spare.size() < kSpareChunks) copy->spare.push_back(std::move(*owned));
            }
        });
    }
};

std::shared_ptr<_XJDeflatedFile> _XJDeflatedFile::initWithPath(const std::string& path) {
    // An existing file is emptied at once, and a new one is readable and writable by its owner
    // only.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    struct Made : _XJDeflatedFile {};
    auto file = std::make_shared<Made>();
    file->path_ = path;
    file->fd_ = fd;
    // Unnamed beside the file, so no listing of its folder ever shows it.
    const size_t slash = path.find_last_of('/');
    // "a.xml" gives ".", "/a.xml" gives "/" and "/tmp/a.xml" gives "/tmp".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    auto copy = std::make_shared<Copy>();
    copy->fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Where the file system can't make unnamed files, copy_ stays null. The file is then written
    // directly and compressed when the archive is closed.
    if (copy->fd >= 0) file->copy_ = std::move(copy);
    return file;
}

_XJDeflatedFile::~_XJDeflatedFile() {
    // Can block until the workers are done; they use the descriptor by number, so it must not be
    // closed under them.
    if (!closed_) close();
}

// The gathered bytes go as one chunk to a worker that writes them to the
// file at their place and deflates them for the copy, so the writer never
// waits on the disk.
void _XJDeflatedFile::_handOver(bool last) {
    if (!copy_) {
        // Without a copy the chunk is written here on the caller's thread, and a failure is known
        // at once.
        if (!writeFailed_ && !writeAll(fd_, gathered_.data(), gathered_.size(), offset_)) writeFailed_ = true;
        offset_ += off_t(gathered_.size());
        gathered_.clear();
        return;
    }
    // Blocks while six chunks are in hand, which keeps a fast writer from filling memory.
    copy_->slots->wait();
    if (writeFailed_ || copy_->writeFailed.load()) {
        writeFailed_ = true;
        gathered_.clear();
        // The slot must go back even though no worker was started, or close() would wait for it
        // forever.
        copy_->slots->signal();
        return;
    }
    auto chunk = Copy::chunkOf(copy_, std::move(gathered_));
    gathered_ = copy_->takeSpare();
    gathered_.reserve(kDeflateChunk + 8192);
    auto before = std::exchange(copy_->previous, chunk);
    // The index and file offset are fixed here, in writing order, so it doesn't matter in which
    // order the workers run.
    const uint64_t index = copy_->chunks++;
    const off_t at = offset_;
    offset_ += off_t(chunk->size());
    // Keeps the chunk before alive as well, since its end primes this one. The block is mutable so
    // that it can let go of both early.
    KQQueue::global()->async([copy = copy_, fd = fd_, chunk, before, index, at, last]() mutable {
        if (!writeAll(fd, chunk->data(), chunk->size(), at)) copy->writeFailed.store(true);
        std::string piece;
        const bool whole = deflateChunk(*chunk, before.get(), last, piece);
        const uLong pieceCrc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(chunk->data()), uInt(chunk->size()));
        const size_t size = chunk->size();
        // The one before is spare now; this one primes the next.
        before.reset();
        // Released before finishPiece takes the lock that the chunk's deleter also needs, and
        // before the signal, so the buffer can already be spare when the writer wakes.
        chunk.reset();
        copy->finishPiece(index, std::move(piece), pieceCrc, size, whole, last);
        // Comes last: once close() has all the slots, no worker has anything left to write or
        // record.
        copy->slots->signal();
    });
}

bool _XJDeflatedFile::write(const char* bytes, size_t length) {
    if (fd_ < 0 || writeFailed_) return false;
    // A worker's failure shows up only in a later call, so true means the bytes were accepted, not
    // that they are on disk.
    if (copy_ && copy_->writeFailed.load()) writeFailed_ = true;
    if (writeFailed_) return false;
    gathered_.append(bytes, length);
    // The whole write is appended first, so chunks can be larger than the limit: 500 KiB gathered
    // plus a 100 KiB write go out as one chunk of 600 KiB.
    if (gathered_.size() >= kDeflateChunk) _handOver(false);
    return !writeFailed_;
}

bool _XJDeflatedFile::close() {
    // A second close does nothing and repeats the first one's result.
    if (closed_) return !writeFailed_;
    closed_ = true;
    // Runs even when nothing is gathered, because only a last chunk ends the deflate stream.
    if (fd_ >= 0) _handOver(true);
    if (copy_) {
        // Every slot back: every chunk is written and every piece is in.
        for (long i = 0; i < kDeflateChunksInFlight; ++i) copy_->slots->wait();
        for (long i = 0; i < kDeflateChunksInFlight; ++i) copy_->slots->signal();
        // Drops the last chunk's bytes; the file object may live on until the archive is written.
        copy_->previous.reset();
        if (copy_->writeFailed.load()) writeFailed_ = true;
        // A copy that failed or was never ended is dropped without failing the file, which can
        // still be compressed the ordinary way.
        if (writeFailed_ || copy_->failed || !copy_->finished) copy_.reset();
    }
    struct stat info{};
    // Taken after all the writes and before the descriptor goes, so it is the time
    // copyMatchesFile() should find again.
    if (fd_ >= 0 && ::fstat(fd_, &info) == 0) closedModified_ = info.st_mtim;
    if (fd_ >= 0 && ::close(fd_) != 0) writeFailed_ = true;
    fd_ = -1;
    return !writeFailed_;
}

bool _XJDeflatedFile::copyMatchesFile() const {
    if (!closed_ || writeFailed_ || !copy_) return false;
    struct stat info{};
    // Compares the size with the uncompressed total and the time to the nanosecond. A file that
    // was replaced, removed or touched since the close no longer matches.
    return ::stat(path_.c_str(), &info) == 0 && S_ISREG(info.st_mode) && uint64_t(info.st_size) == copy_->size &&
           info.st_mtim.tv_sec == closedModified_.tv_sec && info.st_mtim.tv_nsec == closedModified_.tv_nsec;
}

namespace {

// A zip source that hands out a deflated copy as it is, with the sizes and
// checksum of the file it stands for.
struct DeflatedSource {
    // Keeps the copy and its descriptor open until libzip frees the source; `fd` below is borrowed
    // from it and not closed here.
    std::shared_ptr<_XJDeflatedFile> file;
    int fd;
    uint64_t size, compressedSize;
    uLong crc;
    time_t modified;
    zip_file_attributes_t attributes;
    zip_error_t error;
};

// The callback through which libzip reads the entry. Failures are stored in the source's own
// error, which libzip fetches with ZIP_SOURCE_ERROR.
zip_int64_t readDeflatedSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* source = static_cast<DeflatedSource*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            // Reads move the descriptor's position, so each open starts again from the beginning.
            if (::lseek(source->fd, 0, SEEK_SET) != 0) {
                zip_error_set(&source->error, ZIP_ER_SEEK, errno);
                return -1;
            }
            return 0;
        case ZIP_SOURCE_READ: {
            ssize_t got;
            do got = ::read(source->fd, data, length);
            while (got < 0 && errno == EINTR);
            if (got < 0) {
                zip_error_set(&source->error, ZIP_ER_READ, errno);
                return -1;
            }
            // Zero at the end of the copy, which tells libzip that the data is over.
            return got;
        }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME;
            st->size = source->size;
            st->comp_size = source->compressedSize;
            // Says that the bytes are already deflated, so libzip stores them as they come. The
            // size and checksum must then describe the uncompressed file.
            st->comp_method = ZIP_CM_DEFLATE;
            st->crc = zip_uint32_t(source->crc);
            st->mtime = source->modified;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_GET_FILE_ATTRIBUTES:
            if (length < sizeof(zip_file_attributes_t)) {
                zip_error_set(&source->error, ZIP_ER_INVAL, 0);
                return -1;
            }
            *static_cast<zip_file_attributes_t*>(data) = source->attributes;
            return sizeof(zip_file_attributes_t);
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&source->error, data, length);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&source->error);
            // Also lets go of the deflated file, and with the last reference its copy is closed.
            delete source;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_GET_FILE_ATTRIBUTES, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

}  // namespace

std::shared_ptr<_XJArchiveCreator> _XJArchiveCreator::initWithURLArchiveType(const std::string& fileURL, int64_t archiveType) {
    if (archiveType != 0) return nullptr;
    auto url = KQURL::URLWithString(fileURL);
    // Accepts a file URL or a plain path; whatever doesn't parse as a file URL is used as it
    // stands.
    std::string path = url && url->isFileURL() ? url->path() : fileURL;
    int error = 0;
    // An existing archive's contents are ignored, not added to. libzip writes the new one only
    // when it is closed.
    zip* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return nullptr;
    struct Made : _XJArchiveCreator {};
    auto creator = std::make_shared<Made>();
    creator->archive_ = archive;
    creator->valid_ = true;
    return creator;
}

_XJArchiveCreator::~_XJArchiveCreator() {
    // An archive that was never closed is dropped, and nothing is written for it.
    if (archive_) zip_discard(archive_);
}

void _XJArchiveCreator::addFileToArchivePathInArchive(const std::string& fileURL, const std::string& pathInArchive) {
    // After one failed add, the later ones do nothing and closeArchive() returns false.
    if (!archive_ || !valid_) return;
    auto url = KQURL::URLWithString(fileURL);
    std::string path = url && url->isFileURL() ? url->path() : fileURL;
    // Read from disk only when the archive is written, so no file is held in memory.
    zip_source_t* source = zip_source_file(archive_, path.c_str(), 0, 0);
    if (!source) {
        valid_ = false;
        return;
    }
    if (zip_file_add(archive_, pathInArchive.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        // The archive owns the source only once the add has succeeded; until then it has to be
        // freed here. ZIP_FL_OVERWRITE lets a second file of the same name replace the first.
        zip_source_free(source);
        valid_ = false;
    }
}

void _XJArchiveCreator::addDeflatedFileToArchivePathInArchive(const std::shared_ptr<_XJDeflatedFile>& file,
                                                              const std::string& pathInArchive) {
    if (!archive_ || !valid_ || !file) return;
    // Covers a file that is still open, one without a copy and one changed since its close.
    if (!file->copyMatchesFile()) return addFileToArchivePathInArchive(file->path(), pathInArchive);
    struct stat info{};
    ::stat(file->path().c_str(), &info);
    const auto& copy = *file->copy_;
    // The source keeps its own reference to the file, so the caller may drop theirs before the
    // archive is closed.
    auto* state = new DeflatedSource{file, copy.fd, copy.size, copy.compressedSize, copy.crc, info.st_mtime, {}, {}};
    zip_error_init(&state->error);
    // The entry's attributes as the file's own entry would have them: the
    // file's mode, and deflate at its best.
    zip_file_attributes_init(&state->attributes);
    // Opened only to ask for the attributes and freed at once, as it never joins the archive. If
    // it can't be made, the initial attributes stay.
    if (zip_source_t* plain = zip_source_file(archive_, file->path().c_str(), 0, 0)) {
        zip_source_get_file_attributes(plain, &state->attributes);
        zip_source_free(plain);
    }
    // libzip uses only the attributes marked valid; these bits are added to those the plain source
    // may have set.
    state->attributes.valid |= ZIP_FILE_ATTRIBUTES_VERSION_NEEDED | ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
    state->attributes.version_needed = 20;
    state->attributes.general_purpose_bit_mask = 0x0006;
    state->attributes.general_purpose_bit_flags = 0x0002;
    zip_source_t* source = zip_source_function(archive_, readDeflatedSource, state);
    if (!source) {
        zip_error_fini(&state->error);
        // No source exists yet to own the state, so it is deleted by hand.
        delete state;
        valid_ = false;
        return;
    }
    if (zip_file_add(archive_, pathInArchive.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        // Here the source owns the state: freeing it sends ZIP_SOURCE_FREE, which deletes the
        // state, so a delete here would be a second one.
        zip_source_free(source);
        valid_ = false;
    }
}

bool _XJArchiveCreator::closeArchive() {
    if (!archive_) return valid_;
    // Taken out of the member first, so the destructor can't discard it again and a second call
    // just returns the earlier result.
    zip* archive = std::exchange(archive_, nullptr);
    if (!valid_) {
        zip_discard(archive);
        return false;
    }
    // The added files are read here, so they must stay on disk until this returns. A failed close
    // leaves the archive allocated, hence the discard.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        valid_ = false;
    }
    return valid_;
}
