#pragma once

// Round initials images of people without a photo: the one monogram maker of
// the platform. The image keeps its initials as the text it draws, so a test
// (or an accessibility label) can read them back.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/ui/UXGraphics.h"

class PCMonogrammer : public KQObject {
    KQ_CLASS(PCMonogrammer, KQObject)

public:
    // Style 0: grey disc, white letters.
    static std::shared_ptr<PCMonogrammer> initWithStyleDiameter(int64_t style, double diameter);
    int64_t style() const { return style_; }
    double diameter() const { return diameter_; }
    // A square image of the diameter with the initials of the names (empty names give none).
    UXImageRef monogramForPersonWithFirstNameLastName(const std::string& firstName, const std::string& lastName) const;
    // The first letter (a whole UTF-8 character, upper-cased when ASCII) of each name.
    static std::string initialsForFirstNameLastName(const std::string& firstName, const std::string& lastName);
    // The initials an image of this maker draws; empty for any other image.
    static std::string initialsOfMonogram(const UXImageRef& image);

protected:
    PCMonogrammer() = default;

private:
    int64_t style_ = 0;
    double diameter_ = 0;
};
