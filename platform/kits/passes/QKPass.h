#pragma once

// The pass framework's passes, as far as the pass agent and the wallet app read
// and set them: passes and payment passes, their data accessors, image sets,
// content, barcodes, locations and beacons, the catalog, the bundle format of
// ours they are read from, and the phone's pass library.
//
// A pass bundle is a folder "<unique ID>.<QKRawPassExtension>" holding
// "pass.json" (a JSON object, QKPass::dictionaryRepresentation) and plain
// files beside it (images "*.png"). Bundles come from clients and the watch,
// so reading is bounded and never follows a symbolic link (QKPassBundle.h).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQValue.h"
#include "platform/ui/GRGeometry.h"

inline constexpr const char* QKRawPassExtension = "cardpass";
inline constexpr const char* QKPassManifestFileName = "pass.json";
inline constexpr const char* QKCardvaneErrorDomain = "QKCardvaneErrorDomain";
// A fresh path in the pass framework's cache: "<caches>/com.orvane.passes/<UUID>.<extension>".
std::string QKCacheItemPathWithExtension(const std::string& extension);

// Posted by the library after every change; the user info names the change
// (QKPassLibraryChangeKindKey: "added", "updated", "removed", "catalog") and,
// for passes, the unique ID (QKPassLibraryUniqueIDKey).
inline constexpr const char* QKPassLibraryDidChangeNotification = "QKPassLibraryDidChangeNotification";
inline constexpr const char* QKPassLibraryChangeKindKey = "changeKind";
inline constexpr const char* QKPassLibraryUniqueIDKey = "uniqueID";

// "<root>/var/owner/Library/Cardvane" (created when missing); the library
// keeps its bundles in "Cards" below it.
std::string QKHomeDirectoryPath();
std::string QKCardsDirectoryPath();
// The agent's errors to clients: domain QKCardvaneErrorDomain, code -1,
// only a localized description.
KQErrorRef QKCardvaneError(const std::string& localizedDescription);
// An error the user may be shown: domain QKDisplayableErrorDomain (ours), code
// the common type, the cause (when given) under KQUnderlyingErrorKey.
inline constexpr const char* QKDisplayableErrorDomain = "QKDisplayableErrorDomain";
KQErrorRef QKDisplayableErrorForCommonType(int64_t type, const KQErrorRef& underlying);

enum class QKPassType : int64_t { Barcode = 0, Payment = 1 };

// The phone's screen scale: the device answer "MainScreenScale" (ours), 2 when unset.
double QKScreenScale();

struct QKTransitProperties {
    std::string transitBalance;  // decimal text
    std::string transitBalanceCurrencyCode;
    bool operator==(const QKTransitProperties&) const = default;
    // The manifest's "transit" form, {"balance", "currencyCode"}, which clients are also sent.
    KQDictionary dictionaryValue() const;
};

struct QKPassLocation {
    double latitude = 0;
    double longitude = 0;
    std::optional<double> altitude;
    std::string relevantText;
    bool operator==(const QKPassLocation&) const = default;
};

struct QKPassBeacon {
    std::string proximityUUID;
    std::optional<int64_t> major;
    std::optional<int64_t> minor;
    std::string relevantText;
    bool operator==(const QKPassBeacon&) const = default;
};

// Formats of ours: 1 QR, 2 PDF417, 3 Aztec, 4 one-dimensional (Code 128).
struct QKBarcode {
    int64_t format = 1;
    std::string message{};
    std::string messageEncoding = "iso-8859-1";
    std::string altText{};
    bool operator==(const QKBarcode&) const = default;
};

// Kinds of image set: 1 the pass face ("*.png" but the kind-4 files), 4 the
// notification icon and the logo ("notification*.png", "logo*.png").
inline constexpr int64_t QKImageSetTypeFace = 1;
inline constexpr int64_t QKImageSetTypeNotification = 4;
class QKImage;

class QKImageSet : public KQObject, public KQSecureCoding {
    KQ_CLASS(QKImageSet, KQObject)

public:
    static std::shared_ptr<QKImageSet> initWithType(int64_t type, std::map<std::string, KQData> images);
    static std::shared_ptr<QKImageSet> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    int64_t imageSetType() const { return type_; }
    // File name -> bytes.
    const std::map<std::string, KQData>& images() const { return images_; }
    bool isEqual(const KQObject& other) const override;
    void setImageDataForName(const std::string& name, KQData data) { images_[name] = std::move(data); }

    // The logo: the file "logo.png", else the first "logo*.png"; nil when the
    // set has none or it is no PNG image. Setting it replaces that file's bytes
    // with the image's PNG data (nothing without a logo file).
    std::shared_ptr<QKImage> logo() const;
    void setLogo(const std::shared_ptr<QKImage>& logo);
    // Scales every image larger than the screen (in points: pixels over the
    // "@<n>x" scale of its name, 1 without one) down to fit it, keeping its
    // aspect; smaller images and files that are no PNG image stay as they are.
    // A side of 0 or less does not limit.
    void resizeWithScreenSize(GRSize screenSize);
    // Vector art of the bundle at `bundlePath`: our bundle format carries none,
    // so the raster images stay.
    void loadPDFArtFromBundle(const std::string& bundlePath);

protected:
    QKImageSet() = default;

private:
    int64_t type_ = 0;
    std::map<std::string, KQData> images_;
};

// A pass's loaded content: the parts the watch shows besides images.
class QKContent : public KQObject, public KQSecureCoding {
    KQ_CLASS(QKContent, KQObject)

public:
    static std::shared_ptr<QKContent> init();
    static std::shared_ptr<QKContent> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    const std::optional<QKBarcode>& barcode() const { return barcode_; }
    void setBarcode(std::optional<QKBarcode> barcode) { barcode_ = std::move(barcode); }

protected:
    QKContent() = default;

private:
    std::optional<QKBarcode> barcode_;
};

// Where a pass's files come from.
class QKDataAccessor : public KQObject {
    KQ_CLASS(QKDataAccessor, KQObject)

public:
    // Nullopt when the file is missing or unreadable.
    virtual std::optional<KQData> dataForFileNamed(const std::string& name) const = 0;
    // Names of the bundle's files, sorted.
    virtual std::vector<std::string> fileNames() const = 0;
    virtual bool remoteAssetsDownloaded() const { return true; }
    // Nothing is fetched here: the completion (on a global queue) reports
    // finished as remoteAssetsDownloaded(), with progress 1 or 0.
    virtual void downloadRemoteAssetsWithScreenScaleSuffixCompletion(
        double scale, const std::string& suffix, std::function<void(bool finished, double progress, KQErrorRef error)> completion);

protected:
    QKDataAccessor() = default;
};

class QKFileDataAccessor : public QKDataAccessor {
    KQ_CLASS(QKFileDataAccessor, QKDataAccessor)

public:
    // Refuses a URL that is not a file URL; the bundle itself is read lazily.
    static std::shared_ptr<QKFileDataAccessor> initWithFileURL(const KQURL& url, KQErrorRef* error = nullptr);
    const KQURL& fileURL() const { return *url_; }
    std::string bundlePath() const { return url_->path(); }
    std::optional<KQData> dataForFileNamed(const std::string& name) const override;
    std::vector<std::string> fileNames() const override;
    bool remoteAssetsDownloaded() const override { return remoteAssetsDownloaded_; }
    void setRemoteAssetsDownloaded(bool downloaded) { remoteAssetsDownloaded_ = downloaded; }
    std::string description() const override;

protected:
    QKFileDataAccessor() = default;

private:
    std::optional<KQURL> url_;
    bool remoteAssetsDownloaded_ = true;
};

// Files held in memory, from a pass's archive data.
class QKArchiveDataAccessor : public QKDataAccessor {
    KQ_CLASS(QKArchiveDataAccessor, QKDataAccessor)

public:
    // Nil for data that is not a dictionary of file name -> bytes within the bundle limits.
    static std::shared_ptr<QKArchiveDataAccessor> initWithArchiveData(const KQData& data, KQErrorRef* error = nullptr);
    static std::shared_ptr<QKArchiveDataAccessor> initWithFiles(std::map<std::string, KQData> files);
    std::optional<KQData> dataForFileNamed(const std::string& name) const override;
    std::vector<std::string> fileNames() const override;

protected:
    QKArchiveDataAccessor() = default;

private:
    std::map<std::string, KQData> files_;
};

// Secure-coded as its archive data, so a pass travels as a keyed archive.
class QKPass : public KQObject, public KQSecureCoding {
    KQ_CLASS(QKPass, KQObject)

public:
    // Nil for archive data that does not make a valid pass.
    static std::shared_ptr<QKPass> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    static std::shared_ptr<QKPass> init();
    // From a manifest dictionary; a payment pass (type 1) comes back as a
    // QKPaymentPass. Nil without a "uniqueID" string.
    static std::shared_ptr<QKPass> passWithDictionary(const KQDictionary& manifest);
    // From archiveData(): the manifest read, the files kept in memory.
    static std::shared_ptr<QKPass> passWithArchiveData(const KQData& data, KQErrorRef* error = nullptr);

    std::string uniqueID;
    int64_t passType = 0;
    std::string passTypeIdentifier;
    std::string serialNumber;
    std::string localizedDescription;
    std::string notificationCenterTitle;
    int64_t style = 0;
    bool shouldSuppressNoChargeAmount = false;
    std::optional<QKTransitProperties> transitProperties;
    // The user's settings of the pass (a bit set) and when the watch took it;
    // kept by the watch pass database and carried beside the archive data.
    uint64_t settings = 0;
    std::optional<KQDate> ingestedDate;
    // Who may see the pass (manifest "teamIdentifier", "associatedPassTypeIdentifiers",
    // "associatedApplicationIdentifiers"; ours).
    std::string teamID;
    std::set<std::string> associatedPassTypeIdentifiers;
    std::set<std::string> associatedApplicationIdentifiers;
    // A pass another device holds, the device's name and the pass-library
    // service to ask about it; carried beside the archive data.
    bool remotePass = false;
    std::string deviceName;
    std::string passLibraryServiceName;

    const std::vector<QKPassLocation>& embeddedLocations() const { return locations_; }
    void setEmbeddedLocations(std::vector<QKPassLocation> locations) { locations_ = std::move(locations); }
    const std::vector<QKPassBeacon>& embeddedBeacons() const { return beacons_; }
    void setEmbeddedBeacons(std::vector<QKPassBeacon> beacons) { beacons_ = std::move(beacons); }
    // The pass's string table; a key it lacks is answered as it is.
    std::string localizedString(const std::string& key) const;
    const std::map<std::string, std::string>& localizedStrings() const { return strings_; }
    void setLocalizedStrings(std::map<std::string, std::string> strings) { strings_ = std::move(strings); }

    std::shared_ptr<QKDataAccessor> dataAccessor() const { return accessor_; }
    void setDataAccessor(std::shared_ptr<QKDataAccessor> accessor) {
        accessor_ = std::move(accessor);
        flushLoadedImageSets();
    }

    // How images are picked for a screen: scale and file-name suffix.
    double preferredImageScale() const { return imageScale_; }
    void setPreferredImageScale(double scale) { imageScale_ = scale; }
    const std::string& preferredImageSuffix() const { return imageSuffix_; }
    void setPreferredImageSuffix(std::string suffix) { imageSuffix_ = std::move(suffix); }
    // Drops loaded image sets, so the next load reads the accessor again.
    void flushLoadedImageSets();

    // Loaded on first use from the manifest; settable.
    std::shared_ptr<QKContent> contentLoadedIfNeeded();
    // Images of that kind from the accessor (see the kinds above), loaded on
    // first use and kept until flushed; empty without an accessor. The kept
    // set may be changed (a cropped logo, resized images): the archive carries
    // its files in place of the accessor's.
    std::shared_ptr<QKImageSet> imageSetLoadedIfNeeded(int64_t type) const;
    // The same loads on a queue of the framework's own; the completion runs there.
    void loadImageSetAsyncPreheatWithCompletion(int64_t type, bool preheat,
                                                std::function<void(std::shared_ptr<QKImageSet>)> completion);
    void loadContentAsyncWithCompletion(std::function<void(std::shared_ptr<QKContent>)> completion);

    // SHA-256 over the manifest and every file of the accessor (name and bytes,
    // sorted by name): the bundle as it came, so a copy with resized images
    // keeps its source's hash.
    KQData manifestHash() const;
    // Set by the watch pass database on a pass it hands out without its
    // images: the manifest hash of the whole stored bundle.
    std::optional<KQData> storedManifestHash;
    // Keeps the accessor's files but its images ("*.png") and sets
    // storedManifestHash to `wholeBundleHash` (else to the bundle's own hash, taken first).
    void dropImageFiles(std::optional<KQData> wholeBundleHash = std::nullopt);
    // The whole bundle as one value: a binary property list of file name -> bytes,
    // "pass.json" included.
    KQData archiveData() const;

    virtual KQDictionary dictionaryRepresentation() const;
    bool isEqual(const KQObject& other) const override;
    std::string description() const override;
    // A copy sharing the accessor.
    virtual std::shared_ptr<QKPass> copyPass() const;

protected:
    QKPass() = default;
    virtual void readDictionary(const KQDictionary& manifest);

private:
    std::vector<QKPassLocation> locations_;
    std::vector<QKPassBeacon> beacons_;
    std::map<std::string, std::string> strings_;
    std::shared_ptr<QKDataAccessor> accessor_;
    // Loaded image sets and the content, under their own lock (loads run on
    // the framework's queue); a copy of the pass takes copies of the sets.
    struct Loaded {
        Loaded() = default;
        Loaded(const Loaded& other);
        Loaded& operator=(const Loaded& other);
        mutable std::mutex mutex;
        mutable std::map<int64_t, std::shared_ptr<QKImageSet>> imageSets;
    };
    Loaded loaded_;
    std::shared_ptr<QKContent> content_;
    std::optional<QKBarcode> barcode_;
    double imageScale_ = 1.0;
    std::string imageSuffix_;
};

class QKPaymentPass : public QKPass {
    KQ_CLASS(QKPaymentPass, QKPass)

public:
    static std::shared_ptr<QKPaymentPass> init();
    std::string primaryAccountIdentifier;
    std::string deviceAccountIdentifier;
    std::optional<int64_t> sequenceCounter;
    // 0 activated, 1 waiting for verification, others on the way.
    int64_t activationState = 0;
    bool isPrivateLabel = false;
    // Dictionaries of the card's applications on a secure element; one may
    // name its element under "secureElementIdentifier" (ours).
    KQArray devicePaymentApplications;
    // Whether the card is tied to a peer-payment account (manifest
    // "associatedPeerPaymentAccount", ours).
    bool hasAssociatedPeerPaymentAccount = false;
    // Keeps the applications on one of `identifiers` (their
    // "secureElementIdentifier") or on none named, marks each kept one with
    // whether it lives on a named element ("isOnPairedSecureElement", ours),
    // and takes the pass's activation state from the first marked one that
    // carries an "activationState" of its own. None given: nothing changes.
    void updateDevicePaymentApplicationsWithSecureElementIdentifiers(const std::vector<std::string>& identifiers);
    // Drops what only a fully entitled client may read of each application:
    // its "dpanIdentifier" and "secureElementIdentifier" (ours).
    void sanitizePaymentApplications();

    KQDictionary dictionaryRepresentation() const override;
    std::shared_ptr<QKPass> copyPass() const override;

protected:
    QKPaymentPass() { passType = 1; }
    void readDictionary(const KQDictionary& manifest) override;
};

// The library's ordering of passes: groups of unique IDs, in order.
class QKCatalog : public KQObject, public KQSecureCoding {
    KQ_CLASS(QKCatalog, KQObject)

public:
    static std::shared_ptr<QKCatalog> initWithGroups(std::vector<std::vector<std::string>> groups);
    static std::shared_ptr<QKCatalog> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    const std::vector<std::vector<std::string>>& groups() const { return groups_; }
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::string description() const override;

protected:
    QKCatalog() = default;

private:
    std::vector<std::vector<std::string>> groups_;
};

// A library pass's unique ID: lowercase hex SHA-256 of the pass type
// identifier, a NUL and the serial number (ours).
std::string QKGeneratePassUniqueID(const std::string& passTypeIdentifier, const std::string& serialNumber);

// A relevant-pass info entry's keys.
inline constexpr const char* QKPassLibraryRelevantInfoUniqueID = "uniqueID";
inline constexpr const char* QKPassLibraryRelevantInfoRelevantText = "relevantText";

// 0: added (new or replacing one of the same ID); 2: refused.
enum class QKPassLibraryAddPassStatus : int64_t { Added = 0, Refused = 2 };

// The phone's pass library: passes seeded in memory (tests) and the bundles
// in "Cards" under the home directory (daemon runs), seeded ones first; the
// catalog. Answers of the asynchronous calls arrive on a queue of its own.
class QKPassLibrary {
public:
    static QKPassLibrary& sharedInstance();
    std::vector<std::shared_ptr<QKPass>> passes();
    // The same, not journalled: what the framework's own screens show.
    std::vector<std::shared_ptr<QKPass>> _passesUnrecorded();
    std::vector<std::shared_ptr<QKPass>> passesOfType(int64_t type);
    std::shared_ptr<QKPass> passWithUniqueID(const std::string& uniqueID);
    // A pass with an existing unique ID replaces it. The pass is written to
    // "Cards" (refused when it cannot be).
    QKPassLibraryAddPassStatus addPassWithStatus(const std::shared_ptr<QKPass>& pass);
    // One status for all: Refused when any pass is.
    void addPassesWithCompletionHandler(const std::vector<std::shared_ptr<QKPass>>& passes,
                                        std::function<void(QKPassLibraryAddPassStatus)> handler);
    bool replacePassWithPass(const std::shared_ptr<QKPass>& pass);
    void removePass(const std::shared_ptr<QKPass>& pass);
    void removePassWithUniqueIDDiagnosticReason(const std::string& uniqueID, const std::string& reason);
    std::shared_ptr<QKCatalog> catalog();
    void setCatalog(std::shared_ptr<QKCatalog> catalog);
    // With wantPasses NO the passes answer is empty.
    void getPassesAndCatalog(bool wantPasses,
                             std::function<void(std::vector<std::shared_ptr<QKPass>>, std::shared_ptr<QKCatalog>)> handler);
    // Unique IDs of the passes that can be relevant: the test face's, or else
    // those of the passes with embedded locations or beacons.
    std::vector<std::string> relevantPassUniqueIDs();
    // The relevant passes now, one entry per pass (its unique ID and the
    // relevant text of its first location or beacon), on a queue of the
    // library's; the test face may script the answer, nil included.
    void fetchCurrentRelevantPassInfo(std::function<void(std::optional<std::vector<KQDictionary>>)> handler);
    // Works the relevant passes out again (as the fetch answers them) and
    // announces the result with the distributed notification
    // QKPassLibraryRelevantPassesDidChangeNotification, changed or not; the
    // test face records the call ("passLibrary recomputeRelevantPasses <mode>").
    void recomputeRelevantPassesWithSearchMode(int64_t mode);

    // Test face.
    void _setPasses(std::vector<std::shared_ptr<QKPass>> passes);
    void _setRelevantPassUniqueIDs(std::vector<std::string> ids);
    void _setCurrentRelevantPassInfo(std::optional<std::vector<KQDictionary>> info);
    void _reset();

private:
    void post(const std::string& kind, const std::string& uniqueID);
    std::optional<std::vector<KQDictionary>> currentRelevantPassInfo();
    std::mutex mutex_;
    std::vector<std::shared_ptr<QKPass>> passes_;
    std::shared_ptr<QKCatalog> catalog_;
    std::optional<std::vector<std::string>> relevant_;
    std::optional<std::optional<std::vector<KQDictionary>>> relevantInfo_;
};
