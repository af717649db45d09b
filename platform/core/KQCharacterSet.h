#pragma once

// A set of Unicode code points, and the text operations that use one.
// Text is UTF-8; an invalid byte is kept as it is and is never a member.

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/core/KQObject.h"

class KQCharacterSet : public KQObject {
    KQ_CLASS(KQCharacterSet, KQObject)

public:
    static std::shared_ptr<const KQCharacterSet> characterSetWithCodePoints(std::set<char32_t> codePoints);
    // The code points first … first + length − 1.
    static std::shared_ptr<const KQCharacterSet> characterSetWithRange(char32_t first, char32_t length);

    bool characterIsMember(char32_t codePoint) const { return codePoints_.count(codePoint) > 0; }
    const std::set<char32_t>& codePoints() const { return codePoints_; }
    // The text without any member.
    std::string stringByRemovingCharacters(std::string_view text) const;
    // The text without members at its start and end.
    std::string stringByTrimmingCharacters(std::string_view text) const;

protected:
    KQCharacterSet() = default;

private:
    std::set<char32_t> codePoints_;
};
using KQCharacterSetRef = std::shared_ptr<const KQCharacterSet>;
