#pragma once

// Exact hostile inputs that once broke a decoder or a server, shared by the
// regression tests and the fuzz targets' replay of their corpora.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"

namespace kq::hostile {

inline void putBigEndian(KQData& out, uint64_t v, unsigned bytes) {
    for (unsigned i = bytes; i-- > 0;) out.push_back(uint8_t(v >> (8 * i)));
}

// A binary property list of the given objects (object 0 on top), with
// references and offsets of `width` bytes.
inline KQData binaryPlist(const std::vector<KQData>& objects, unsigned width) {
    KQData out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<uint64_t> offsets;
    for (const KQData& o : objects) {
        offsets.push_back(out.size());
        out.insert(out.end(), o.begin(), o.end());
    }
    uint64_t table = out.size();
    for (uint64_t at : offsets) putBigEndian(out, at, width);
    out.insert(out.end(), 6, 0);
    out.push_back(uint8_t(width));
    out.push_back(uint8_t(width));
    putBigEndian(out, objects.size(), 8);
    putBigEndian(out, 0, 8);
    putBigEndian(out, table, 8);
    return out;
}

inline KQData arrayObject(const std::vector<uint64_t>& references, unsigned width) {
    KQData o;
    if (references.size() < 15) {
        o.push_back(uint8_t(0xA0 | references.size()));
    } else {
        o.push_back(0xAF);
        o.push_back(0x13);
        putBigEndian(o, references.size(), 8);
    }
    for (uint64_t r : references) putBigEndian(o, r, width);
    return o;
}

// `depth` arrays, each holding the next; the innermost is empty. 100,000 of
// them (a 700 KB frame) overflowed the library's stack.
inline KQData nestedBinaryArrays(size_t depth, unsigned width = 3) {
    std::vector<KQData> objects;
    for (size_t i = 0; i + 1 < depth; ++i) objects.push_back(arrayObject({i + 1}, width));
    objects.push_back(arrayObject({}, width));
    return binaryPlist(objects, width);
}

inline KQData nestedXmlArrays(size_t depth) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    for (size_t i = 0; i < depth; ++i) text += "<array>";
    for (size_t i = 0; i < depth; ++i) text += "</array>";
    text += "</plist>\n";
    return KQData(text.begin(), text.end());
}

// `levels` arrays, each holding the next one twice: 2^levels nodes once expanded.
inline KQData sharedArrays(size_t levels) {
    std::vector<KQData> objects;
    for (size_t i = 0; i < levels; ++i) objects.push_back(arrayObject({i + 1, i + 1}, 2));
    objects.push_back(KQData{0x10, 0x01});  // the integer 1
    return binaryPlist(objects, 2);
}

// An array that holds itself.
inline KQData selfContainingArray() { return binaryPlist({arrayObject({0}, 1)}, 1); }

// A 50-byte binary property list holding one date.
inline KQData dateBinaryPlist(double secondsSinceReferenceDate) {
    KQData date{0x33};
    putBigEndian(date, std::bit_cast<uint64_t>(secondsSinceReferenceDate), 8);
    return binaryPlist({date}, 1);
}

}  // namespace kq::hostile
