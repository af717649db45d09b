/*
 * Holds the pass model and the pass library. A pass is built from a JSON manifest plus a data
 * accessor that serves the bundle's files; readDictionary fills the fields and
 * dictionaryRepresentation writes them out again, and equality, hashes and archives rest on that
 * second step. Image sets and content are loaded on first use under one mutex and kept with the
 * pass. The library merges passes held in memory with the bundles in the Cards folder, writes
 * additions to that folder, and posts a notification after an addition, a removal or a new
 * catalog.
 */
#include "platform/kits/passes/QKPass.h"

#include <algorithm>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQUUID.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPassNotifications.h"
#include "platform/kits/passes/QKPassBundle.h"
#include "platform/kits/passes/QKPassesTesting.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQJSON.h"
#include "platform/plist/KQPlist.h"
#include "platform/security/KQCrypto.h"

KQ_REGISTER_SECURE_CODING(QKCatalog)
KQ_REGISTER_SECURE_CODING(QKPass)
KQ_REGISTER_SECURE_CODING(QKPaymentPass)
KQ_REGISTER_SECURE_CODING(QKImageSet)
KQ_REGISTER_SECURE_CODING(QKContent)

std::string QKHomeDirectoryPath() {
    const std::string path = KQRoot::resolve("/var/owner/Library/Cardvane");
    KQFileManager::defaultManager()->createDirectoryAtPath(path, true, {});
    return path;
}

std::string QKCardsDirectoryPath() { return QKHomeDirectoryPath() + "/Cards"; }

std::string QKGeneratePassUniqueID(const std::string& passTypeIdentifier, const std::string& serialNumber) {
    std::string input = passTypeIdentifier;
    // The zero byte keeps the two parts apart: "ab" with "c" and "a" with "bc" would otherwise
    // feed the same bytes and share an ID.
    input.push_back('\0');
    input += serialNumber;
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (uint8_t b : KQCrypto::sha256(KQData(input.begin(), input.end()))) {
        // The high four bits come first, so the byte 0xa5 becomes "a5"; the 32-byte digest gives
        // 64 lowercase digits.
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

std::string QKCacheItemPathWithExtension(const std::string& extension) {
    const std::string folder = KQUserCachesDirectory() + "/com.orvane.passes";
    KQFileManager::defaultManager()->createDirectoryAtPath(folder, true, {});
    // A random name makes a new path on each call. The folder exists on return, the file does not;
    // creating and removing it is up to the caller.
    return folder + "/" + KQUUID::random().UUIDString() + "." + extension;
}

KQErrorRef QKCardvaneError(const std::string& localizedDescription) {
    return KQError::make(QKCardvaneErrorDomain, -1, KQDictionary{{KQLocalizedDescriptionKey, localizedDescription}});
}

KQErrorRef QKDisplayableErrorForCommonType(int64_t type, const KQErrorRef& underlying) {
    KQDictionary info;
    if (underlying) info.set(KQUnderlyingErrorKey, KQValue(std::const_pointer_cast<KQError>(underlying)));
    return KQError::make(QKDisplayableErrorDomain, type, info);
}

// MARK: - Image sets, content, accessors

std::shared_ptr<QKImageSet> QKImageSet::initWithType(int64_t type, std::map<std::string, KQData> images) {
    auto set = std::shared_ptr<QKImageSet>(new QKImageSet());
    set->type_ = type;
    set->images_ = std::move(images);
    return set;
}

bool QKImageSet::isEqual(const KQObject& other) const {
    auto o = dynamic_cast<const QKImageSet*>(&other);
    // Pictures are compared by their encoded bytes, so the same picture encoded in another way
    // counts as different.
    return o && o->type_ == type_ && o->images_ == images_;
}

std::shared_ptr<QKContent> QKContent::init() { return std::shared_ptr<QKContent>(new QKContent()); }

std::shared_ptr<QKFileDataAccessor> QKFileDataAccessor::initWithFileURL(const KQURL& url, KQErrorRef* error) {
    // This tests the kind of URL, not whether a bundle is there. A missing or unreadable bundle
    // shows up later, as no data and an empty name list.
    if (!url.isFileURL()) {
        if (error) *error = KQError::make(KQBaseErrorDomain, KQFileNoSuchFileError);
        return nullptr;
    }
    auto accessor = std::shared_ptr<QKFileDataAccessor>(new QKFileDataAccessor());
    accessor->url_ = url;
    return accessor;
}

std::optional<KQData> QKFileDataAccessor::dataForFileNamed(const std::string& name) const {
    // The accessor keeps no copy of the files: a lookup asks for the whole bundle and then picks
    // one entry. Code that loops over the names repeats that work for each name.
    auto files = QKPassReadBundleFiles(bundlePath());
    if (!files) return std::nullopt;
    auto it = files->find(name);
    if (it == files->end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> QKFileDataAccessor::fileNames() const {
    std::vector<std::string> names;
    if (auto files = QKPassReadBundleFiles(bundlePath()))
        for (const auto& [name, bytes] : *files) names.push_back(name);
    return names;
}

std::string QKFileDataAccessor::description() const { return "<QKFileDataAccessor " + bundlePath() + ">"; }

std::shared_ptr<QKArchiveDataAccessor> QKArchiveDataAccessor::initWithFiles(std::map<std::string, KQData> files) {
    auto accessor = std::shared_ptr<QKArchiveDataAccessor>(new QKArchiveDataAccessor());
    accessor->files_ = std::move(files);
    return accessor;
}

std::shared_ptr<QKArchiveDataAccessor> QKArchiveDataAccessor::initWithArchiveData(const KQData& data, KQErrorRef* error) {
    // Stores the reason when the caller asked for an error and returns nil, so the checks below
    // can each refuse in one statement. It replaces an error the parser may have left there.
    auto refuse = [error](const char* why) -> std::shared_ptr<QKArchiveDataAccessor> {
        if (error)
            *error = KQError::make(KQBaseErrorDomain, KQFileReadCorruptFileError, KQDictionary{{KQLocalizedDescriptionKey, why}});
        return nullptr;
    };
    // The size is checked before parsing, so an oversized archive is turned away without being
    // decoded.
    if (data.size() > QKPassBundleLimits::kMaxTotalBytes) return refuse("pass archive too large");
    const KQValue value = KQPlist::valueFromData(data, error);
    if (!value.isDictionary()) return refuse("pass archive is not a dictionary");
    const KQDictionary entries = value.dictionaryValue();
    if (entries.count() > QKPassBundleLimits::kMaxEntries) return refuse("too many entries");
    std::map<std::string, KQData> files;
    for (const auto& [name, bytes] : entries) {
        // File names have to pass the same check as unique IDs. One bad name or one value that is
        // not data refuses the whole archive, so no pass is built from part of it.
        if (!name.isString() || !bytes.isData() || !QKPassUniqueIDIsValid(name.stringValue()))
            return refuse("malformed pass archive entry");
        files[name.stringValue()] = bytes.dataValue();
    }
    return initWithFiles(std::move(files));
}

std::optional<KQData> QKArchiveDataAccessor::dataForFileNamed(const std::string& name) const {
    auto it = files_.find(name);
    if (it == files_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> QKArchiveDataAccessor::fileNames() const {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files_) names.push_back(name);
    return names;
}

// MARK: - Passes

namespace {

std::optional<QKBarcode> barcodeFromValue(const KQValue& value) {
    if (!value.isDictionary()) return std::nullopt;
    const KQDictionary d = value.dictionaryValue();
    QKBarcode barcode;
    // A format or encoding of the wrong type, or a missing one, leaves the default that QKBarcode
    // starts with.
    if (d["format"].isNumber()) barcode.format = d["format"].integerValue();
    barcode.message = d["message"].stringValue();
    if (d["messageEncoding"].isString()) barcode.messageEncoding = d["messageEncoding"].stringValue();
    barcode.altText = d["altText"].stringValue();
    return barcode;
}

KQDictionary barcodeDictionary(const QKBarcode& barcode) {
    return KQDictionary{{"format", barcode.format},
                        {"message", barcode.message},
                        {"messageEncoding", barcode.messageEncoding},
                        {"altText", barcode.altText}};
}

std::set<std::string> stringSet(const KQValue& value) {
    std::set<std::string> out;
    for (const KQValue& v : value.arrayValue())
        if (v.isString()) out.insert(v.stringValue());
    return out;
}

KQArray stringArray(const std::set<std::string>& strings) {
    KQArray out;
    // The set yields its strings sorted, so the manifest, and with it the pass hash, does not
    // depend on the order in which the identifiers were read.
    for (const auto& s : strings) out.add(s);
    return out;
}

}  // namespace

std::shared_ptr<QKImageSet> QKImageSet::initWithCoder(KQCoder& coder) {
    std::map<std::string, KQData> images;
    for (const auto& [name, bytes] :
         coder.decodeObjectOfClassesForKey({KQValueClasses::dictionary(), KQValueClasses::string(), KQValueClasses::data()},
                                           "images")
             .dictionaryValue())
        if (name.isString() && bytes.isData()) images[name.stringValue()] = bytes.dataValue();
    return initWithType(coder.decodeInt64ForKey("type"), std::move(images));
}

void QKImageSet::encodeWithCoder(KQCoder& coder) const {
    coder.encodeInt64ForKey(type_, "type");
    KQDictionary images;
    for (const auto& [name, bytes] : images_) images.set(name, bytes);
    coder.encodeObjectForKey(images, "images");
}

std::shared_ptr<QKContent> QKContent::initWithCoder(KQCoder& coder) {
    auto content = init();
    content->setBarcode(barcodeFromValue(coder.decodeObjectOfClassesForKey(
        {KQValueClasses::dictionary(), KQValueClasses::string(), KQValueClasses::number()}, "barcode")));
    return content;
}

void QKContent::encodeWithCoder(KQCoder& coder) const {
    if (barcode_) coder.encodeObjectForKey(barcodeDictionary(*barcode_), "barcode");
}

std::shared_ptr<QKPass> QKPass::init() { return std::shared_ptr<QKPass>(new QKPass()); }

std::shared_ptr<QKPass> QKPass::passWithDictionary(const KQDictionary& manifest) {
    // The unique ID is the one field a manifest must have at this point. Whether its text is
    // acceptable is checked by passWithArchiveData.
    if (!manifest["uniqueID"].isString()) return nullptr;
    std::shared_ptr<QKPass> pass;
    // The class has to be settled before the fields are read: a passType of 1 makes a payment
    // pass, other values a plain one.
    if (manifest["passType"].integerValue() == 1)
        pass = QKPaymentPass::init();
    else
        pass = init();
    pass->readDictionary(manifest);
    return pass;
}

std::shared_ptr<QKPass> QKPass::passWithArchiveData(const KQData& data, KQErrorRef* error) {
    auto accessor = QKArchiveDataAccessor::initWithArchiveData(data, error);
    if (!accessor) return nullptr;
    auto manifest = accessor->dataForFileNamed(QKPassManifestFileName);
    // Depth and size limits bound the parse, since the manifest comes from the archive. A missing
    // manifest gives nil and is refused below together with a malformed one.
    const KQValue value = manifest ? KQJSON::valueWithData(*manifest, error, QKPassBundleLimits::kMaxManifestDepth,
                                                           QKPassBundleLimits::kMaxManifestBytes)
                                   : KQValue();
    auto pass = value.isDictionary() ? passWithDictionary(value.dictionaryValue()) : nullptr;
    // Two conditions are joined here: the manifest became a pass, and its ID passes the validity
    // check. The library later uses that ID to find the pass's bundle in the Cards folder.
    if (!pass || !QKPassUniqueIDIsValid(pass->uniqueID)) {
        if (error)
            *error = KQError::make(KQBaseErrorDomain, KQFileReadCorruptFileError,
                                   KQDictionary{{KQLocalizedDescriptionKey, "malformed manifest"}});
        return nullptr;
    }
    // From here on, images and other files of the pass are served from the archive held in memory.
    pass->setDataAccessor(accessor);
    return pass;
}

std::shared_ptr<QKPass> QKPass::initWithCoder(KQCoder& coder) {
    // The manifest fields and files travel inside the archive data; the values decoded after it
    // are those the manifest does not carry. An archive that is refused makes the whole decoding
    // nil.
    auto pass = passWithArchiveData(coder.decodeDataForKey("archiveData"));
    if (!pass) return nullptr;
    pass->settings = coder.decodeUInt64ForKey("settings");
    // The key is tested first so that a pass without a date keeps an empty optional.
    if (coder.containsValueForKey("ingestedDate"))
        pass->ingestedDate = coder.decodeObjectOfClassForKey(KQValueClasses::date(), "ingestedDate").dateValue();
    pass->remotePass = coder.decodeBoolForKey("remotePass");
    pass->deviceName = coder.decodeObjectOfClassForKey(KQValueClasses::string(), "deviceName").stringValue();
    pass->passLibraryServiceName =
        coder.decodeObjectOfClassForKey(KQValueClasses::string(), "passLibraryServiceName").stringValue();
    return pass;
}

void QKPass::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(archiveData(), "archiveData");
    coder.encodeUInt64ForKey(settings, "settings");
    // From here on, values are written just when they are set. The decoder reads the same keys, so
    // a new field has to be added on both sides.
    if (ingestedDate) coder.encodeObjectForKey(KQValue(*ingestedDate), "ingestedDate");
    if (remotePass) coder.encodeBoolForKey(true, "remotePass");
    if (!deviceName.empty()) coder.encodeObjectForKey(KQValue(deviceName), "deviceName");
    if (!passLibraryServiceName.empty()) coder.encodeObjectForKey(KQValue(passLibraryServiceName), "passLibraryServiceName");
}

void QKPass::readDictionary(const KQDictionary& m) {
    uniqueID = m["uniqueID"].stringValue();
    passType = m["passType"].integerValue();
    style = m["style"].integerValue();
    passTypeIdentifier = m["passTypeIdentifier"].stringValue();
    serialNumber = m["serialNumber"].stringValue();
    localizedDescription = m["description"].stringValue();
    notificationCenterTitle = m["notificationCenterTitle"].stringValue();
    shouldSuppressNoChargeAmount = m["suppressNoChargeAmount"].boolValue();
    // Without a transit dictionary the present transit properties stay, unlike the lists below,
    // which are cleared first.
    if (m["transit"].isDictionary()) {
        const KQDictionary t = m["transit"].dictionaryValue();
        transitProperties = QKTransitProperties{t["balance"].stringValue(), t["currencyCode"].stringValue()};
    }
    // Cleared because the loop appends: reading a second manifest into the same pass would
    // otherwise keep the old locations.
    locations_.clear();
    for (const KQValue& v : m["locations"].arrayValue()) {
        if (!v.isDictionary()) continue;
        const KQDictionary d = v.dictionaryValue();
        QKPassLocation location{d["latitude"].doubleValue(), d["longitude"].doubleValue(), std::nullopt,
                                d["relevantText"].stringValue()};
        // The type test keeps a missing altitude apart from an altitude of 0; the beacon numbers
        // below are treated in the same way.
        if (d["altitude"].isNumber()) location.altitude = d["altitude"].doubleValue();
        locations_.push_back(location);
    }
    beacons_.clear();
    for (const KQValue& v : m["beacons"].arrayValue()) {
        if (!v.isDictionary()) continue;
        const KQDictionary d = v.dictionaryValue();
        QKPassBeacon beacon{d["proximityUUID"].stringValue(), std::nullopt, std::nullopt, d["relevantText"].stringValue()};
        if (d["major"].isNumber()) beacon.major = d["major"].integerValue();
        if (d["minor"].isNumber()) beacon.minor = d["minor"].integerValue();
        beacons_.push_back(beacon);
    }
    strings_.clear();
    // Pairs in which the key or the value is not a string are left out.
    for (const auto& [key, value] : m["strings"].dictionaryValue())
        if (key.isString() && value.isString()) strings_[key.stringValue()] = value.stringValue();
    barcode_ = barcodeFromValue(m["barcode"]);
    teamID = m["teamIdentifier"].stringValue();
    associatedPassTypeIdentifiers = stringSet(m["associatedPassTypeIdentifiers"]);
    associatedApplicationIdentifiers = stringSet(m["associatedApplicationIdentifiers"]);
}

KQDictionary QKPass::dictionaryRepresentation() const {
    // The counterpart of readDictionary. These three keys are written in all cases, the others
    // when they differ from empty, zero or false. Equality, manifestHash and archiveData use this
    // dictionary, so adding a key or writing a default value changes the hash of existing passes.
    KQDictionary m{{"uniqueID", uniqueID}, {"passType", passType}, {"description", localizedDescription}};
    if (!notificationCenterTitle.empty()) m.set("notificationCenterTitle", notificationCenterTitle);
    if (style) m.set("style", style);
    if (!passTypeIdentifier.empty()) m.set("passTypeIdentifier", passTypeIdentifier);
    if (!serialNumber.empty()) m.set("serialNumber", serialNumber);
    if (!teamID.empty()) m.set("teamIdentifier", teamID);
    if (!associatedPassTypeIdentifiers.empty()) m.set("associatedPassTypeIdentifiers", stringArray(associatedPassTypeIdentifiers));
    if (!associatedApplicationIdentifiers.empty())
        m.set("associatedApplicationIdentifiers", stringArray(associatedApplicationIdentifiers));
    if (shouldSuppressNoChargeAmount) m.set("suppressNoChargeAmount", true);
    if (transitProperties) m.set("transit", transitProperties->dictionaryValue());
    KQArray locations;
    for (const auto& l : locations_) {
        KQDictionary d{{"latitude", l.latitude}, {"longitude", l.longitude}, {"relevantText", l.relevantText}};
        if (l.altitude) d.set("altitude", *l.altitude);
        locations.add(d);
    }
    if (!locations.empty()) m.set("locations", locations);
    KQArray beacons;
    for (const auto& b : beacons_) {
        KQDictionary d{{"proximityUUID", b.proximityUUID}, {"relevantText", b.relevantText}};
        if (b.major) d.set("major", *b.major);
        if (b.minor) d.set("minor", *b.minor);
        beacons.add(d);
    }
    if (!beacons.empty()) m.set("beacons", beacons);
    KQDictionary strings;
    for (const auto& [k, v] : strings_) strings.set(k, v);
    if (!strings.empty()) m.set("strings", strings);
    // Once content has been loaded, its barcode replaces the one read from the manifest, even when
    // it is none. A change made to the content therefore reaches archives and hashes.
    const std::optional<QKBarcode>& barcode = content_ ? content_->barcode() : barcode_;
    if (barcode) m.set("barcode", barcodeDictionary(*barcode));
    return m;
}

std::string QKPass::localizedString(const std::string& key) const {
    auto it = strings_.find(key);
    // An unknown key comes back as its own text, so callers have something to show.
    return it == strings_.end() ? key : it->second;
}

std::shared_ptr<QKContent> QKPass::contentLoadedIfNeeded() {
    // The same mutex guards the image sets. Later calls return the same content object, so a
    // change made through it is seen by all its holders.
    std::lock_guard lock(loaded_.mutex);
    if (!content_) {
        content_ = QKContent::init();
        content_->setBarcode(barcode_);
    }
    return content_;
}

// A mutex cannot be copied, so this type defines its own copying. Without it, the whole-object
// assignments in the copyPass methods would not compile.
QKPass::Loaded::Loaded(const Loaded& other) { *this = other; }

QKPass::Loaded& QKPass::Loaded::operator=(const Loaded& other) {
    if (this == &other) return *this;
    std::map<int64_t, std::shared_ptr<QKImageSet>> copies;
    {
        std::lock_guard lock(other.mutex);
        // New set objects are made from the images, so resizing the pictures of a copied pass
        // leaves those of the source alone.
        for (const auto& [type, set] : other.imageSets) copies[type] = QKImageSet::initWithType(type, set->images());
    }
    // The two locks are taken one after the other and not held together, so two passes assigned to
    // each other on two threads cannot deadlock. The old sets are replaced, not merged.
    std::lock_guard lock(mutex);
    imageSets = std::move(copies);
    return *this;
}

void QKPass::flushLoadedImageSets() {
    std::lock_guard lock(loaded_.mutex);
    // The next request reads from the accessor again. Changes made to the loaded images, such as a
    // resize, are lost to the pass and no longer enter archiveData.
    loaded_.imageSets.clear();
}

std::shared_ptr<QKImageSet> QKPass::imageSetLoadedIfNeeded(int64_t type) const {
    // Held across the file reads, so two threads asking for the same type get one shared set and
    // the files are read once.
    std::lock_guard lock(loaded_.mutex);
    if (auto it = loaded_.imageSets.find(type); it != loaded_.imageSets.end()) return it->second;
    std::map<std::string, KQData> images;
    // For another type, or a pass without an accessor, the set stays empty; it is cached like a
    // full one.
    if (accessor_ && (type == QKImageSetTypeNotification || type == QKImageSetTypeFace)) {
        for (const std::string& name : accessor_->fileNames()) {
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) continue;
            const bool kind4 = name.rfind("notification", 0) == 0 || name.rfind("logo", 0) == 0;
            if ((type == QKImageSetTypeNotification) != kind4) continue;
            if (auto bytes = accessor_->dataForFileNamed(name)) images[name] = *bytes;
        }
    }
    auto set = QKImageSet::initWithType(type, std::move(images));
    loaded_.imageSets[type] = set;
    return set;
}

void QKPass::loadImageSetAsyncPreheatWithCompletion(int64_t type, bool,
                                                    std::function<void(std::shared_ptr<QKImageSet>)> completion) {
    // The strong reference keeps the pass alive until the block has run. The completion is called
    // on the global queue, so a caller that needs the main thread has to switch itself.
    auto self = std::static_pointer_cast<QKPass>(shared_from_this());
    KQQueue::global()->async([self, type, completion] {
        auto set = self->imageSetLoadedIfNeeded(type);
        if (completion) completion(set);
    });
}

void QKPass::loadContentAsyncWithCompletion(std::function<void(std::shared_ptr<QKContent>)> completion) {
    auto self = std::static_pointer_cast<QKPass>(shared_from_this());
    KQQueue::global()->async([self, completion] {
        // As with image sets, the loading and the completion both run on the global queue, and the
        // block holds the pass until then.
        auto content = self->contentLoadedIfNeeded();
        if (completion) completion(content);
    });
}

KQData QKPass::manifestHash() const {
    KQData input;
    // Adds one record: the name, a zero byte and the 32-byte digest of the contents. The zero ends
    // the name and the digest has a fixed length, so records cannot run into each other.
    auto add = [&input](const std::string& name, const KQData& bytes) {
        input.insert(input.end(), name.begin(), name.end());
        input.push_back(0);
        const KQData digest = KQCrypto::sha256(bytes);
        input.insert(input.end(), digest.begin(), digest.end());
    };
    // The manifest is produced from the present fields, not taken from the stored file, so a
    // changed barcode or balance changes the hash. The stored manifest is skipped in the loop
    // below for that reason. Loaded image sets do not enter the hash.
    add(QKPassManifestFileName, KQJSON::dataWithValue(dictionaryRepresentation()).value_or(KQData{}));
    if (accessor_)
        for (const std::string& name : accessor_->fileNames())
            if (name != QKPassManifestFileName)
                if (auto bytes = accessor_->dataForFileNamed(name)) add(name, *bytes);
    return KQCrypto::sha256(input);
}

void QKPass::dropImageFiles(std::optional<KQData> wholeBundleHash) {
    if (!accessor_) return;
    // The hash has to be settled before the accessor is replaced, because afterwards the images
    // are missing from it. A hash passed in wins, then one stored earlier, then one computed now;
    // a second call thus keeps the hash of the full bundle.
    storedManifestHash = wholeBundleHash ? std::move(wholeBundleHash) : storedManifestHash.value_or(manifestHash());
    std::map<std::string, KQData> files;
    for (const std::string& name : accessor_->fileNames())
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0)
            if (auto bytes = accessor_->dataForFileNamed(name)) files[name] = *bytes;
    // The remaining files are held in memory from now on, so the pass no longer reads its former
    // accessor.
    setDataAccessor(QKArchiveDataAccessor::initWithFiles(std::move(files)));
}

KQData QKPass::archiveData() const {
    KQDictionary files;
    // The archive is laid down in three layers, later ones replacing equal names: the accessor's
    // files, the loaded images, then the manifest. A "logo.png" that was resized in memory thus
    // goes out in its new size.
    if (accessor_)
        for (const std::string& name : accessor_->fileNames())
            if (auto bytes = accessor_->dataForFileNamed(name)) files.set(name, *bytes);
    {
        std::lock_guard lock(loaded_.mutex);
        for (const auto& entry : loaded_.imageSets)
            for (const auto& [name, bytes] : entry.second->images()) files.set(name, bytes);
    }
    // Written last so that the present fields replace the manifest file the accessor supplied.
    files.set(QKPassManifestFileName, KQJSON::dataWithValue(dictionaryRepresentation()).value_or(KQData{}));
    return KQPlist::dataFromValue(files, KQPlistFormat::Binary).value_or(KQData{});
}

bool QKPass::isEqual(const KQObject& other) const {
    auto o = dynamic_cast<const QKPass*>(&other);
    // Compares the class and the manifest fields. Images, other files, settings and the ingestion
    // date do not count, so equal passes can still have different manifest hashes.
    return o && o->objectClass() == objectClass() && o->dictionaryRepresentation() == dictionaryRepresentation();
}

std::string QKPass::description() const {
    return KQFormat("<%s %s type=%lld>", className().c_str(), uniqueID.c_str(),
                    static_cast<long long>(passType));
}

std::shared_ptr<QKPass> QKPass::copyPass() const {
    auto pass = init();
    *pass = *this;
    // The assignment above shared the content object. Dropping it makes the copy load its own, and
    // the next line carries over the source's present barcode, so a change made before copying is
    // kept.
    pass->content_.reset();
    pass->barcode_ = content_ ? content_->barcode() : barcode_;
    return pass;
}

std::shared_ptr<QKPaymentPass> QKPaymentPass::init() { return std::shared_ptr<QKPaymentPass>(new QKPaymentPass()); }

void QKPaymentPass::sanitizePaymentApplications() {
    KQArray cleaned;
    for (const KQValue& application : devicePaymentApplications.values()) {
        KQDictionary entry = application.dictionaryValue();
        // The applications keep their number and order and lose these two identifiers. If the
        // secure element update runs afterwards, it finds no element named and marks them as not
        // on a paired one.
        entry.remove("dpanIdentifier");
        entry.remove("secureElementIdentifier");
        cleaned.add(entry);
    }
    devicePaymentApplications = cleaned;
}

void QKPaymentPass::readDictionary(const KQDictionary& m) {
    QKPass::readDictionary(m);
    primaryAccountIdentifier = m["primaryAccountIdentifier"].stringValue();
    deviceAccountIdentifier = m["deviceAccountIdentifier"].stringValue();
    // Stays unset when the manifest has no number, so a counter of 0 remains distinct from none
    // and is written back.
    if (m["sequenceCounter"].isNumber()) sequenceCounter = m["sequenceCounter"].integerValue();
    activationState = m["activationState"].integerValue();
    isPrivateLabel = m["privateLabel"].boolValue();
    devicePaymentApplications = m["paymentApplications"].arrayValue();
    hasAssociatedPeerPaymentAccount = m["associatedPeerPaymentAccount"].boolValue();
}

namespace {
constexpr const char* kSecureElementKey = "secureElementIdentifier";
constexpr const char* kApplicationIdentifierKey = "applicationIdentifier";
}

void QKPaymentPass::updateDevicePaymentApplicationsWithSecureElementIdentifiers(
    const std::vector<std::string>& identifiers) {
    // With no elements known, the list is left alone; otherwise the loop would drop every
    // application that names one.
    if (identifiers.empty()) return;
    KQArray kept;
    std::optional<int64_t> state;
    for (const KQValue& application : devicePaymentApplications) {
        const KQDictionary entry = application.dictionaryValue();
        const KQValue element = entry.get(kSecureElementKey);
        KQDictionary marked = entry;
        // Three cases. With the identifiers {"A"}, an application on "A" is kept and marked true,
        // one that names no element is kept and marked false, and one on "B" is dropped.
        if (!element.isString()) {
            marked.set("isOnPairedSecureElement", false);
            kept.add(marked);
        } else if (std::find(identifiers.begin(), identifiers.end(), element.stringValue()) != identifiers.end()) {
            // The first matching application that carries a state decides the state of the whole
            // pass; later ones do not change it.
            if (!state && entry.get("activationState").isNumber()) state = entry.get("activationState").integerValue();
            marked.set("isOnPairedSecureElement", true);
            kept.add(marked);
        }
    }
    devicePaymentApplications = std::move(kept);
    // When no matching application has a state, the pass keeps the one it had.
    if (state) activationState = *state;
}

void QAFIdentifyDevicePaymentApplicationsForPass(QKPaymentPass& pass, const std::vector<std::string>& identifiers) {
    if (identifiers.empty()) return;
    KQArray named;
    for (const KQValue& application : pass.devicePaymentApplications) {
        KQDictionary d = application.dictionaryValue();
        // Naming comes before marking. With the identifiers {"A", "B"}, an unnamed application is
        // given "A" and is then marked as on a paired element; the update on its own would have
        // marked it false.
        if (!d.get(kSecureElementKey).isString()) d.set(kSecureElementKey, identifiers.front());
        named.add(d);
    }
    pass.devicePaymentApplications = std::move(named);
    pass.updateDevicePaymentApplicationsWithSecureElementIdentifiers(identifiers);
}

KQDictionary QKTransitProperties::dictionaryValue() const {
    return KQDictionary{{"balance", transitBalance}, {"currencyCode", transitBalanceCurrencyCode}};
}

std::optional<KQDictionary> qafDevicePaymentApplicationForAID(const QKPaymentPass& pass, const std::string& aid) {
    for (const KQValue& application : pass.devicePaymentApplications)
        if (application.dictionaryValue().get(kApplicationIdentifierKey).stringValue() == aid) return application.dictionaryValue();
    return std::nullopt;
}

std::optional<QKBarcode> QAFSupportedBarcodeFromDataAccessor(const std::shared_ptr<QKDataAccessor>& accessor) {
    if (!accessor) return std::nullopt;
    // Reads the manifest file itself, because a pass keeps the single "barcode" entry and not the
    // list of alternatives.
    auto data = accessor->dataForFileNamed(QKPassManifestFileName);
    if (!data) return std::nullopt;
    const KQValue manifest = KQJSON::valueWithData(*data);
    // The bundle's order is its order of preference: with formats 4, 2 and 1 the second entry is
    // returned. Entries that are not dictionaries are passed over.
    for (const KQValue& alternative : manifest.dictionaryValue()["barcodes"].arrayValue())
        if (auto barcode = barcodeFromValue(alternative); barcode && barcode->format >= 1 && barcode->format <= 3)
            return barcode;
    return std::nullopt;
}

KQDictionary QKPaymentPass::dictionaryRepresentation() const {
    // Extends the base dictionary, so the payment fields also count in equality, hashes and
    // archives. Unset values are left out here too.
    KQDictionary m = QKPass::dictionaryRepresentation();
    if (!primaryAccountIdentifier.empty()) m.set("primaryAccountIdentifier", primaryAccountIdentifier);
    if (!deviceAccountIdentifier.empty()) m.set("deviceAccountIdentifier", deviceAccountIdentifier);
    if (sequenceCounter) m.set("sequenceCounter", *sequenceCounter);
    if (activationState != 0) m.set("activationState", activationState);
    if (isPrivateLabel) m.set("privateLabel", true);
    if (!devicePaymentApplications.empty()) m.set("paymentApplications", devicePaymentApplications);
    if (hasAssociatedPeerPaymentAccount) m.set("associatedPeerPaymentAccount", true);
    return m;
}

std::shared_ptr<QKPass> QKPaymentPass::copyPass() const {
    auto pass = init();
    *pass = *this;
    return pass;
}

// MARK: - Catalog

std::shared_ptr<QKCatalog> QKCatalog::initWithGroups(std::vector<std::vector<std::string>> groups) {
    auto catalog = std::shared_ptr<QKCatalog>(new QKCatalog());
    catalog->groups_ = std::move(groups);
    return catalog;
}

std::shared_ptr<QKCatalog> QKCatalog::initWithCoder(KQCoder& coder) {
    const KQValue value = coder.decodeObjectOfClassForKey(KQValueClasses::array(), "groups");
    std::vector<std::vector<std::string>> groups;
    for (const KQValue& group : value.arrayValue()) {
        // One malformed group or identifier rejects the whole catalog, so a partly read order is
        // not taken for the real one.
        if (!group.isArray()) return nullptr;
        std::vector<std::string> ids;
        for (const KQValue& id : group.arrayValue()) {
            if (!id.isString()) return nullptr;
            ids.push_back(id.stringValue());
        }
        groups.push_back(std::move(ids));
    }
    return initWithGroups(std::move(groups));
}

void QKCatalog::encodeWithCoder(KQCoder& coder) const {
    KQArray groups;
    for (const auto& group : groups_) {
        KQArray ids;
        for (const auto& id : group) ids.add(id);
        groups.add(ids);
    }
    coder.encodeObjectForKey(groups, "groups");
}

bool QKCatalog::isEqual(const KQObject& other) const {
    auto o = dynamic_cast<const QKCatalog*>(&other);
    // The order of the groups and of the identifiers inside them counts.
    return o && o->groups_ == groups_;
}

uint64_t QKCatalog::hash() const {
    // The byte '\x1f' after each identifier marks its end, so "ab", "c" and "a", "bc" feed
    // different bytes. Group boundaries are not mixed in: the same identifiers grouped differently
    // share a hash, and isEqual tells them apart. Equal catalogs still have equal hashes.
    uint64_t h = 1469598103934665603ull;
    for (const auto& group : groups_)
        for (const auto& id : group)
            for (unsigned char c : id + '\x1f') h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string QKCatalog::description() const {
    std::string text = "<QKCatalog";
    for (const auto& group : groups_) {
        text += " [";
        for (size_t i = 0; i < group.size(); ++i) text += (i ? "," : "") + group[i];
        text += "]";
    }
    return text + ">";
}

// MARK: - Library

QKPassLibrary& QKPassLibrary::sharedInstance() {
    // Made on first use and never deleted, so references to it stay valid for the life of the
    // process. Test resets empty this object instead of making a new one.
    static QKPassLibrary* library = [] {
        auto* made = new QKPassLibrary;
        kq::detail::addTestResetHook([made] { made->_reset(); });
        return made;
    }();
    return *library;
}

namespace {

std::vector<std::shared_ptr<QKPass>> bundlesInCards() {
    std::vector<std::shared_ptr<QKPass>> out;
    const std::string cards = QKCardsDirectoryPath();
    auto names = KQFileManager::defaultManager()->contentsOfDirectoryAtPath(cards);
    if (!names) return out;
    // Sorted by name, so the result does not depend on the order in which the file system lists
    // the folder.
    std::sort(names->begin(), names->end());
    const std::string suffix = std::string(".") + QKRawPassExtension;
    for (const std::string& name : *names) {
        // The name must be longer than the suffix, which rules out an entry that consists of the
        // extension alone.
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // A bundle that cannot be read is left out, and the others are still returned.
        if (auto pass = QKPassReadBundle(cards + "/" + name)) out.push_back(pass);
    }
    return out;
}

}  // namespace

std::vector<std::shared_ptr<QKPass>> QKPassLibrary::passes() {
    // Recorded here and not in the helper, so internal reads can use _passesUnrecorded without
    // adding a test entry.
    QKPassesTesting::record("passLibrary passes");
    return _passesUnrecorded();
}

std::vector<std::shared_ptr<QKPass>> QKPassLibrary::_passesUnrecorded() {
    std::lock_guard guard(mutex_);
    // Fresh objects, as a library read from disk gives: callers may change them.
    std::vector<std::shared_ptr<QKPass>> out;
    for (const auto& p : passes_) out.push_back(p->copyPass());
    // Passes in memory come first and hide a bundle with the same unique ID. With "x" in memory
    // and "x" and "y" on disk, the result is "x" from memory and "y" from disk.
    for (auto& pass : bundlesInCards())
        if (std::none_of(out.begin(), out.end(), [&](const auto& p) { return p->uniqueID == pass->uniqueID; }))
            out.push_back(pass);
    return out;
}

std::vector<std::shared_ptr<QKPass>> QKPassLibrary::passesOfType(int64_t type) {
    std::vector<std::shared_ptr<QKPass>> out;
    for (auto& pass : passes())
        if (pass->passType == type) out.push_back(pass);
    // passes() has already made its own entry by now, so one call leaves two, with the general one
    // first.
    QKPassesTesting::record("passLibrary passesOfType " + std::to_string(type));
    return out;
}

std::shared_ptr<QKPass> QKPassLibrary::passWithUniqueID(const std::string& uniqueID) {
    {
        // Memory is searched first, in the same precedence as the full list, and the lock is
        // released before the disk is read.
        std::lock_guard guard(mutex_);
        for (const auto& p : passes_)
            if (p->uniqueID == uniqueID) return p->copyPass();
    }
    auto path = QKPassBundlePathInFolder(QKCardsDirectoryPath(), uniqueID);
    if (!path) return nullptr;
    auto pass = QKPassReadBundle(*path);
    // The unique ID in the manifest has to match the one asked for; a bundle whose contents name
    // another pass counts as not found.
    return pass && pass->uniqueID == uniqueID ? pass : nullptr;
}

QKPassLibraryAddPassStatus QKPassLibrary::addPassWithStatus(const std::shared_ptr<QKPass>& pass) {
    if (!pass || !QKPassUniqueIDIsValid(pass->uniqueID)) return QKPassLibraryAddPassStatus::Refused;
    // Has to be asked before the bundle is written; afterwards the pass would be found in every
    // case and a new one would be announced as updated.
    const bool existed = passWithUniqueID(pass->uniqueID) != nullptr;
    // Kept as a bundle in "Cards", so another process and a later start see it; a seeded pass is replaced too.
    if (!QKPassWriteBundle(*pass, QKCardsDirectoryPath())) return QKPassLibraryAddPassStatus::Refused;
    {
        std::lock_guard guard(mutex_);
        QKPassesTesting::record("passLibrary addPass " + pass->uniqueID);
        // Memory hides the disk, so a pass held there under the same ID must be replaced or
        // readers would go on getting the old one. A pass not held there is not added: it lives in
        // the folder alone.
        for (auto& seeded : passes_)
            if (seeded->uniqueID == pass->uniqueID) seeded = pass;
    }
    // Posted after the lock is released, so an observer can call back into the library. The
    // returned status is Added for an update as well; the notification's kind tells them apart.
    post(existed ? "updated" : "added", pass->uniqueID);
    return QKPassLibraryAddPassStatus::Added;
}

void QKPassLibrary::addPassesWithCompletionHandler(const std::vector<std::shared_ptr<QKPass>>& passes,
                                                   std::function<void(QKPassLibraryAddPassStatus)> handler) {
    QKPassLibraryAddPassStatus status = QKPassLibraryAddPassStatus::Added;
    // A refusal does not stop the loop. The handler gets one status for the whole list: Refused if
    // at least one pass was refused, Added otherwise and for an empty list.
    for (const auto& pass : passes)
        if (addPassWithStatus(pass) != QKPassLibraryAddPassStatus::Added) status = QKPassLibraryAddPassStatus::Refused;
    if (handler) handler(status);
}

bool QKPassLibrary::replacePassWithPass(const std::shared_ptr<QKPass>& pass) {
    // Replacing needs a pass that is already there; unlike addPassWithStatus, this does not bring
    // in a new one.
    if (!pass || !passWithUniqueID(pass->uniqueID)) return false;
    return addPassWithStatus(pass) == QKPassLibraryAddPassStatus::Added;
}

void QKPassLibrary::removePassWithUniqueIDDiagnosticReason(const std::string& uniqueID, const std::string& reason) {
    QKPassesTesting::record("passLibrary removePassWithUniqueID " + uniqueID + " (" + reason + ")");
    // removePass uses just the unique ID, so an otherwise empty pass is enough and the stored one
    // need not be loaded.
    auto pass = QKPass::init();
    pass->uniqueID = uniqueID;
    removePass(pass);
}

void QKPassLibrary::removePass(const std::shared_ptr<QKPass>& pass) {
    if (!pass) return;
    {
        std::lock_guard guard(mutex_);
        QKPassesTesting::record("passLibrary removePass " + pass->uniqueID);
        // Both places have to be cleared: a bundle left in the folder would show up again in the
        // next list, since nothing in memory would hide it.
        std::erase_if(passes_, [&](const auto& p) { return p->uniqueID == pass->uniqueID; });
    }
    if (auto path = QKPassBundlePathInFolder(QKCardsDirectoryPath(), pass->uniqueID))
        KQFileManager::defaultManager()->removeItemAtPath(*path);
    // Posted whether or not a pass was found, so observers must cope with an ID they do not know.
    post("removed", pass->uniqueID);
}

std::shared_ptr<QKCatalog> QKPassLibrary::catalog() {
    std::lock_guard guard(mutex_);
    return catalog_;
}

void QKPassLibrary::setCatalog(std::shared_ptr<QKCatalog> catalog) {
    {
        // The inner block ends the lock before the notification goes out, because an observer is
        // likely to ask for the new catalog.
        std::lock_guard guard(mutex_);
        catalog_ = std::move(catalog);
    }
    post("catalog", "");
}

void QKPassLibrary::getPassesAndCatalog(
    bool wantPasses, std::function<void(std::vector<std::shared_ptr<QKPass>>, std::shared_ptr<QKCatalog>)> handler) {
    // One serial queue shared by all calls, so handlers run one after another in the order of the
    // requests. The handler is called without a test and must not be empty.
    static const KQQueueRef queue = KQQueue::serial("com.orvane.passes.library");
    queue->async([this, wantPasses, handler = std::move(handler)] {
        handler(wantPasses ? passes() : std::vector<std::shared_ptr<QKPass>>{}, catalog());
    });
}

std::vector<std::string> QKPassLibrary::relevantPassUniqueIDs() {
    {
        std::lock_guard guard(mutex_);
        // A list set through _setRelevantPassUniqueIDs takes precedence, even an empty one.
        if (relevant_) return *relevant_;
    }
    std::vector<std::string> out;
    for (const auto& pass : passes())
        if (!pass->embeddedLocations().empty() || !pass->embeddedBeacons().empty()) out.push_back(pass->uniqueID);
    return out;
}

std::optional<std::vector<KQDictionary>> QKPassLibrary::currentRelevantPassInfo() {
    {
        std::lock_guard guard(mutex_);
        // Information set directly wins over the computed kind, and the list of IDs is then not
        // consulted.
        if (relevantInfo_) return *relevantInfo_;
    }
    std::vector<KQDictionary> info;
    for (const auto& id : relevantPassUniqueIDs()) {
        // The pass is looked up again by ID. If it is gone by now, its entry stays in the list
        // with empty text.
        auto pass = passWithUniqueID(id);
        std::string text;
        // The text comes from the first location, or from the first beacon when there are no
        // locations.
        if (pass && !pass->embeddedLocations().empty()) text = pass->embeddedLocations().front().relevantText;
        else if (pass && !pass->embeddedBeacons().empty()) text = pass->embeddedBeacons().front().relevantText;
        info.push_back(KQDictionary{{QKPassLibraryRelevantInfoUniqueID, id}, {QKPassLibraryRelevantInfoRelevantText, text}});
    }
    return info;
}

void QKPassLibrary::fetchCurrentRelevantPassInfo(std::function<void(std::optional<std::vector<KQDictionary>>)> handler) {
    QKPassesTesting::record("passLibrary fetchCurrentRelevantPassInfo");
    // Gathered on the calling thread before the hand-off, so the handler sees the state at the
    // time of the call even if the library changes before it runs.
    auto info = currentRelevantPassInfo();
    KQQueue::global()->async([handler = std::move(handler), info] {
        if (handler) handler(info);
    });
}

void QKPassLibrary::recomputeRelevantPassesWithSearchMode(int64_t mode) {
    QKPassesTesting::record("passLibrary recomputeRelevantPasses " + std::to_string(mode));
    // Every search mode reads the same passes here. The list is announced
    // after each run, changed or not: an asker waits for that notice.
    const auto info = currentRelevantPassInfo();
    KQLogInfo(QAFLogRelevance(), "Recomputed relevant passes (search mode %lld): %lu", static_cast<long long>(mode),
              static_cast<unsigned long>(info ? info->size() : 0));
    KQDistributedNotificationCenter::defaultCenter().postNotificationName(QKPassLibraryRelevantPassesDidChangeNotification,
                                                                          KQDistributedNotificationCenter::processName());
}

void QKPassLibrary::_setCurrentRelevantPassInfo(std::optional<std::vector<KQDictionary>> info) {
    std::lock_guard guard(mutex_);
    // Passing nullopt removes the fixed answer, and the information is computed from the passes
    // again.
    relevantInfo_ = std::move(info);
}

void QKPassLibrary::_setPasses(std::vector<std::shared_ptr<QKPass>> passes) {
    std::lock_guard guard(mutex_);
    // Replaces the list in memory without writing bundles or posting a notification.
    passes_ = std::move(passes);
}

void QKPassLibrary::_setRelevantPassUniqueIDs(std::vector<std::string> ids) {
    std::lock_guard guard(mutex_);
    relevant_ = std::move(ids);
}

void QKPassLibrary::_reset() {
    // Clears what is in memory, including the fixed answers. Bundles in the Cards folder are not
    // touched and still appear in later lists.
    std::lock_guard guard(mutex_);
    passes_.clear();
    catalog_.reset();
    relevant_.reset();
    relevantInfo_.reset();
}

void QKPassLibrary::post(const std::string& kind, const std::string& uniqueID) {
    KQDictionary info{{QKPassLibraryChangeKindKey, kind}};
    // Left out for changes that concern no single pass: setCatalog passes an empty ID.
    if (!uniqueID.empty()) info.set(QKPassLibraryUniqueIDKey, uniqueID);
    KQNotificationCenter::defaultCenter().postNotificationName(QKPassLibraryDidChangeNotification, nullptr, info);
}

void QKDataAccessor::downloadRemoteAssetsWithScreenScaleSuffixCompletion(
    double, const std::string&, std::function<void(bool, double, KQErrorRef)> completion) {
    if (!completion) return;
    // This implementation starts no download. It reports whether the assets are already there,
    // with a progress of 1 or 0 and no error in either case.
    const bool done = remoteAssetsDownloaded();
    auto self = shared_from_this();
    // The completion runs later on the global queue, not inside this call, and the captured
    // reference keeps the accessor alive until then.
    KQQueue::global()->async([self, completion = std::move(completion), done] { completion(done, done ? 1.0 : 0.0, nullptr); });
}

double QKScreenScale() {
    const KQValue scale = KQDeviceAnswers::copyAnswer("MainScreenScale");
    // A missing, non-numeric, zero or negative answer falls back to 2, so callers get a positive
    // scale.
    return scale.isNumber() && scale.doubleValue() > 0 ? scale.doubleValue() : 2.0;
}
