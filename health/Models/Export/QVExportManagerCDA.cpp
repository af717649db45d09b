// The CDA document of an export: header, then at most one Results section
// and one Vital Signs section holding one organizer per type with samples.

#include <libxml/xmlwriter.h>

#include <map>

#include "health/Models/Export/QVExportManager.h"
#include "health/Models/Export/QVExportElementText.h"
#include "platform/intl/KQDateFormatter.h"

namespace {

// Writes the CDA XML document of an export through a libxml2 text writer, from the root element
// and patient header down to single observations. Start and end tags are split over methods, so
// the calls must nest: document, header, then for each type an organizer start, its entries and
// the organizer end. The two section flags decide when a section is opened or closed between
// types. An entry has one description, which is either sent straight to the writer or laid out as
// reusable text. Without an open writer the header, section, organizer and entry methods do
// nothing.
const xmlChar* X(const std::string& text) { return BAD_CAST text.c_str(); }

struct ObservationCode {
    const char* code;
    const char* displayName;
};

// Returns null for a type without a row, and both entry writers take that as a reason to skip the
// sample. The pointer leads into a static map, so it stays valid after the call. Several types may
// share a code, as 71, 72 and 73 do. The table doesn't say which code system a row belongs to;
// _describeCDAEntry derives that from the CDA class of the type, so a new row has to agree with
// that class.
const ObservationCode* observationCode(int64_t typeCode) {
    static const std::map<int64_t, ObservationCode> codes = {
        {0, {"39156-5", "Body mass index"}},
        {2, {"8302-2", "Height"}},
        {3, {"3141-9", "Body weight Measured"}},
        {5, {"8867-4", "Heart rate"}},
        {14, {"2710-2", "Oxygen saturation"}},
        {16, {"8480-6", "Systolic blood pressure"}},
        {17, {"8462-4", "Diastolic blood pressure"}},
        {61, {"9279-1", "Respiratory rate"}},
        {62, {"8310-5", "Body Temperature"}},
        {15, {"365812005", "Blood glucose level"}},
        {18, {"274776000", "Finding of alcohol in blood"}},
        {19, {"248750004", "Peripheral blood flow"}},
        {71, {"106048009", "Respiratory finding"}},
        {72, {"106048009", "Respiratory finding"}},
        {73, {"106048009", "Respiratory finding"}},
        {87, {"251853006", "Oral fluid input"}},
    };
    auto found = codes.find(typeCode);
    return found == codes.end() ? nullptr : &found->second;
}

// These identifiers go into codeSystem, while the readable names are written as separate literals
// in codeSystemName. The two must be changed together.
constexpr const char kLOINC[] = "2.16.840.1.113883.6.1";
constexpr const char kSNOMED[] = "2.16.840.1.113883.6.96";
// The host of the FHIR namespace is a setting of the writer.
constexpr const char kFHIRNamespaceHost[] = "http://hl7.org";

}  // namespace

// Attributes can only be written while the start tag is still open, so each QV_ATTR has to follow
// its QV_START before any text or child element. A literal value becomes a temporary string that
// lives until the libxml2 call has returned. All three macros yield the bool of _checked, which
// the opening code chains and the other methods drop.
#define QV_ATTR(name, value) _checked(xmlTextWriterWriteAttribute(writerCDA_, BAD_CAST(name), X(value)))
#define QV_START(name) _checked(xmlTextWriterStartElement(writerCDA_, BAD_CAST(name)))
#define QV_END() _checked(xmlTextWriterEndElement(writerCDA_))

// An absent date gives an empty string, which later ends up as an empty value attribute. The
// fixed-offset formatting is tried first, and the date formatter is used only when that gives no
// result. With no formatter, or one that fails, the result is empty too.
std::string QVExportManager::_cdaDate(const std::optional<KQDate>& date) const {
    if (!date) return {};
    if (auto fast = QVExportFormatFixedOffsetDate(*date, dateOffsetSeconds_, true)) return *fast;
    return cdaDateFormatter_ ? cdaDateFormatter_->stringFromDate(*date).value_or("") : std::string();
}

bool QVExportManager::_openCDADocument() {
    writerCDA_ = _newDocumentWriter(CDAFilePath_, fileCDA_);
    // A missing writer is passed on as -1, the value libxml2 itself returns on error, so it takes
    // the same path as a failed write.
    if (!writerCDA_) return _checked(-1);
    // The chain stops at the first failing call, and its order is the order of the output. The
    // stylesheet instruction has no real attributes: type and href are plain text with their own
    // quotes, which is why the space between them is written by hand.
    bool ok = _checked(xmlTextWriterSetIndent(writerCDA_, 1)) && _checked(xmlTextWriterSetIndentString(writerCDA_, BAD_CAST " ")) &&
              _checked(xmlTextWriterStartDocument(writerCDA_, nullptr, nullptr, nullptr)) &&
              _checked(xmlTextWriterStartPI(writerCDA_, BAD_CAST "xml-stylesheet")) &&
              _checked(xmlTextWriterWriteString(writerCDA_, BAD_CAST "type=\"text/xsl\"")) &&
              _checked(xmlTextWriterWriteString(writerCDA_, BAD_CAST " ")) &&
              _checked(xmlTextWriterWriteString(writerCDA_, BAD_CAST "href=\"CDA.xsl\"")) && _checked(xmlTextWriterEndPI(writerCDA_)) &&
              QV_START("ClinicalDocument");
    // ClinicalDocument is left open here, so that the header and the sections become its children.
    // The xsi prefix declared here is needed by the xsi:type attributes written further down.
    return ok && QV_ATTR("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance") &&
           QV_ATTR("xsi:schemaLocation", "urn:hl7-org:v3 ../../../CDA%20R2/cda-schemas-and-samples/infrastructure/cda/CDA.xsd") &&
           QV_ATTR("xmlns", "urn:hl7-org:v3") && QV_ATTR("xmlns:cda", "urn:hl7-org:v3") && QV_ATTR("xmlns:sdtc", "urn:hl7-org:sdtc") &&
           QV_ATTR("xmlns:fhir", std::string(kFHIRNamespaceHost) + "/fhir/v3");
}

void QVExportManager::_writeCDAHeader(const std::optional<std::string>& name, const std::optional<KQDate>& birthDate,
                                      int64_t biologicalSex) {
    if (!writerCDA_) return;
    QV_START("realmCode");
    QV_ATTR("code", "US");
    QV_END();
    QV_START("typeId");
    QV_ATTR("root", "2.16.840.1.113883.1.3");
    QV_ATTR("extension", "POCD_HD000040");
    QV_END();
    QV_START("templateId");
    QV_ATTR("root", "2.16.840.1.113883.10.20.22.1.2");
    QV_END();
    QV_START("id");
    QV_ATTR("extension", "Rivora Export CDA");
    QV_ATTR("root", "1.1.1.1.1.1.1.1.1");
    QV_END();
    QV_START("code");
    QV_ATTR("codeSystem", kLOINC);
    QV_ATTR("codeSystemName", "LOINC");
    QV_ATTR("code", "34109-9");
    QV_ATTR("displayName", "Note");
    QV_END();
    _checked(xmlTextWriterWriteElement(writerCDA_, BAD_CAST "title", BAD_CAST "Rivora Data Export"));
    QV_START("effectiveTime");
    // The creation time is the moment the header is written, in the same format as the sample
    // dates.
    QV_ATTR("value", _cdaDate(KQDate::now()));
    QV_END();
    QV_START("confidentialityCode");
    QV_ATTR("code", "N");
    QV_ATTR("codeSystem", "2.16.840.1.113883.5.25");
    QV_END();
    QV_START("recordTarget");
    QV_START("patientRole");
    QV_START("id");
    QV_ATTR("root", "2.16.840.1.113883.4.6");
    QV_ATTR("nullFlavor", "NA");
    QV_END();
    QV_START("patient");
    // Without a name the element is left out altogether. The writer escapes the text, so a name
    // with an ampersand or angle bracket keeps the XML well formed.
    if (name) {
        QV_START("name");
        QV_ATTR("use", "CL");
        _checked(xmlTextWriterWriteString(writerCDA_, X(*name)));
        QV_END();
    }
    // Values 0 and 3 leave the gender element out. Of the rest, 1 gives F and Female, and any
    // other value, such as 2, gives M and Male.
    if (biologicalSex != 0 && biologicalSex != 3) {
        bool female = biologicalSex == 1;
        QV_START("administrativeGenderCode");
        QV_ATTR("code", female ? "F" : "M");
        QV_ATTR("codeSystem", "2.16.840.1.113883.5.1");
        QV_ATTR("displayName", female ? "Female" : "Male");
        QV_END();
    }
    // The birth date has its own formatter because it is written to the day, without a time: 5
    // March 1980 becomes 19800305. Unlike name and gender, birthTime is written even when the date
    // is unknown, with an empty value.
    std::string birth;
    if (birthDate) {
        auto formatter = KQDateFormatter::init();
        formatter->setDateFormat("yyyyMMdd");
        birth = formatter->stringFromDate(*birthDate).value_or("");
    }
    QV_START("birthTime");
    QV_ATTR("value", birth);
    QV_END();
    QV_END();  // patient
    QV_END();  // patientRole
    QV_END();  // recordTarget
}

// Leaves component and section open for the organizers that follow; _writeCDASectionFooter closes
// both. The code system is fixed to LOINC, so callers must pass a LOINC code.
void QVExportManager::_writeCDASectionHeader(const char* templateRoot, const char* code, const char* displayName, const char* title) {
    if (!writerCDA_) return;
    QV_START("component");
    QV_START("section");
    QV_START("templateId");
    QV_ATTR("root", templateRoot);
    QV_END();
    QV_START("code");
    QV_ATTR("codeSystem", kLOINC);
    QV_ATTR("codeSystemName", "LOINC");
    QV_ATTR("code", code);
    QV_ATTR("displayName", displayName);
    QV_END();
    _checked(xmlTextWriterWriteElement(writerCDA_, BAD_CAST "title", BAD_CAST title));
    // Opened and closed at once, which gives the section an empty text element.
    QV_START("text");
    QV_END();
}

void QVExportManager::_writeCDAResultsHeader() {
    _writeCDASectionHeader("2.16.840.1.113883.10.20.22.2.3.1", "30954-2", "RESULTS", "Results");
}

void QVExportManager::_writeCDAVitalHeader() {
    _writeCDASectionHeader("2.16.840.1.113883.10.20.22.2.4.1", "8716-3", "VITAL SIGNS", "Vital Signs");
}

// Closes exactly the two elements the section header left open. The last organizer must have ended
// before this, or these two ends would close the organizer and its entry instead.
void QVExportManager::_writeCDASectionFooter() {
    if (!writerCDA_) return;
    QV_END();  // section
    QV_END();  // component
}

// Leaves entry and organizer open, to be closed by _writeCDAOrganizerEnd. Unlike the vitals
// organizer, this one carries no time range.
void QVExportManager::_writeCDAResultsOrganizerStart() {
    if (!writerCDA_) return;
    QV_START("entry");
    QV_ATTR("typeCode", "DRIV");
    QV_START("organizer");
    QV_ATTR("classCode", "BATTERY");
    QV_ATTR("moodCode", "EVN");
    QV_START("templateId");
    QV_ATTR("root", "2.16.840.1.113883.10.20.22.4.1");
    QV_END();
    QV_START("id");
    QV_ATTR("root", "7d5a02b0-67a4-11db-bd13-0800200c9a66");
    QV_END();
    QV_START("code");
    QV_ATTR("xsi:type", "CE");
    QV_ATTR("code", "386053000");
    QV_ATTR("displayName", "Result");
    QV_ATTR("codeSystem", kSNOMED);
    QV_ATTR("codeSystemName", "SNOMED CT");
    QV_END();
    QV_START("statusCode");
    QV_ATTR("code", "completed");
    QV_END();
}

// Leaves entry and organizer open in the same way, so that _writeCDAOrganizerEnd serves both
// kinds. The dates cover the organizer as a whole; each observation inside also writes its own.
void QVExportManager::_writeCDAVitalsOrganizerStart(const std::optional<KQDate>& startDate, const std::optional<KQDate>& endDate) {
    if (!writerCDA_) return;
    QV_START("entry");
    QV_ATTR("typeCode", "DRIV");
    QV_START("organizer");
    QV_ATTR("classCode", "CLUSTER");
    QV_ATTR("moodCode", "EVN");
    QV_START("templateId");
    QV_ATTR("root", "2.16.840.1.113883.10.20.22.4.26");
    QV_END();
    QV_START("id");
    QV_ATTR("root", "c6f88320-67ad-11db-bd13-0800200c9a66");
    QV_END();
    QV_START("code");
    QV_ATTR("code", "46680005");
    QV_ATTR("codeSystem", kSNOMED);
    QV_ATTR("codeSystemName", "SNOMED CT");
    QV_ATTR("displayName", "Vital signs");
    QV_END();
    QV_START("statusCode");
    QV_ATTR("code", "completed");
    QV_END();
    _writeCDAEffectiveTime(startDate, endDate);
}

// Has no check for an open writer; the organizer start that calls it has already made one.
void QVExportManager::_writeCDAEffectiveTime(const std::optional<KQDate>& startDate, const std::optional<KQDate>& endDate) {
    QVExportWriterSink<QVExportManager> sink(*this, writerCDA_);
    _describeCDAEffectiveTime(sink, _cdaDate(startDate), _cdaDate(endDate));
}

void QVExportManager::_writeCDAOrganizerEnd() {
    if (!writerCDA_) return;
    QV_END();  // organizer
    QV_END();  // entry
}

// The sink is either the XML writer or a text layout, so both routes produce the same elements
// from one description. Callers must first make sure that the type has an observation code, since
// the pointer is used without a check, and that its class is not 2, which would be labelled SNOMED
// CT here.
template <class Sink>
void QVExportManager::_describeCDAEntry(Sink& sink, std::string_view text, const XJQuantityType& type,
                                        const std::string& sourceName, const std::string& sourceVersion, const std::string& device,
                                        const std::string& unit, const KQDictionary& metadata, std::string_view startDate,
                                        std::string_view endDate) const {
    const ObservationCode* code = observationCode(type.code());
    const int64_t cdaClass = QVExportCDAClassOfType(type.code());
    sink.start("component");
    sink.start("observation");
    sink.attribute("classCode", "OBS");
    sink.attribute("moodCode", "EVN");
    sink.start("templateId");
    sink.attribute("root", "2.16.840.1.113883.10.20.22.4.27");
    sink.end();
    sink.start("id");
    sink.attribute("root", "c6f88321-67ad-11db-bd13-0800200c9a66");
    sink.end();
    sink.start("code");
    sink.attribute("code", code->code);
    sink.attribute("codeSystem", cdaClass == 0 ? kLOINC : kSNOMED);
    sink.attribute("codeSystemName", cdaClass == 0 ? "LOINC" : "SNOMED CT");
    sink.attribute("displayName", code->displayName);
    sink.end();
    sink.start("text");
    sink.element("sourceName", sourceName);
    // Version and device are optional and vanish when empty, whereas the source name and unit are
    // written even if empty.
    if (!sourceVersion.empty()) sink.element("sourceVersion", sourceVersion);
    if (!device.empty()) sink.element("device", device);
    sink.element("value", text);
    sink.element("type", type.identifier());
    sink.element("unit", unit);
    for (const auto& [key, entry] : metadata) {
        // Metadata keys and values need not be strings; others are written as their description.
        // Private keys are dropped by name before anything of the entry is opened.
        std::string name = key.isString() ? key.stringValue() : key.description();
        if (_XJMetadataKeyIsPrivate(name)) continue;
        sink.start("metadataEntry");
        sink.element("key", name);
        sink.element("value", entry.isString() ? entry.stringValue() : entry.description());
        sink.end();
    }
    sink.end();  // text
    sink.start("statusCode");
    sink.attribute("code", "completed");
    sink.end();
    _describeCDAEffectiveTime(sink, startDate, endDate);
    sink.start("value");
    sink.attribute("xsi:type", "PQ");
    // The same text also stands in the value element above, so a layout has to fill it in at two
    // places.
    sink.attribute("value", text);
    sink.attribute("unit", unit);
    sink.end();
    sink.start("interpretationCode");
    sink.attribute("code", "N");
    sink.attribute("codeSystem", "2.16.840.1.113883.5.83");
    sink.end();
    sink.end();  // observation
    sink.end();  // component
}

// Both bounds are written even when a date is empty, so low and high are present in each
// effectiveTime.
template <class Sink>
void QVExportManager::_describeCDAEffectiveTime(Sink& sink, std::string_view startDate, std::string_view endDate) const {
    sink.start("effectiveTime");
    sink.start("low");
    sink.attribute("value", startDate);
    sink.end();
    sink.start("high");
    sink.attribute("value", endDate);
    sink.end();
    sink.end();
}

void QVExportManager::_writeCDAEntry(const QVExportValue& value, const XJQuantityType& type, const std::string& sourceName,
                                     const std::string& sourceVersion, const std::string& device, const std::string& unit,
                                     const KQDictionary& metadata, const KQDate& startDate, const KQDate& endDate) {
    // A sample that has no place in the CDA document is dropped silently, before any element is
    // opened.
    if (!writerCDA_ || !observationCode(type.code()) || QVExportCDAClassOfType(type.code()) == 2) return;
    QVExportWriterSink<QVExportManager> sink(*this, writerCDA_);
    _describeCDAEntry(sink, QVExportValueText(value).value_or(""), type, sourceName, sourceVersion, device, unit, metadata,
                      _cdaDate(startDate), _cdaDate(endDate));
}

// Buffers an entry as text instead of sending it through the writer. A skipped sample returns
// true, because there was nothing to write; false means only that append did not take the entry.
bool QVExportManager::_appendCDAEntryText(std::string_view text, const XJQuantityType& type, const std::string& sourceName,
                                          const std::string& sourceVersion, const std::string& device, const std::string& unit,
                                          const KQDictionary& metadata, std::string_view start, std::string_view end) {
    if (!writerCDA_ || !observationCode(type.code()) || QVExportCDAClassOfType(type.code()) == 2) return true;
    // A run of samples alike but for their value and dates shares one layout.
    const bool appended = entryTexts_->append(
        *entryTemplate_, metadata.empty(), {type.identifier(), sourceName, sourceVersion, device, unit}, {text, start, end},
        [&](QVExportElementText& layout, const QVExportElementTemplate::Texts& texts) {
            // The value and dates must come from texts, not from the captured arguments, so that
            // the layout follows whatever append hands in for them.
            _describeCDAEntry(layout, texts[0], type, sourceName, sourceVersion, device, unit, metadata, texts[1], texts[2]);
        });
    // Flushing by size keeps the buffer from growing with the number of samples. Smaller amounts
    // are still buffered when this returns.
    if (appended && entryTexts_->text().size() >= kElementTextFlushBytes) _flushElementTexts();
    return appended;
}

void QVExportManager::_outputSerialQueue_beginWritingQuantityType(const XJQuantityTypeRef& type,
                                                                  const std::optional<KQDate>& startDate,
                                                                  const std::optional<KQDate>& endDate) {
    // Class 1 types must all come before those of class 0. The vitals case closes an open Results
    // section, but the results case doesn't close an open Vital Signs section, so a late class 1
    // type would nest Results inside it.
    switch (QVExportCDAClassOfType(type->code())) {
        case 1:
            if (!resultsSectionOpen_) {
                _writeCDAResultsHeader();
                resultsSectionOpen_ = true;
            }
            _writeCDAResultsOrganizerStart();
            break;
        case 0:
            if (resultsSectionOpen_) {
                _writeCDASectionFooter();
                resultsSectionOpen_ = false;
            }
            // The flag keeps later vitals types in the same section: after heart rate opens it,
            // body temperature adds only another organizer. It stays set when a type is finished,
            // as the section is still open then.
            if (!vitalsSectionOpen_) {
                _writeCDAVitalHeader();
                vitalsSectionOpen_ = true;
            }
            _writeCDAVitalsOrganizerStart(startDate, endDate);
            break;
        default: break;
    }
}

void QVExportManager::_outputSerialQueue_finishWritingQuantityType(const XJQuantityTypeRef& type, int64_t) {
    // Must mirror the start: a class 2 type opened no organizer, and ending one here would close
    // an element that belongs to something else.
    if (QVExportCDAClassOfType(type->code()) != 2) _writeCDAOrganizerEnd();
}
