#pragma once

// The phone's media library as its model requests see it: a request names
// the kind of item it wants (with variants), the properties to load and a
// sort order, and answers on the library's own queue with a response whose
// results list the items: playlists and albums so far. Its content
// and failures are scripted through XNMediaTesting.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"

inline constexpr const char XNModelPropertyPlaylistName[] = "name";
inline constexpr const char XNModelPropertyPlaylistLibraryAddedDate[] = "libraryAddedDate";
inline constexpr const char XNModelPropertyPlaylistArtwork[] = "artwork";
inline constexpr const char XNModelPropertyPlaylistTracksTiledArtwork[] = "tracksTiledArtwork";
inline constexpr const char XNModelRelationshipPlaylistCurator[] = "curator";
inline constexpr const char XNModelPropertyCuratorName[] = "name";
inline constexpr const char XNModelPropertyAlbumTitle[] = "title";
inline constexpr const char XNModelPropertyAlbumArtwork[] = "artwork";
inline constexpr const char XNModelRelationshipAlbumArtist[] = "artist";
inline constexpr const char XNModelPropertyArtistName[] = "name";

// A kind of model item: its name, variants, options and the kinds it is made of.
class XNModelKind : public KQObject {
    KQ_CLASS(XNModelKind, KQObject)

public:
    static std::shared_ptr<XNModelKind> initWithName(std::string name, int64_t variants,
                                                     std::vector<std::shared_ptr<XNModelKind>> kinds = {},
                                                     int64_t options = 0);
    const std::string& name() const { return name_; }
    int64_t variants() const { return variants_; }
    int64_t options() const { return options_; }
    const std::vector<std::shared_ptr<XNModelKind>>& kinds() const { return kinds_; }
    // "playlist(19; entry(song(1)); options 0)".
    std::string description() const override;

protected:
    XNModelKind() = default;

private:
    std::string name_;
    int64_t variants_ = 0;
    int64_t options_ = 0;
    std::vector<std::shared_ptr<XNModelKind>> kinds_;
};
using XNModelKindRef = std::shared_ptr<XNModelKind>;

namespace XNModelSong {
XNModelKindRef kindWithVariants(int64_t variants);
}
namespace XNModelPlaylistEntry {
XNModelKindRef kindWithKinds(std::vector<XNModelKindRef> kinds);
}

class XNPropertySet : public KQObject {
    KQ_CLASS(XNPropertySet, KQObject)

public:
    static std::shared_ptr<XNPropertySet> propertySetWithProperties(std::vector<std::string> properties);
    // Properties and, per relationship, the properties of the related item.
    static std::shared_ptr<XNPropertySet> initWithPropertiesRelationships(
        std::vector<std::string> properties, std::vector<std::pair<std::string, std::shared_ptr<XNPropertySet>>> relationships);
    const std::vector<std::string>& properties() const { return properties_; }
    const std::vector<std::pair<std::string, std::shared_ptr<XNPropertySet>>>& relationships() const { return relationships_; }

protected:
    XNPropertySet() = default;

private:
    std::vector<std::string> properties_;
    std::vector<std::pair<std::string, std::shared_ptr<XNPropertySet>>> relationships_;
};

struct XNSortDescriptor {
    std::string property;
    bool ascending = true;
};

// An item of a model response: its identifiers and artwork.
class XNModelObject : public KQObject {
    KQ_CLASS(XNModelObject, KQObject)

public:
    struct Identifiers {
        int64_t deviceLibraryPersistentID = 0;
    };
    const Identifiers& identifiers() const { return identifiers_; }
    // The artwork's catalog name; empty when the item has none.
    const std::string& artworkCatalog() const { return artworkCatalog_; }

protected:
    XNModelObject() = default;
    Identifiers identifiers_;
    std::string artworkCatalog_;
};
using XNModelObjectRef = std::shared_ptr<XNModelObject>;

// A playlist of the library.
class XNModelPlaylist : public XNModelObject {
    KQ_CLASS(XNModelPlaylist, XNModelObject)

public:
    static XNModelKindRef kindWithVariantsPlaylistEntryKindOptions(int64_t variants, XNModelKindRef entryKind,
                                                                   int64_t options);
    static XNModelKindRef kindWithPlaylistEntryKindOptions(XNModelKindRef entryKind, int64_t options) {
        return kindWithVariantsPlaylistEntryKindOptions(0, std::move(entryKind), options);
    }
    static std::shared_ptr<XNModelPlaylist> initWithNamePersistentIDAddedDate(std::string name, int64_t persistentID,
                                                                             KQDate addedDate, std::string curator = {});

    const std::string& name() const { return name_; }
    const KQDate& libraryAddedDate() const { return addedDate_; }
    struct Person {
        std::string name;
    };
    const Person& curator() const { return curator_; }
    // The catalog of the playlist's first tracks' artwork, tiled.
    std::string tracksTiledArtworkCatalogWithRowsColumns(int64_t rows, int64_t columns) const;

protected:
    XNModelPlaylist() = default;

private:
    std::string name_;
    KQDate addedDate_;
    Person curator_;
};

class XNModelAlbum : public XNModelObject {
    KQ_CLASS(XNModelAlbum, XNModelObject)

public:
    static XNModelKindRef kindWithSongKind(XNModelKindRef songKind);
    static std::shared_ptr<XNModelAlbum> initWithTitlePersistentIDArtist(std::string title, int64_t persistentID,
                                                                        std::string artist);
    const std::string& title() const { return title_; }
    const XNModelPlaylist::Person& artist() const { return artist_; }

protected:
    XNModelAlbum() = default;

private:
    std::string title_;
    XNModelPlaylist::Person artist_;
};

// The identifiers a request allows.
struct XNIdentifierSet {
    int64_t deviceLibraryPersistentID = 0;
    void setDeviceLibraryPersistentID(int64_t persistentID) { deviceLibraryPersistentID = persistentID; }
    static XNIdentifierSet initWithBlock(const std::function<void(XNIdentifierSet&)>& block) {
        XNIdentifierSet set;
        if (block) block(set);
        return set;
    }
};

class XNModelResults {
public:
    explicit XNModelResults(std::vector<XNModelObjectRef> items) : items_(std::move(items)) {}
    size_t count() const { return items_.size(); }
    // In order; setting `stop` ends the walk.
    void enumerateItemsUsingBlock(const std::function<void(const XNModelObjectRef& item, size_t index, bool* stop)>& block) const;

private:
    std::vector<XNModelObjectRef> items_;
};

class XNModelResponse : public KQObject {
    KQ_CLASS(XNModelResponse, KQObject)

public:
    static std::shared_ptr<XNModelResponse> initWithResults(XNModelResults results);
    // None when the request delivered nothing.
    const std::optional<XNModelResults>& results() const { return results_; }

protected:
    XNModelResponse() = default;

private:
    std::optional<XNModelResults> results_;
};

class XNModelLibraryRequest : public KQObject {
    KQ_CLASS(XNModelLibraryRequest, KQObject)

public:
    using ResponseHandler = std::function<void(std::shared_ptr<XNModelResponse> response, KQErrorRef error)>;

    static std::shared_ptr<XNModelLibraryRequest> init();

    const XNModelKindRef& itemKind() const { return itemKind_; }
    void setItemKind(XNModelKindRef kind) { itemKind_ = std::move(kind); }
    const std::shared_ptr<XNPropertySet>& itemProperties() const { return itemProperties_; }
    void setItemProperties(std::shared_ptr<XNPropertySet> properties) { itemProperties_ = std::move(properties); }
    const std::vector<XNSortDescriptor>& itemSortDescriptors() const { return sort_; }
    void setItemSortDescriptors(std::vector<XNSortDescriptor> sort) { sort_ = std::move(sort); }
    // Only these items are answered, in this order (every item when never set).
    const std::optional<std::vector<XNIdentifierSet>>& allowedItemIdentifiers() const { return allowed_; }
    void setAllowedItemIdentifiers(std::vector<XNIdentifierSet> identifiers) { allowed_ = std::move(identifiers); }

    // Answers once, on the library's queue (not the main queue).
    void performWithResponseHandler(ResponseHandler handler);

protected:
    XNModelLibraryRequest() = default;

private:
    XNModelKindRef itemKind_;
    std::shared_ptr<XNPropertySet> itemProperties_;
    std::vector<XNSortDescriptor> sort_;
    std::optional<std::vector<XNIdentifierSet>> allowed_;
};
