/*
 * Keeps objects on disk, one folder each, and reads them back by listing the parent folder.
 * addEntity gets a folder from the identifier rule, creates it and hands it to the serializer,
 * which archives the object into one fixed-name file and stamps the folder with a format version.
 * allEntities goes the other way and keeps what the serializer can decode. No entity is cached and
 * no lock is taken, so callers must run their calls one at a time.
 */
#include "daemons/veskaappregistryd/QIJEntityStore.h"

#include "daemons/veskaappregistryd/QIJLog.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/kits/appregistry/QIWApplication.h"

KQ_REGISTER_CLASS(QIJAppSerializer)
KQ_REGISTER_CLASS(QIJEntityStore)

namespace {
constexpr const char* kVersionAttribute = "version";
}

std::shared_ptr<QIJAppSerializer> QIJAppSerializer::applicationSerializer() {
    return initWithDefaultFileNameEntityClass("Application.dat", QIWApplication::kqClass());
}

std::shared_ptr<QIJAppSerializer> QIJAppSerializer::initWithDefaultFileNameEntityClass(std::string fileName,
                                                                                      const KQClass* entityClass) {
    auto serializer = std::shared_ptr<QIJAppSerializer>(new QIJAppSerializer());
    serializer->fileName_ = std::move(fileName);
    serializer->entityClass_ = entityClass;
    return serializer;
}

std::string QIJAppSerializer::URLForFileInDirectory(const std::string& directory) const {
    return directory + "/" + fileName_;
}

bool QIJAppSerializer::persistObjectToDirectoryError(const QIJEntityRef& object, const std::string& directory,
                                                     KQErrorRef* error) {
    KQErrorRef archiveError;
    auto data = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(object), true, &archiveError);
    // The caller's error slot doubles as a go-ahead: addEntity passes the one its folder creation
    // may have filled, so a failed creation stops here and the log shows that first cause.
    if (!error || *error) return false;
    bool written = false;
    if (data)
        written = fileManager_->writeData(*data, URLForFileInDirectory(directory),
                                          KQDataWritingAtomic | KQDataWritingFileProtectionNone, error);
    else
        *error = archiveError;
    // The stamp goes on the folder rather than the archive, so replacing the file on a rewrite
    // leaves it in place.
    bool marked = setVersionForApplicationAtURL(1, directory);
    return written && marked;
}

QIJEntityRef QIJAppSerializer::objectAtDirectory(const std::string& directory) {
    uint64_t version = versionForApplicationAtURL(directory);
    // Version 0 stands for a missing or malformed stamp. Such a folder is stamped 1 and read as
    // the current format, while a folder stamped 2, for example, is skipped without its file being
    // opened.
    if (version == 0) setVersionForApplicationAtURL(1, directory);
    else if (version != 1) return nullptr;
    auto data = fileManager_->contentsAtPath(URLForFileInDirectory(directory));
    if (!data) return nullptr;
    KQErrorRef error;
    KQValue object = KQKeyedUnarchiver::unarchivedObjectOfClass(entityClass_, *data, &error);
    if (error) {
        KQLogDefault(QIJWorkspaceLog(), "Failed to unarchive object %@", error->description());
        return nullptr;
    }
    return object.objectAs<KQObject>();
}

uint64_t QIJAppSerializer::versionForApplicationAtURL(const std::string& path) const {
    auto value = fileManager_->extendedAttributeAtPath(path, kVersionAttribute);
    // Any length but 8 bytes counts as no stamp, which also keeps the loop below inside the
    // buffer.
    if (!value || value->size() != 8) return 0;
    uint64_t version = 0;
    // Byte i supplies the bits from 8*i up: 02 01 and six zeros give 2 + 256 = 258. The cast comes
    // before the shift because a byte promoted to int is too narrow for a shift of up to 56.
    for (size_t i = 0; i < 8; ++i) version |= uint64_t((*value)[i]) << (8 * i);
    return version;
}

bool QIJAppSerializer::setVersionForApplicationAtURL(uint64_t version, const std::string& path) {
    KQData bytes(8);
    for (size_t i = 0; i < 8; ++i) bytes[i] = uint8_t(version >> (8 * i));
    return fileManager_->setExtendedAttributeAtPath(path, kVersionAttribute, bytes);
}

std::shared_ptr<QIJEntityStore> QIJEntityStore::initWithDirectorySerializerIdentifierBlock(
    std::string directory, std::shared_ptr<QIJAppSerializer> serializer, IdentifierBlock identifierBlock) {
    auto store = std::shared_ptr<QIJEntityStore>(new QIJEntityStore());
    store->identifierBlock_ = std::move(identifierBlock);
    store->serializer_ = std::move(serializer);
    store->fileManager_ = KQFileManager::init();
    store->directory_ = std::move(directory);
    // Runs last because it needs directory_ and fileManager_. A failure is only logged, so the
    // caller gets a store either way.
    store->createDirectory();
    return store;
}

void QIJEntityStore::createDirectory() {
    KQErrorRef error;
    if (fileManager_->createDirectoryAtPath(directory_, true, {}, &error))
        KQLogDefault(QIJWorkspaceLog(), "Creating directory at location %@", directory_);
    else
        KQLogError(QIJWorkspaceLog(), "Error creating application directory: %@", error ? error->description() : "");
}

std::vector<QIJEntityRef> QIJEntityStore::allEntities() {
    std::vector<QIJEntityRef> entities;
    auto names = fileManager_->contentsOfDirectoryAtPath(directory_);
    // A folder that cannot be listed gives the same empty result as one with no entries.
    if (!names) return entities;
    for (const auto& name : *names) {
        const std::string path = directory_ + "/" + name;
        bool isDirectory = false;
        // Plain files lying among the entity folders are passed over.
        if (!fileManager_->fileExistsAtPath(path, &isDirectory) || !isDirectory) continue;
        if (auto entity = serializer_->objectAtDirectory(path)) entities.push_back(entity);
    }
    return entities;
}

void QIJEntityStore::addEntity(const QIJEntityRef& entity) {
    const std::string subfolder = directoryForEntity(entity);
    KQErrorRef error;
    fileManager_->createDirectoryAtPath(subfolder, true, {}, &error);
    if (!serializer_->persistObjectToDirectoryError(entity, subfolder, &error))
        KQLogError(QIJWorkspaceLog(), "Error writing entity: %@ - %@", identifierBlock_(entity),
                   error ? error->description() : std::string("(null)"));
}

void QIJEntityStore::removeEntity(const QIJEntityRef& entity) {
    // Only the identifier matters here, so the entity passed in need not be the stored instance.
    // Everything in its folder goes with it.
    const std::string subfolder = directoryForEntity(entity);
    KQErrorRef error;
    if (!fileManager_->removeItemAtPath(subfolder, &error))
        KQLogError(QIJWorkspaceLog(), "Error removing application at directory: %@ - %@", subfolder,
                   error ? error->description() : std::string("(null)"));
}

void QIJEntityStore::clearStore() {
    KQErrorRef error;
    if (fileManager_->removeItemAtPath(directory_, &error))
        KQLogDefault(QIJWorkspaceLog(), "Resetting store directory");
    else
        KQLogError(QIJWorkspaceLog(), "Error resetting application directory.  Couldn't delete - %@",
                   error ? error->description() : std::string("(null)"));
    // Runs even after a failed removal, so that later adds find their parent folder if it can be
    // made.
    createDirectory();
}

std::string QIJEntityStore::directoryForEntity(const QIJEntityRef& entity) const {
    // Plain joining: "/r/Apps" and "a.b" give "/r/Apps/a.b". The identifier must already be a
    // usable folder name, since an empty one would name the whole directory, which removeEntity
    // would then delete.
    return directory_ + "/" + identifierBlock_(entity);
}
