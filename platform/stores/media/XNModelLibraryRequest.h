#pragma once

// The phone's media library as its model requests see it: a request names
// the kind of item it wants (with variants), the properties to load and a
// sort order, and answers on the library's own queue with a response whose
// results list the items. So far the library holds playlists; its content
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
    const std::vector<std::string>& properties() const { return properties_; }

protected:
    XNPropertySet() = default;

private:
    std::vector<std::string> properties_;
};

struct XNSortDescriptor {
    std::string property;
    bool ascending = true;
};

// A playlist of the library.
class XNModelPlaylist : public KQObject {
    KQ_CLASS(XNModelPlaylist, KQObject)

public:
    static XNModelKindRef kindWithVariantsPlaylistEntryKindOptions(int64_t variants, XNModelKindRef entryKind,
                                                                   int64_t options);
    static std::shared_ptr<XNModelPlaylist> initWithNamePersistentIDAddedDate(std::string name, int64_t persistentID,
                                                                             KQDate addedDate);

    const std::string& name() const { return name_; }
    struct Identifiers {
        int64_t deviceLibraryPersistentID = 0;
    };
    const Identifiers& identifiers() const { return identifiers_; }
    const KQDate& libraryAddedDate() const { return addedDate_; }

protected:
    XNModelPlaylist() = default;

private:
    std::string name_;
    Identifiers identifiers_;
    KQDate addedDate_;
};

class XNModelResults {
public:
    explicit XNModelResults(std::vector<std::shared_ptr<XNModelPlaylist>> items) : items_(std::move(items)) {}
    size_t count() const { return items_.size(); }
    // In order; setting `stop` ends the walk.
    void enumerateItemsUsingBlock(
        const std::function<void(const std::shared_ptr<XNModelPlaylist>& item, size_t index, bool* stop)>& block) const;

private:
    std::vector<std::shared_ptr<XNModelPlaylist>> items_;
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

    // Answers once, on the library's queue (not the main queue).
    void performWithResponseHandler(ResponseHandler handler);

protected:
    XNModelLibraryRequest() = default;

private:
    XNModelKindRef itemKind_;
    std::shared_ptr<XNPropertySet> itemProperties_;
    std::vector<XNSortDescriptor> sort_;
};
