/*
 * Reads the EXIF orientation and XMP entries out of JPEG bytes, and produces a new JPEG with
 * changed metadata, using exiv2. Reading turns each library key into a dotted path with indices
 * from 0; writing turns such paths back into library keys with indices from 1, declaring parent
 * structs and arrays on the way. The three functions outside the anonymous namespace call
 * initialize first, because the XMP toolkit is global and needs its lock in place. They also catch
 * the library's exceptions and report failure through their results.
 */
#include "platform/graphics/GRMetadataIO.h"

#include <exiv2/exiv2.hpp>

#include <exception>
#include <mutex>

namespace kq::detail {

namespace {

// Callback for the toolkit; `mutex` is the pointer handed over in initialize and must really be a
// std::mutex for the cast to hold.
void lockXMPToolkit(void* mutex, bool lock) {
    auto* m = static_cast<std::mutex*>(mutex);
    if (lock) m->lock();
    else m->unlock();
}

// The XMP toolkit is set up once per process, with a lock of ours around its
// global state; the library's own messages are silenced (failures reach the
// caller as results).
void initialize() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Static because the toolkit keeps using this pointer for locking long after the call
        // returns.
        static std::mutex toolkit;
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXMPToolkit, &toolkit);
    });
}

struct Component {
    std::string prefix, name;
    long index = -1;  // from 0; -1 when not an array item
};

// "Xmp.mwg-rs.Regions/mwg-rs:RegionList[1]/stArea:x" → our components; none
// for qualifiers and anything else it does not understand.
std::optional<std::vector<Component>> componentsOfKey(const std::string& key) {
    if (key.rfind("Xmp.", 0) != 0) return std::nullopt;
    std::string rest = key.substr(4);
    const size_t dot = rest.find('.');
    if (dot == std::string::npos) return std::nullopt;
    std::vector<std::string> steps;
    std::string firstPrefix = rest.substr(0, dot);
    rest = rest.substr(dot + 1);
    size_t start = 0;
    while (true) {
        size_t slash = rest.find('/', start);
        steps.push_back(rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::vector<Component> out;
    for (size_t i = 0; i < steps.size(); ++i) {
        std::string step = steps[i];
        if (step.empty() || step[0] == '?') return std::nullopt;
        Component c;
        if (i == 0) {
            c.prefix = firstPrefix;
        } else {
            const size_t colon = step.find(':');
            if (colon == std::string::npos) return std::nullopt;
            c.prefix = step.substr(0, colon);
            step = step.substr(colon + 1);
        }
        const size_t bracket = step.find('[');
        if (bracket != std::string::npos) {
            if (step.back() != ']') return std::nullopt;
            // std::stol throws on empty, non-numeric or oversized text; such a key is treated as
            // one that is not understood.
            try {
                c.index = std::stol(step.substr(bracket + 1, step.size() - bracket - 2)) - 1;
            } catch (const std::exception&) {
                return std::nullopt;
            }
            // An index of 0 in the key would become -1, which here means "no index", so it is
            // rejected instead of being mistaken for the array itself.
            if (c.index < 0) return std::nullopt;
            step = step.substr(0, bracket);
        }
        c.name = step;
        out.push_back(c);
    }
    return out;
}

// The result must match the spelling of GRImageMetadata::normalizedPath character for character,
// since lookups compare the two as strings.
std::string pathOf(const std::vector<Component>& components, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (i) out += '.';
        out += components[i].prefix + ":" + components[i].name;
        if (components[i].index >= 0) out += '[' + std::to_string(components[i].index) + ']';
    }
    return out;
}

// Our normalised path back into components.
std::vector<Component> componentsOfPath(const std::string& path) {
    std::vector<Component> out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t dot = path.find('.', start);
        std::string step = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        Component c;
        const size_t colon = step.find(':');
        c.prefix = step.substr(0, colon);
        step = step.substr(colon + 1);
        const size_t bracket = step.find('[');
        if (bracket != std::string::npos) {
            c.index = std::stol(step.substr(bracket + 1));
            step = step.substr(0, bracket);
        }
        c.name = step;
        out.push_back(c);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return out;
}

// The library's key of the first `count` components; `withIndex` false
// leaves the last one's index off (the array itself).
std::string keyOf(const std::vector<Component>& components, size_t count, bool withIndex = true) {
    // The first component is joined with a dot and the rest with slashes, so it is written before
    // the loop, which then adds only its index. For mwg-rs:Regions and mwg-rs:RegionList[0] the
    // key is "Xmp.mwg-rs.Regions/mwg-rs:RegionList[1]", without the "[1]" when `withIndex` is
    // false.
    std::string key = "Xmp." + components[0].prefix + "." + components[0].name;
    for (size_t i = 0; i < count; ++i) {
        if (i) key += "/" + components[i].prefix + ":" + components[i].name;
        if (components[i].index >= 0 && (withIndex || i + 1 < count))
            key += '[' + std::to_string(components[i].index + 1) + ']';
    }
    return key;
}

bool isContainer(const Exiv2::Xmpdatum& datum) {
    const auto* value = dynamic_cast<const Exiv2::XmpValue*>(&datum.value());
    if (!value) return false;
    // An array of simple values holds its items itself, so it counts as a container only when
    // empty. Other values are judged by the struct or array mark they carry.
    if (datum.typeId() == Exiv2::xmpBag || datum.typeId() == Exiv2::xmpSeq || datum.typeId() == Exiv2::xmpAlt ||
        datum.typeId() == Exiv2::langAlt)
        return value->count() == 0;
    return value->xmpArrayType() != Exiv2::XmpValue::xaNone || value->xmpStruct() != Exiv2::XmpValue::xsNone;
}

void ensureContainer(Exiv2::XmpData& xmp, const std::string& key, bool array) {
    Exiv2::XmpKey k(key);
    // An existing node is left alone, so merging keeps the kind of array the image already has;
    // only new arrays are made ordered.
    if (xmp.findKey(k) != xmp.end()) return;
    Exiv2::XmpTextValue value;
    if (array) value.setXmpArrayType(Exiv2::XmpValue::xaSeq);
    else value.setXmpStruct();
    xmp.add(k, &value);
}

// Sets the leaf at `path`, declaring the structs and arrays above it first
// (the toolkit needs their kinds before their children).
void setEntry(Exiv2::XmpData& xmp, const std::string& path, const std::string& value) {
    std::vector<Component> c = componentsOfPath(path);
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        if (c[i].index >= 0) {
            ensureContainer(xmp, keyOf(c, i + 1, false), true);
            ensureContainer(xmp, keyOf(c, i + 1), false);
        } else {
            ensureContainer(xmp, keyOf(c, i + 1), false);
        }
    }
    // A leaf can be an array item too: "dc:subject[0]" needs Xmp.dc.subject declared as an array
    // before Xmp.dc.subject[1] is added.
    if (c.back().index >= 0) ensureContainer(xmp, keyOf(c, c.size(), false), true);
    Exiv2::XmpKey leaf(keyOf(c, c.size()));
    auto found = xmp.findKey(leaf);
    // A value already present is replaced, so in a merge the new entry wins. The library copies an
    // added value, so the temporary need only last for the call.
    if (found != xmp.end()) found->setValue(value);
    else xmp.add(leaf, std::make_unique<Exiv2::XmpTextValue>(value).get());
}

}  // namespace

// The library throws for a prefix it has no namespace for, which becomes false here.
bool GRIsKnownMetadataPrefix(const std::string& prefix) {
    initialize();
    try {
        return !Exiv2::XmpProperties::ns(prefix).empty();
    } catch (const std::exception&) {
        return false;
    }
}

GRMetadataRead GRReadMetadata(const KQData& jpeg) {
    initialize();
    GRMetadataRead out;
    try {
        auto image = Exiv2::ImageFactory::open(jpeg.data(), static_cast<long>(jpeg.size()));
        if (!image.get()) return out;
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (orientation != exif.end() && orientation->count() > 0)
            out.orientation = static_cast<int32_t>(orientation->toLong());
        for (const Exiv2::Xmpdatum& datum : image->xmpData()) {
            auto components = componentsOfKey(datum.key());
            // A key that cannot be translated is skipped on its own; the other entries are still
            // returned.
            if (!components) continue;
            GRImageMetadata::Entry entry;
            entry.path = pathOf(*components, components->size());
            entry.container = isContainer(datum);
            if (!entry.container) entry.value = datum.value().toString();
            out.xmp.push_back(std::move(entry));
        }
    } catch (const std::exception&) {
        // Drops whatever was gathered before the error, so the caller gets a full reading or an
        // empty one, not a part.
        return {};
    }
    return out;
}

// The steps run from general to specific: metadata of another image first, then XMP entries, then
// the orientation. A later step overrides an earlier one, so an orientation of 1 replaces a copied
// 6; setting it before setExifData would lose it.
std::optional<KQData> GRWriteMetadata(const KQData& jpeg, const GRMetadataWrite& what, std::string* reason) {
    initialize();
    try {
        auto image = Exiv2::ImageFactory::open(jpeg.data(), static_cast<long>(jpeg.size()));
        if (!image.get()) throw Exiv2::Error(Exiv2::kerNotAnImage);
        image->readMetadata();
        if (what.metadataFrom) {
            auto from = Exiv2::ImageFactory::open(what.metadataFrom->data(), static_cast<long>(what.metadataFrom->size()));
            from->readMetadata();
            image->setExifData(from->exifData());
            image->setXmpData(from->xmpData());
            image->setIptcData(from->iptcData());
        }
        if (what.xmp) {
            // Without merging, the entries start from an empty set and the image's previous XMP is
            // dropped. When `what.xmp` is null, the XMP is left as it stands.
            Exiv2::XmpData xmp = what.mergeXMP ? image->xmpData() : Exiv2::XmpData();
            for (const auto& entry : what.xmp->entries())
                if (!entry.container) setEntry(xmp, entry.path, entry.value);
            image->setXmpData(xmp);
        }
        if (what.orientation) image->exifData()["Exif.Image.Orientation"] = static_cast<uint16_t>(*what.orientation);
        image->writeMetadata();
        // The rewritten file lives in the library's own memory buffer, and the caller's `jpeg` is
        // unchanged. A failed open or a short read is thrown, so it leaves through the same catch
        // as library errors.
        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0) throw Exiv2::Error(Exiv2::kerDataSourceOpenFailed, "memory");
        KQData out(static_cast<size_t>(io.size()));
        const long read = io.read(out.data(), static_cast<long>(out.size()));
        io.close();
        if (read != static_cast<long>(out.size())) throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
        return out;
    } catch (const std::exception& e) {
        // The text is optional: finalize passes null, while _copyImageSource puts it into its
        // error.
        if (reason) *reason = e.what();
        return std::nullopt;
    }
}

}  // namespace kq::detail
