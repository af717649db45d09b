#pragma once

// What the document import of shared files reads with: a zip archive's
// entries in order, each read under a cap counted while reading; the values
// found at tag paths of an XML document; and the import's usage counters.
// Both readers take outside input: entry names are never used as paths, XML
// is parsed without network, DTD loading, external entities or entity
// substitution, under libxml2's default limits.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

struct zip;

// Entries past this many are not enumerated.
inline constexpr size_t XJZipArchiveExtractorMaximumEntries = 4096;

class _XJZipArchiveExtractor : public KQObject {
    KQ_CLASS(_XJZipArchiveExtractor, KQObject)

public:
    // None when the file is no readable zip archive.
    static std::shared_ptr<_XJZipArchiveExtractor> initWithPathname(const std::string& path);
    ~_XJZipArchiveExtractor() override;
    // Each entry's name in archive order, synchronously; the current entry
    // is the one the block was given.
    void enumerateEntriesUsingBlock(const std::function<void(const std::string& name)>& block);
    // The current entry's bytes, or none when it cannot be read (encrypted,
    // damaged) or holds more than `maxSizeBytes` (counted while reading,
    // whatever the archive claims).
    std::optional<KQData> getDataForCurrentEntryWithMaxSizeBytes(uint64_t maxSizeBytes);

protected:
    _XJZipArchiveExtractor() = default;

private:
    zip* archive_ = nullptr;
    int64_t current_ = -1;
};

class _XJXMLExtractor : public KQObject {
    KQ_CLASS(_XJXMLExtractor, KQObject)

public:
    static std::shared_ptr<_XJXMLExtractor> init();
    // A path of element names from the root ("a/b/c"); a last part "@name"
    // asks for that attribute of the element.
    void addTagRuleForExtraction(const std::string& rule);
    // False for data that is not well-formed XML (nothing is kept then).
    bool parseWithData(const KQData& data);
    // Every value found for the path, in document order.
    std::vector<std::string> getDataForTagRule(const std::string& rule) const;

protected:
    _XJXMLExtractor() = default;

private:
    std::vector<std::string> rules_;
    std::map<std::string, std::vector<std::string>> found_;
};

// Counter keys of the CDA import, added to through the diagnostics counters.
inline constexpr const char XJCDAImportCounterImportCount[] = "com.orvane.rivora.cdaimport.importCount";
inline constexpr const char XJCDAImportCounterValidatedCount[] = "com.orvane.rivora.cdaimport.validatedCount";
inline constexpr const char XJCDAImportCounterEmpty[] = "com.orvane.rivora.cdaimport.empty";
inline constexpr const char XJCDAImportCounterPasswordProtected[] = "com.orvane.rivora.cdaimport.passwordProtected";
inline constexpr const char XJCDAImportCounterAccept[] = "com.orvane.rivora.cdaimport.accept";
inline constexpr const char XJCDAImportCounterSuccess[] = "com.orvane.rivora.cdaimport.success";
inline constexpr const char XJCDAImportCounterFail[] = "com.orvane.rivora.cdaimport.fail";
void XJAddValueForCDAImportCounter(const char* key, int64_t value);
