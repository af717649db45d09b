#pragma once

#include "platform/archive/KQSecureCoding.h"
#include "platform/intl/KQNumberFormatter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// U+2212, not the hyphen.
inline constexpr std::string_view kFormatterMinusSign = "\u2212";

// Fits a number into a budget of digits: plain decimal while the magnitude
// allows, else scientific (when allowed), with NaN shown as the localized
// "Error".
class CalculatorNumberFormatter : public KQNumberFormatter {
    KQ_CLASS(CalculatorNumberFormatter, KQNumberFormatter)

public:
    static std::shared_ptr<CalculatorNumberFormatter> initWithMaximumDigitCount(int64_t maximumDigitCount);
    // Nothing is read from the archive.
    static std::shared_ptr<CalculatorNumberFormatter> initWithCoder(KQCoder& coder);
    // Every formatter has a digit budget.
    static void init() = delete;

    int64_t maximumDigitCount() const { return maximumDigitCount_; }
    void setMaximumDigitCount(int64_t count) { maximumDigitCount_ = count; }
    bool allowScientific() const { return allowScientific_; }
    void setAllowScientific(bool allow) { allowScientific_ = allow; }

    // Ignores allowScientific.
    KQNumberFormatterStyle desiredStyleForNumber(const KQDecimalNumber& number) const;
    // Absent when the budget is below 1. Rewrites the style and the four
    // digit limits; the minimum fraction digits set before the call count
    // as the caller's wish.
    std::optional<std::string> stringFromNumber(const KQDecimalNumber& number) override;

protected:
    explicit CalculatorNumberFormatter(int64_t maximumDigitCount);

private:
    int64_t magnitudeForNumber(const KQDecimalNumber& number) const;
    bool needsMoreIntegerForNumber(const KQDecimalNumber& number, int64_t magnitude) const;

    int64_t maximumDigitCount_;
    bool allowScientific_ = true;
};
