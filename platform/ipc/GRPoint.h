#pragma once

// The geometry's point (platform/graphics/GRGeometry.h, header only) crosses
// connection services as a boxed value: a dictionary {"type": "{GRPoint=dd}",
// "x": x, "y": y}. Anything else is refused like any undecodable argument.

#include <string_view>

#include "platform/graphics/GRGeometry.h"
#include "platform/ipc/KQQIPCInterface.h"

inline constexpr const char GRPointTypeEncoding[] = "{GRPoint=dd}";

namespace kq::detail {

template <>
struct QIPCCodec<GRPoint> {
    static KQClassSet defaultClasses() { return {KQValueClasses::dictionary(), KQValueClasses::string(), KQValueClasses::number()}; }
    static void encode(KQCoder& c, std::string_view key, const GRPoint& p) {
        c.encodeObjectForKey(KQValue(KQDictionary{{KQValue("type"), KQValue(GRPointTypeEncoding)},
                                                  {KQValue("x"), KQValue(p.x)},
                                                  {KQValue("y"), KQValue(p.y)}}),
                             key);
    }
    static GRPoint decode(KQCoder& c, std::string_view key, const KQClassSet& s) {
        KQValue boxed = c.decodeObjectOfClassesForKey(s, key);
        const KQDictionary d = boxed.isDictionary() ? boxed.dictionaryValue() : KQDictionary();
        KQValue x = d.get(KQValue("x")), y = d.get(KQValue("y"));
        if (d.get(KQValue("type")) != KQValue(GRPointTypeEncoding) || !x.isNumber() || !y.isNumber())
            KQ_RAISE(KQInvalidUnarchiveOperationException, "value is not a %@", std::string(GRPointTypeEncoding));
        return GRPoint{x.doubleValue(), y.doubleValue()};
    }
};

}  // namespace kq::detail
