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

bool allowedExtension(const std::string& extension) {
    if (extension.empty() || extension.size() > 10) return false;
    for (unsigned char c : extension)
        if (c > 0x7f || !std::isalnum(c)) return false;
    return true;
}

}  // namespace

std::string SNPSIncomingFileExtension(const std::string& path) {
    const std::filesystem::path file(path);
    std::string extension = file.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::string inner = file.stem().extension().string();
    if (!inner.empty()) inner.erase(0, 1);
    if (!inner.empty() && inner != extension) extension = inner;
    return allowedExtension(extension) ? extension : std::string();
}

std::shared_ptr<SNPSIncomingFile> SNPSIncomingFile::initWithQLXURL(const KQURL& url) {
    auto file = std::shared_ptr<SNPSIncomingFile>(new SNPSIncomingFile());
    file->transaction_ = KQOSTransaction::create("com.orvane.snapsync.incoming-file");
    const std::string source = url.path();
    const std::string extension = SNPSIncomingFileExtension(source);
    const std::string name = "incoming-" + KQUUID::random().UUIDString() + (extension.empty() ? "" : "." + extension);
    const std::string destination = KQFileManager::defaultManager()->temporaryDirectory() + "/" + name;
    struct stat st {};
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
    if (!url_) return;
    ::unlink(url_->path().c_str());
    url_.reset();
}

std::shared_ptr<SNPSSyncDaemon> SNPSSyncDaemon::init() {
    auto daemon = std::shared_ptr<SNPSSyncDaemon>(new SNPSSyncDaemon());
    daemon->qlxService_ = QLXService::initWithService(SNPSServiceName);
    daemon->qlxService_->addDelegateQueue(std::static_pointer_cast<QLXServiceDelegate>(daemon), KQQueue::main());
    return daemon;
}

void SNPSSyncDaemon::serviceAccountIncomingDataFromIDContext(const QLXServiceRef& service, const QLXAccountRef& account,
                                                             const KQData& data, const std::string& fromID,
                                                             const QLXMessageContextRef& context) {
    (void)service, (void)account;
    const std::string identifier = context ? context->outgoingResponseIdentifier() : std::string();
    KQLogDefault(snpsLog(), "Received message with ID: %@,", identifier);
    KQErrorRef error;
    const KQClassSet allowed{KQValueClasses::data(), KQValueClasses::date(), KQValueClasses::dictionary(),
                             KQValueClasses::number()};
    KQValue root = KQKeyedUnarchiver::unarchivedObjectOfClasses(allowed, data, &error);
    if (root.isNil() || !root.isDictionary()) {
        if (!error) error = KQError::errorWithDomain(KQBaseErrorDomain, KQCoderReadCorruptError);
        KQLogError(snpsLog(), "Failed to unarchive screenshot data with error: %@", error->description());
    }
    const KQDictionary message = root.isDictionary() ? root.dictionaryValue() : KQDictionary{};
    const int64_t type = message.get("t").isNumber() ? message.get("t").integerValue() : 0;
    const KQValue imageData = message.get("d");
    auto decode = [&]() -> GRImageRef {
        return imageData.isData() ? GRImageCreateWithData(imageData.dataValue(), SNPSImageLimits) : nullptr;
    };
    if (type == int64_t(SNPSMessageType::Screenshot)) {
        KQLogDefault(snpsLog(), "Message is screenshot.");
        if (GRImageRef image = decode()) {
            KQLogDefault(snpsLog(), "Generated image, sending to PhotoLibrary.");
            const std::optional<KQDate> created = dateOf(message.get("c"));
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
    auto device = QLXNearbyDeviceForFromID(*qlxService_, fromID);
    auto paired = VXDeviceForQLXDevice(device);
    if (!paired) return;
    const KQValue path = paired->valueForProperty(VXDevicePropertyLocalPairingDataStorePath);
    if (!path.isString() || path.stringValue().empty()) return;
    const KQData png = GRImagePNGData(*image);
    if (!png.empty())
        KQFileManager::defaultManager()->writeData(
            png, path.stringValue() + "/" + SNPSWatchFaceFileName,
            KQDataWritingAtomic | KQDataWritingFileProtectionCompleteUntilFirstUserAuthentication);
    KQKelpra::post(SNPSWatchFaceChangedNotification);
}

void SNPSSyncDaemon::serviceAccountIncomingResourceAtURLMetadataFromIDContext(
    const QLXServiceRef& service, const QLXAccountRef& account, const KQURL& url, const KQDictionary& metadata,
    const std::string& fromID, const QLXMessageContextRef& context) {
    (void)service, (void)account, (void)fromID;
    const std::string identifier = context ? context->outgoingResponseIdentifier() : std::string();
    KQLogDefault(snpsLog(), "Received message with ID: %@,", identifier);
    const int64_t type = metadata.get("t").isNumber() ? metadata.get("t").integerValue() : 0;
    if (type == int64_t(SNPSMessageType::ScreenRecording)) {
        KQLogDefault(snpsLog(), "Message is screen recording. Sending to PhotoLibrary");
        auto incoming = SNPSIncomingFile::initWithQLXURL(url);
        if (incoming->URL()) {
            const std::optional<KQDate> created = dateOf(metadata.get("c"));
            PXPhotoLibraryChanges::performChangesCompletionHandler(
                [&] {
                    auto request = PXAssetCreationRequest::creationRequestForAsset();
                    request->addResourceWithTypeFileURL(PXAssetResourceType::Video, *incoming->URL());
                    request->setCreationDate(created);
                },
                [incoming](bool success, KQErrorRef error) {
                    logChangeResult(success, error);
                    incoming->unlinkURL();
                });
        }
    }
    KQLogDefault(snpsLog(), "Finished processing video from message with ID: %@,", identifier);
}
