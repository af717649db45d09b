#pragma once

// Number to text under a locale, over ICU. Setting the style changes no
// other setting: the digit limits are the caller's alone. Negative digit
// limits count as 0. Rounding is to nearest, halves to even. One thread at
// a time: the settings are plain fields.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/KQObject.h"
#include "platform/intl/KQDecimalNumber.h"
#include "platform/intl/KQLocale.h"

enum class KQNumberFormatterStyle : int64_t {
    None = 0,  // no grouping
    Decimal = 1,
    Scientific = 2,
};

class KQNumberFormatter : public KQObject {
    KQ_CLASS(KQNumberFormatter, KQObject)

public:
    // Decimal limits 1 to 42 integer and 0 to 3 fraction digits, style None,
    // the current locale.
    static std::shared_ptr<KQNumberFormatter> init();

    KQNumberFormatterStyle numberStyle() const { return numberStyle_; }
    void setNumberStyle(KQNumberFormatterStyle style) { numberStyle_ = style; }
    std::shared_ptr<const KQLocale> locale() const { return locale_; }
    // nullptr takes the current locale.
    void setLocale(std::shared_ptr<const KQLocale> locale);

    // Absent: the locale's own symbol.
    const std::optional<std::string>& notANumberSymbol() const { return notANumberSymbol_; }
    void setNotANumberSymbol(std::optional<std::string> symbol) { notANumberSymbol_ = std::move(symbol); }
    // Text for an absent number.
    const std::optional<std::string>& nilSymbol() const { return nilSymbol_; }
    void setNilSymbol(std::optional<std::string> symbol) { nilSymbol_ = std::move(symbol); }
    const std::optional<std::string>& exponentSymbol() const { return exponentSymbol_; }
    void setExponentSymbol(std::optional<std::string> symbol) { exponentSymbol_ = std::move(symbol); }
    const std::optional<std::string>& minusSign() const { return minusSign_; }
    void setMinusSign(std::optional<std::string> sign) { minusSign_ = std::move(sign); }

    int64_t minimumIntegerDigits() const { return minimumIntegerDigits_; }
    void setMinimumIntegerDigits(int64_t digits) { minimumIntegerDigits_ = digits; }
    int64_t maximumIntegerDigits() const { return maximumIntegerDigits_; }
    void setMaximumIntegerDigits(int64_t digits) { maximumIntegerDigits_ = digits; }
    int64_t minimumFractionDigits() const { return minimumFractionDigits_; }
    void setMinimumFractionDigits(int64_t digits) { minimumFractionDigits_ = digits; }
    int64_t maximumFractionDigits() const { return maximumFractionDigits_; }
    void setMaximumFractionDigits(int64_t digits) { maximumFractionDigits_ = digits; }

    bool alwaysShowsDecimalSeparator() const { return alwaysShowsDecimalSeparator_; }
    void setAlwaysShowsDecimalSeparator(bool shows) { alwaysShowsDecimalSeparator_ = shows; }
    // Applies to the decimal style only.
    bool usesGroupingSeparator() const { return usesGroupingSeparator_; }
    void setUsesGroupingSeparator(bool uses) { usesGroupingSeparator_ = uses; }

    // Absent when the locale has no formatter.
    virtual std::optional<std::string> stringFromNumber(const KQDecimalNumber& number);
    // The number the whole text writes in the formatter's locale (see
    // KQNumberScanner::parseWholeDouble); absent when any of it is not part of one.
    std::optional<double> numberFromString(std::string_view text) const;
    // The locale's decimal separator (the current locale's when none is set).
    std::string decimalSeparator() const;
    std::optional<std::string> stringFromOptionalNumber(const std::optional<KQDecimalNumber>& number);

protected:
    KQNumberFormatter();

private:
    KQNumberFormatterStyle numberStyle_ = KQNumberFormatterStyle::None;
    std::shared_ptr<const KQLocale> locale_;
    std::optional<std::string> notANumberSymbol_;
    std::optional<std::string> nilSymbol_;
    std::optional<std::string> exponentSymbol_;
    std::optional<std::string> minusSign_;
    int64_t minimumIntegerDigits_ = 1;
    int64_t maximumIntegerDigits_ = 42;
    int64_t minimumFractionDigits_ = 0;
    int64_t maximumFractionDigits_ = 3;
    bool alwaysShowsDecimalSeparator_ = false;
    bool usesGroupingSeparator_ = true;
};
