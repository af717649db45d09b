/*
 * Turns messages from a watch into photo library assets or a stored face image. A data message is
 * unarchived first and then split by its type: a screenshot becomes an asset, while a face image
 * goes on to the pairing store of the watch that sent it. A file takes another path: it gets a
 * private name in the temporary directory, its first bytes are checked under that name, and the
 * library imports it from there. The import's completion handler owns that private file, which is
 * how it lasts until the import has finished. The service made in init() is also what later
 * matches a sender's ID to a device.
 */
#include "daemons/snapsyncd/SNPSSyncDaemon.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQUUID.h"
#include "platform/devicelink/QLXRegistryDevices.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRegularFileCopy.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/notify/KQKelpra.h"
#include "platform/stores/photos/PXAssetCreationRequest.h"

namespace {

KQ_LOG_HANDLE(snpsLog, "com.orvane.snapsync", "screenshot")

std::optional<KQDate> dateOf(const KQValue& value) {
    if (value.isDate()) return value.dateValue();
    return std::nullopt;
}

void logChangeResult(bool success, const KQErrorRef& error) {
    KQLogDefault(snpsLog(), "Finished with success: %d and error: %@", int64_t(success),
                 error ? error->description() : std::string("(null)"));
}

// The first bytes of our own link to a received file (never a link the watch named).
KQData headOf(const std::string& path) {
    // The buffer starts at 16 bytes and shrinks to what was read. A failed open, a failed read and
    // an empty file all end as empty data, which SNPSIsScreenRecordingHead refuses for being under
    // 8 bytes.
    KQData head(SNPSRecordingHeadBytes);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    const ssize_t n = ::read(fd, head.data(), head.size());
    ::close(fd);
    head.resize(n > 0 ? size_t(n) : 0);
    return head;
}

bool allowedExtension(const std::string& extension) {
    if (extension.empty() || extension.size() > 10) return false;
    // The loop variable is unsigned because std::isalnum is undefined for negative values other
    // than EOF. The 0x7f test comes first, so a locale cannot let other letters in: an e with an
    // acute accent in UTF-8 is 0xc3 0xa9 and is refused at its first byte.
    for (unsigned char c : extension)
        if (c > 0x7f || !std::isalnum(c)) return false;
    return true;
}

}  // namespace

std::string SNPSIncomingFileExtension(const std::string& path) {
    const std::filesystem::path file(path);
    std::string extension = file.extension().string();
    // std::filesystem keeps the dot in an extension, so ".mov" becomes "mov" and a name that ends
    // in a bare dot becomes empty.
    if (!extension.empty()) extension.erase(0, 1);
    std::string inner = file.stem().extension().string();
    if (!inner.empty()) inner.erase(0, 1);
    // The choice is made before the check, so only the chosen extension has to pass: "a.m%v.mov"
    // picks "m%v" and ends with none, not with "mov".
    if (!inner.empty() && inner != extension) extension = inner;
    return allowedExtension(extension) ? extension : std::string();
}

// The result is never null; a caller learns of failure from an empty URL().
std::shared_ptr<SNPSIncomingFile> SNPSIncomingFile::initWithQLXURL(const KQURL& url) {
    auto file = std::shared_ptr<SNPSIncomingFile>(new SNPSIncomingFile());
    // The transaction belongs to the object and not to the link, so it is still held after
    // unlinkURL() and ends when the last reference goes.
    file->transaction_ = KQOSTransaction::create("com.orvane.snapsync.incoming-file");
    const std::string source = url.path();
    const std::string extension = SNPSIncomingFileExtension(source);
    // A random UUID keeps two received files of the same name apart; linkat fails when its
    // destination already exists.
    const std::string name = "incoming-" + KQUUID::random().UUIDString() + (extension.empty() ? "" : "." + extension);
    const std::string destination = KQFileManager::defaultManager()->temporaryDirectory() + "/" + name;
    struct stat st {};
    // lstat describes the name itself, so a symbolic link fails S_ISREG here, as do directories,
    // devices and pipes.
    if (::lstat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        KQLogError(snpsLog(), "Received file is not a regular file; not importing it");
        return file;
    }
    // linkat without AT_SYMLINK_FOLLOW links the name itself, never a link's target.
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), 0) == 0 || KQCopyRegularFileWithoutFollowing(source, destination))
        file->url_ = KQURL::fileURLWithPath(destination);
    else
        KQLogError(snpsLog(), "Could not link or copy the received file; not importing it");
    return file;
}

SNPSIncomingFile::~SNPSIncomingFile() { unlinkURL(); }

void SNPSIncomingFile::unlinkURL() {
    // Clearing url_ makes a second call do nothing. That matters because the destructor calls this
    // again after a completion handler has already unlinked the file.
    if (!url_) return;
    ::unlink(url_->path().c_str());
    url_.reset();
}

std::shared_ptr<SNPSSyncDaemon> SNPSSyncDaemon::init() {
    auto daemon = std::shared_ptr<SNPSSyncDaemon>(new SNPSSyncDaemon());
    daemon->qlxService_ = QLXService::initWithService(SNPSServiceName);
    // Done here and not in the constructor because the delegate is passed as a shared_ptr, which
    // exists only once the object has been built.
    daemon->qlxService_->addDelegateQueue(std::static_pointer_cast<QLXServiceDelegate>(daemon), KQQueue::main());
    return daemon;
}

SNPSMessage SNPSDecodeMessage(const KQData& data) {
    SNPSMessage message;
    // These are the classes a valid message needs. An archive with another class inside, such as
    // an array under "d", fails as a whole and not just for that key.
    const KQClassSet allowed{KQValueClasses::data(), KQValueClasses::date(), KQValueClasses::dictionary(),
                             KQValueClasses::number()};
    KQValue root = KQKeyedUnarchiver::unarchivedObjectOfClasses(allowed, data, &message.error);
    if (!root.isDictionary()) {
        // An archive can be readable and still have a root that is no dictionary; the error is
        // filled in here so that callers need to test only message.error.
        if (!message.error) message.error = KQError::errorWithDomain(KQBaseErrorDomain, KQCoderReadCorruptError);
        return message;
    }
    message.error = nullptr;
    const KQDictionary values = root.dictionaryValue();
    // A value of the wrong class is skipped without an error, so the field keeps its default.
    if (values.get("t").isNumber()) message.type = values.get("t").integerValue();
    if (values.get("d").isData()) message.imageData = values.get("d").dataValue();
    message.created = dateOf(values.get("c"));
    return message;
}

bool SNPSIsScreenRecordingHead(const KQData& head) {
    // A box starts with a 4-byte size and a 4-byte type, so fewer than 8 bytes cannot name one.
    if (head.size() < 8) return false;
    // The size is big-endian: 0, 0, 0, 20 gives 20. Each of the upper bytes is widened before its
    // shift, as shifting a promoted int could reach the sign bit.
    const uint32_t size = uint32_t(head[0]) << 24 | uint32_t(head[1]) << 16 | uint32_t(head[2]) << 8 | head[3];
    const std::string type(head.begin() + 4, head.begin() + 8);
    // A file-type box holds at least its major brand and minor version.
    if (type == "ftyp") return size >= 16;
    if (type != "moov" && type != "mdat" && type != "wide" && type != "free" && type != "skip" && type != "pnot")
        return false;
    // 0: the box runs to the end of the file; 1: a 64-bit size (header included) follows the type.
    if (size == 1) {
        if (head.size() < 16) return false;
        uint64_t large = 0;
        for (size_t i = 8; i < 16; ++i) large = large << 8 | head[i];
        // The header is now 4 + 4 + 8 = 16 bytes and the size counts it, so 16 is an empty box and
        // 8 is impossible.
        return large >= 16;
    }
    // Sizes 2 to 7 are refused because they would end inside the box's own 8-byte header.
    return size == 0 || size >= 8;
}

void SNPSSyncDaemon::serviceAccountIncomingDataFromIDContext(const QLXServiceRef& service, const QLXAccountRef& account,
                                                             const KQData& data, const std::string& fromID,
                                                             const QLXMessageContextRef& context) {
    (void)service, (void)account;
    const std::string identifier = context ? context->outgoingResponseIdentifier() : std::string();
    KQLogDefault(snpsLog(), "Received message with ID: %@,", identifier);
    const SNPSMessage message = SNPSDecodeMessage(data);
    if (message.error)
        KQLogError(snpsLog(), "Failed to unarchive screenshot data with error: %@", message.error->description());
    // After a failed unarchive the type is still 0, the value for a screenshot. Such a message
    // enters that branch without image data and ends at "Did not generate image."
    const int64_t type = message.type;
    // Decoding waits until a branch asks for it, so a message of another type costs none. A
    // missing "d" and an image that cannot be decoded both give null.
    auto decode = [&]() -> GRImageRef {
        return message.imageData ? GRImageCreateWithData(*message.imageData, SNPSImageLimits) : nullptr;
    };
    if (type == int64_t(SNPSMessageType::Screenshot)) {
        KQLogDefault(snpsLog(), "Message is screenshot.");
        if (GRImageRef image = decode()) {
            KQLogDefault(snpsLog(), "Generated image, sending to PhotoLibrary.");
            const std::optional<KQDate> created = message.created;
            PXPhotoLibraryChanges::performChangesCompletionHandler(
                [&] {
                    auto request = PXAssetCreationRequest::creationRequestForAssetFromImage(image);
                    request->setMediaSubtypes(PXAssetMediaSubtypePhotoScreenshot);
                    request->setCreationDate(created);
                },
                logChangeResult);
        } else {
            KQLogError(snpsLog(), "Did not generate image.");
        }
    } else if (type == int64_t(SNPSMessageType::WatchFace)) {
        KQLogDefault(snpsLog(), "Message is watchface.");
        if (GRImageRef image = decode()) {
            KQLogDefault(snpsLog(), "Generated image, processing.");
            storeWatchFace(image, fromID);
        } else {
            KQLogError(snpsLog(), "Did not generate image.");
        }
    }
    KQLogDefault(snpsLog(), "Finished processing image from message with ID: %@,", identifier);
}

void SNPSSyncDaemon::storeWatchFace(const GRImageRef& image, const std::string& fromID) {
    // The sender's ID leads to a nearby device, then to its registry entry, then to the store's
    // path. When a step finds nothing, the method returns before it writes or posts. The device
    // may be null here, which VXDeviceForQLXDevice answers with null.
    auto device = QLXNearbyDeviceForFromID(*qlxService_, fromID);
    auto paired = VXDeviceForQLXDevice(device);
    if (!paired) return;
    const KQValue path = paired->valueForProperty(VXDevicePropertyLocalPairingDataStorePath);
    if (!path.isString() || path.stringValue().empty()) return;
    // Encoding again makes the stored file a PNG, as its name says, whatever format the watch
    // used.
    const KQData png = GRImagePNGData(*image);
    if (!png.empty())
        KQFileManager::defaultManager()->writeData(
            png, path.stringValue() + "/" + SNPSWatchFaceFileName,
            KQDataWritingAtomic | KQDataWritingFileProtectionCompleteUntilFirstUserAuthentication);
    // Posted after the write, so that a listener that reads the file on this notification can find
    // the new image.
    KQKelpra::post(SNPSWatchFaceChangedNotification);
}

void SNPSSyncDaemon::serviceAccountIncomingResourceAtURLMetadataFromIDContext(
    const QLXServiceRef& service, const QLXAccountRef& account, const KQURL& url, const KQDictionary& metadata,
    const std::string& fromID, const QLXMessageContextRef& context) {
    (void)service, (void)account, (void)fromID;
    const std::string identifier = context ? context->outgoingResponseIdentifier() : std::string();
    KQLogDefault(snpsLog(), "Received message with ID: %@,", identifier);
    // A missing or non-numeric "t" becomes 0, which is not the recording type, so the file is left
    // alone.
    const int64_t type = metadata.get("t").isNumber() ? metadata.get("t").integerValue() : 0;
    if (type == int64_t(SNPSMessageType::ScreenRecording)) {
        KQLogDefault(snpsLog(), "Message is screen recording. Sending to PhotoLibrary");
        // The head check and the import both use the name made here, so neither depends on the
        // received path staying in place.
        auto incoming = SNPSIncomingFile::initWithQLXURL(url);
        // The metadata's type is the watch's word only: the bytes must be a movie file too.
        if (incoming->URL() && !SNPSIsScreenRecordingHead(headOf(incoming->URL()->path()))) {
            KQLogError(snpsLog(), "Received file is not a screen recording; not importing it");
            // This also empties URL(), which is what makes the next condition skip the import.
            incoming->unlinkURL();
        }
        if (incoming->URL()) {
            const std::optional<KQDate> created = dateOf(metadata.get("c"));
            // The completion handler captures incoming by value. Without that reference the
            // destructor would unlink the file as soon as this method let go of it, possibly
            // before the library had read it.
            PXPhotoLibraryChanges::performChangesCompletionHandler(
                [&] {
                    auto request = PXAssetCreationRequest::creationRequestForAsset();
                    request->addResourceWithTypeFileURL(PXAssetResourceType::Video, *incoming->URL());
                    request->setCreationDate(created);
                },
                [incoming](bool success, KQErrorRef error) {
                    logChangeResult(success, error);
                    // Runs on failure as well as on success, so a refused import leaves no file
                    // behind.
                    incoming->unlinkURL();
                });
        }
    }
    KQLogDefault(snpsLog(), "Finished processing video from message with ID: %@,", identifier);
}
