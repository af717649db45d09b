/*
 * Handles the content records kept for an app: user-info bytes, the received-file record, the
 * complication identifier and the index of waiting items. User info is accepted only after it
 * parses as a property-list dictionary. The index keeps no copy in memory, so each query or change
 * goes back to its file.
 */
#include "platform/kits/connectivity/JVContentFiles.h"

#include <cctype>

#include "platform/core/KQFormat.h"
#include "platform/core/KQUUID.h"
#include "platform/fs/KQFileManager.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_SECURE_CODING(JVSessionFile)

KQData JVUserInfoTransferProtobufData(const KQData& userInfoData, const std::string& transferIdentifier) {
    auto message = JVDProtoUserInfoTransfer::init();
    message->setVersion(1);
    message->setClientData(userInfoData);
    message->setTransferIdentifier(transferIdentifier);
    return message->data();
}

bool JVIsUserInfoData(const KQData& data, KQErrorRef* error) {
    KQErrorRef failure;
    KQValue value = KQPlist::valueFromData(data, &failure);
    if (value.isDictionary()) return true;
    // The parser's own error is passed on if there is one; data that parses but is, say, an array
    // gets the generic corrupt-list error. The caller may pass null for error.
    if (error) *error = failure ? failure : KQError::make(KQBaseErrorDomain, KQPropertyListReadCorruptError);
    return false;
}

std::shared_ptr<JVSessionFile> JVSessionFile::initWithIdentifierRelativePath(std::string identifier, std::string path) {
    auto file = std::shared_ptr<JVSessionFile>(new JVSessionFile());
    file->identifier = std::move(identifier);
    file->relativePath = std::move(path);
    return file;
}

std::shared_ptr<JVSessionFile> JVSessionFile::initWithCoder(KQCoder& coder) {
    auto file = initWithIdentifierRelativePath(
        coder.decodeObjectOfClassesForKey({KQValueClasses::string()}, "identifier").stringValue(),
        coder.decodeObjectOfClassesForKey({KQValueClasses::string()}, "relativePath").stringValue());
    // Metadata is optional: unless data comes back, userInfoData stays unset, which is distinct
    // from set but empty.
    KQValue info = coder.decodeObjectOfClassesForKey({KQValueClasses::data()}, "userInfoData");
    if (info.isData()) file->userInfoData = info.dataValue();
    return file;
}

void JVSessionFile::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(KQValue(identifier), "identifier");
    coder.encodeObjectForKey(KQValue(relativePath), "relativePath");
    if (userInfoData) coder.encodeObjectForKey(KQValue(*userInfoData), "userInfoData");
}

std::string JVSessionFile::description() const {
    return KQFormat("<%@: %@, metadata: %tu bytes>", className(), identifier, userInfoData ? userInfoData->size() : size_t(0));
}

// The check comes before the assignment, so a rejected update leaves the earlier metadata in
// place.
bool JVSessionFile::updateUserInfoDataError(const KQData& data, KQErrorRef* error) {
    if (!JVIsUserInfoData(data, error)) return false;
    userInfoData = data;
    return true;
}

namespace {

// Replaces each hex digit v of the last group with 15 - v, so a group 0123456789AB becomes
// FEDCBA987654. Applying it twice gives the digits back, which is why one function serves both
// directions.
std::optional<std::string> complementLastGroup(const std::string& text) {
    if (!KQUUID::initWithUUIDString(text)) return std::nullopt;
    static const char digits[] = "0123456789ABCDEF";
    std::string out = text;
    // In 8-4-4-4-12 text the last group starts at index 24, after 20 digits and 4 hyphens.
    for (size_t i = 24; i < out.size(); ++i) {
        const char c = char(std::toupper(static_cast<unsigned char>(out[i])));
        // Relies on the UUID check above: the character is a hex digit, so 'C' gives 12 and is
        // written as '3'.
        const int v = c <= '9' ? c - '0' : c - 'A' + 10;
        out[i] = digits[15 - v];
    }
    // The other groups are only upper-cased and hyphens pass unchanged. A lower-case identifier
    // therefore comes back from a round trip in upper case.
    for (size_t i = 0; i < 24; ++i) out[i] = char(std::toupper(static_cast<unsigned char>(out[i])));
    return out;
}

}  // namespace

std::optional<std::string> JVComplicationIdentifierFromTransferIdentifier(const std::string& transferIdentifier) {
    return complementLastGroup(transferIdentifier);
}

std::optional<std::string> JVTransferIdentifierFromComplicationIdentifier(const std::string& complicationIdentifier) {
    return complementLastGroup(complicationIdentifier);
}

std::shared_ptr<JVContentIndex> JVContentIndex::initWithContainingFolder(std::string folder) {
    auto index = std::shared_ptr<JVContentIndex>(new JVContentIndex());
    index->folder_ = std::move(folder);
    return index;
}

// Reads the file on each call, so changes made by another index object or process are seen. The
// set sorts the identifiers and merges duplicates.
std::set<std::string> JVContentIndex::contentIdentifiers() const {
    std::set<std::string> out;
    for (const KQValue& v : KQPlist::read(folder_ + "/" + JVContentIndexFileName).arrayValue())
        if (v.isString()) out.insert(v.stringValue());
    return out;
}

bool JVContentIndex::write(const std::set<std::string>& identifiers) {
    KQArray list;
    for (const auto& id : identifiers) list.add(KQValue(id));
    auto bytes = KQPlist::dataFromValue(KQValue(list), KQPlistFormat::Binary);
    auto fm = KQFileManager::defaultManager();
    // The folder is created before the write because the file may be the first thing in it; a
    // failure at any step stops the chain and returns false.
    return bytes && fm->createDirectoryAtPath(folder_, true, {}) &&
           fm->writeData(*bytes, folder_ + "/" + JVContentIndexFileName,
                         KQDataWritingAtomic | KQDataWritingFileProtectionCompleteUntilFirstUserAuthentication);
}

// Rewrites the whole list, even when the identifier was already in it.
bool JVContentIndex::addContentIdentifier(const std::string& identifier) {
    auto ids = contentIdentifiers();
    ids.insert(identifier);
    return write(ids);
}

bool JVContentIndex::removeContentIdentifier(const std::string& identifier) {
    auto ids = contentIdentifiers();
    // An identifier that is not listed counts as removed, and the file is left untouched.
    if (!ids.erase(identifier)) return true;
    return write(ids);
}

std::string JVContentIndex::description() const {
    return KQFormat("<%@: %p, %tu identifiers>", className(), this, contentIdentifiers().size());
}
