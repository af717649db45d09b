#pragma once

// One folder per record: QIJEntityStore keeps each entity in a subfolder
// named by its identifier rule; QIJAppSerializer writes and reads one entity
// as a single keyed-archive file in that subfolder and marks the subfolder
// with the extended attribute "version" (8 bytes, little-endian, value 1).
// A subfolder of any other version is left alone. Failures are logged and
// swallowed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/fs/KQFileManager.h"

using QIJEntityRef = std::shared_ptr<KQObject>;

class QIJAppSerializer : public KQObject {
    KQ_CLASS(QIJAppSerializer, KQObject)

public:
    // "Application.dat" holding a QIWApplication.
    static std::shared_ptr<QIJAppSerializer> applicationSerializer();
    static std::shared_ptr<QIJAppSerializer> initWithDefaultFileNameEntityClass(std::string fileName,
                                                                               const KQClass* entityClass);

    const std::string& fileName() const { return fileName_; }
    const KQClass* entityClass() const { return entityClass_; }

    std::string URLForFileInDirectory(const std::string& directory) const;
    // False, writing nothing, when `error` is missing or already holds an error.
    bool persistObjectToDirectoryError(const QIJEntityRef& object, const std::string& directory, KQErrorRef* error);
    QIJEntityRef objectAtDirectory(const std::string& directory);
    uint64_t versionForApplicationAtURL(const std::string& path) const;
    bool setVersionForApplicationAtURL(uint64_t version, const std::string& path);

protected:
    QIJAppSerializer() = default;

private:
    std::string fileName_;
    const KQClass* entityClass_ = nullptr;
    std::shared_ptr<KQFileManager> fileManager_ = KQFileManager::init();
};

class QIJEntityStore : public KQObject {
    KQ_CLASS(QIJEntityStore, KQObject)

public:
    using IdentifierBlock = std::function<std::string(const QIJEntityRef&)>;

    static std::shared_ptr<QIJEntityStore> initWithDirectorySerializerIdentifierBlock(
        std::string directory, std::shared_ptr<QIJAppSerializer> serializer, IdentifierBlock identifierBlock);

    std::vector<QIJEntityRef> allEntities();
    void addEntity(const QIJEntityRef& entity);
    void removeEntity(const QIJEntityRef& entity);
    void clearStore();
    std::string directoryForEntity(const QIJEntityRef& entity) const;
    const std::string& directory() const { return directory_; }

protected:
    QIJEntityStore() = default;

private:
    void createDirectory();

    IdentifierBlock identifierBlock_;
    std::shared_ptr<QIJAppSerializer> serializer_;
    std::shared_ptr<KQFileManager> fileManager_;
    std::string directory_;
};
