// The main export document: declaration, inline DTD, root, ExportDate and
// Me, and every data element, written through libxml2's text writer.

#include <libxml/xmlwriter.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "health/Models/Export/QVExportManager.h"
#include "health/Models/Export/QVExportElementText.h"
#include "health/QVProfile.h"
#include "platform/intl/KQDateFormatter.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/stores/health/XJQuantity.h"

namespace {

// Streams the health data out one element at a time, so no document tree is held in memory. The
// calls have an order: the document is opened, the person is written, then the data elements, and
// last the close, which frees the writers. Records take one of two routes, straight through the
// writer or as ready text gathered in memory, and one shared description of the element feeds both
// so their attributes agree. The gathered text and the writer end in the same compressed file, and
// the flush step joins them in the right order. Results of the libxml2 calls go through _checked,
// and the write methods do nothing while there is no writer.
const xmlChar* X(const std::string& text) { return BAD_CAST text.c_str(); }

// One line of an ATTLIST. The required flag chooses between #REQUIRED and #IMPLIED, and the write
// methods follow it: a required attribute is written even when empty, an implied one is left out.
struct DTDAttribute {
    const char* name;
    bool required;
};

struct DTDElement {
    const char* name;
    const char* model;
    // Column at which CDATA starts, counted from the start of the attribute name. It has to exceed
    // the longest name of the element by at least one, because the padding supplies the only space
    // between name and CDATA: horizontalAccuracy has 18 characters, so Location uses 19.
    size_t width;
    std::vector<DTDAttribute> attributes;
    // A complete XML comment, markers included, placed ahead of the element's declaration. Null
    // means none.
    const char* noteBefore = nullptr;
};

// Turns the table into the text of the internal DTD subset. The table and the write methods are
// kept in step by hand: an element or attribute added to one has to be added to the other, or the
// document no longer matches its own DTD.
std::string buildDTD() {
    const bool R = true, I = false;
    const std::vector<DTDElement> elements = {
        {"ZeroruZata", "(ExportDate,Me,(Record|Correlation|Workout|ActivitySummary|ClinicalRecord)*)", 7, {{"locale", R}}},
        {"ExportDate", "EMPTY", 6, {{"value", R}}},
        {"Me", "EMPTY", 50,
         {{"XJCharacteristicTypeIdentifierDateOfBirth", R}, {"XJCharacteristicTypeIdentifierBiologicalSex", R},
          {"XJCharacteristicTypeIdentifierBloodType", R}, {"XJCharacteristicTypeIdentifierFitzpatrickSkinType", R}}},
        {"Record", "((MetadataEntry|HeartRateVariabilityMetadataList)*)", 14,
         {{"type", R}, {"unit", I}, {"value", I}, {"sourceName", R}, {"sourceVersion", I}, {"device", I}, {"creationDate", I},
          {"startDate", R}, {"endDate", R}}},
        {"Correlation", "((MetadataEntry|Record)*)", 14,
         {{"type", R}, {"sourceName", R}, {"sourceVersion", I}, {"device", I}, {"creationDate", I}, {"startDate", R}, {"endDate", R}},
         "<!-- Note: Any Records that appear as children of a correlation also appear as top-level records in this document. -->"},
        {"Workout", "((MetadataEntry|WorkoutEvent|WorkoutRoute)*)", 22,
         {{"workoutActivityType", R}, {"duration", I}, {"durationUnit", I}, {"totalDistance", I}, {"totalDistanceUnit", I},
          {"totalEnergyBurned", I}, {"totalEnergyBurnedUnit", I}, {"sourceName", R}, {"sourceVersion", I}, {"device", I},
          {"creationDate", I}, {"startDate", R}, {"endDate", R}}},
        {"WorkoutEvent", "EMPTY", 13, {{"type", R}, {"date", R}, {"duration", I}, {"durationUnit", I}}},
        {"WorkoutRoute", "((MetadataEntry|Location)*)", 14,
         {{"sourceName", R}, {"sourceVersion", I}, {"device", I}, {"creationDate", I}, {"startDate", R}, {"endDate", R}}},
        {"Location", "EMPTY", 19,
         {{"date", R}, {"latitude", R}, {"longitude", R}, {"altitude", R}, {"horizontalAccuracy", R}, {"verticalAccuracy", R},
          {"course", R}, {"speed", R}}},
        {"ActivitySummary", "EMPTY", 25,
         {{"dateComponents", I}, {"activeEnergyBurned", I}, {"activeEnergyBurnedGoal", I}, {"activeEnergyBurnedUnit", I},
          {"orvaneExerciseTime", I}, {"orvaneExerciseTimeGoal", I}, {"orvaneStandHours", I}, {"orvaneStandHoursGoal", I}}},
        {"MetadataEntry", "EMPTY", 6, {{"key", R}, {"value", R}}},
        {"HeartRateVariabilityMetadataList", "(InstantaneousBeatsPerMinute*)", 0, {},
         "<!-- Note: Heart Rate Variability records captured by Orvane Watch may include an associated list of instantaneous "
         "beats-per-minute readings. -->"},
        {"InstantaneousBeatsPerMinute", "EMPTY", 5, {{"bpm", R}, {"time", R}}},
        {"ClinicalRecord", "EMPTY", 18,
         {{"type", R}, {"identifier", R}, {"sourceName", R}, {"sourceURL", R}, {"fhirVersion", R}, {"receivedDate", R},
          {"resourceFilePath", R}}},
    };
    std::string dtd = "\n<!-- Salvex Export Version: 8 -->\n";
    // For ExportDate this yields an ELEMENT line with the model EMPTY, then an ATTLIST with one
    // line for value, then the closing bracket on a line of its own.
    for (const auto& element : elements) {
        if (element.noteBefore) dtd += std::string(element.noteBefore) + "\n";
        dtd += std::string("<!ELEMENT ") + element.name + " " + element.model + ">\n";
        // HeartRateVariabilityMetadataList has no attributes, so it gets no ATTLIST and its width
        // of 0 is never used.
        if (element.attributes.empty()) continue;
        dtd += std::string("<!ATTLIST ") + element.name + "\n";
        for (const auto& attribute : element.attributes) {
            std::string name = attribute.name;
            // Pads but never cuts: in Record, with width 14, "type" gains ten spaces, while a name
            // as long as the width or longer gains none.
            if (name.size() < element.width) name.append(element.width - name.size(), ' ');
            dtd += "  " + name + (attribute.required ? "CDATA #REQUIRED\n" : "CDATA #IMPLIED\n");
        }
        dtd += ">\n";
    }
    return dtd;
}

}  // namespace

// Built once, on the first call, and kept for the life of the process, so callers may hold on to
// the reference. Initialization of a local static is also safe when several threads arrive
// together.
const std::string& QVExportDTD() {
    static const std::string dtd = buildDTD();
    return dtd;
}

// Tries the fixed-offset formatting first and turns to the slower general formatter only when that
// gives no result. With no formatter, or one that yields nothing, the date becomes an empty
// string, so callers still have a value for required attributes.
std::string QVExportManager::_xmlDate(const KQDate& date) const {
    if (auto fast = QVExportFormatFixedOffsetDate(date, dateOffsetSeconds_, false)) return *fast;
    return xmlDateFormatter_ ? xmlDateFormatter_->stringFromDate(date).value_or("") : std::string();
}

// Connects a new text writer to a compressed file. The writer keeps only the raw pointer from
// file.get(), so the shared pointer handed back through `file` has to outlive the writer. A null
// result means that a step failed, and `file` may still be set then.
_xmlTextWriter* QVExportManager::_newDocumentWriter(const std::string& path, std::shared_ptr<_XJDeflatedFile>& file) {
    file = _XJDeflatedFile::initWithPath(path);
    if (!file) return nullptr;
    // libxml2 expects the number of bytes taken, or a negative number on failure, so the boolean
    // result of the file is translated into one or the other.
    auto write = [](void* context, const char* bytes, int length) {
        return static_cast<_XJDeflatedFile*>(context)->write(bytes, size_t(length)) ? length : -1;
    };
    // The file is closed with its copy once the writer is freed.
    auto close = [](void*) { return 0; };
    xmlOutputBufferPtr out = xmlOutputBufferCreateIO(write, close, file.get(), nullptr);
    if (!out) return nullptr;
    xmlTextWriterPtr writer = xmlNewTextWriter(out);
    // A writer that was created owns the buffer and releases it when freed. If creation fails the
    // buffer is still ours and has to be closed here.
    if (!writer) xmlOutputBufferClose(out);
    return writer;
}

// Leaves the root element open with its start tag unfinished, so the other methods can add
// children until _completeAndCloseStreamingXML ends it. A file or writer that can't be made is
// reported to _checked as -1, like a failed libxml2 call.
bool QVExportManager::_openMainDocument() {
    writer_ = _newDocumentWriter(filePath_, file_);
    if (!writer_) return _checked(-1);
    // Indentation is set before anything is written, so that it holds for the whole document. The
    // chain stops at the first failing call.
    bool ok = _checked(xmlTextWriterSetIndent(writer_, 1)) && _checked(xmlTextWriterSetIndentString(writer_, BAD_CAST " ")) &&
              _checked(xmlTextWriterStartDocument(writer_, nullptr, "UTF-8", nullptr)) &&
              _checked(xmlTextWriterWriteDTD(writer_, BAD_CAST "ZeroruZata", nullptr, nullptr, X(QVExportDTD()))) &&
              _checked(xmlTextWriterStartElement(writer_, BAD_CAST "ZeroruZata"));
    auto locale = KQLocale::currentLocale();
    // The attribute has to come before any child, since a start tag takes no more attributes once
    // content follows. With no current locale it is written empty, as the DTD requires it. The
    // temporary string behind X lives until the end of the whole expression, so the pointer stays
    // valid during the call.
    return ok && _checked(xmlTextWriterWriteAttribute(writer_, BAD_CAST "locale", X(locale ? locale->localeIdentifier() : "")));
}

// One attribute of the open element of `writer`.
#define QV_ATTR(w, name, value) _checked(xmlTextWriterWriteAttribute((w), BAD_CAST(name), X(value)))

// Has to run before any data element is written, because the root's content model demands
// ExportDate first, then Me, and only then the rest.
void QVExportManager::_writeXMLPerson(const std::optional<KQDate>& dateOfBirth, int64_t biologicalSex, int64_t bloodType,
                                      int64_t skinType) {
    if (!writer_) return;
    _checked(xmlTextWriterStartElement(writer_, BAD_CAST "ExportDate"));
    QV_ATTR(writer_, "value", _xmlDate(KQDate::now()));
    _checked(xmlTextWriterEndElement(writer_));
    // Stays empty when no date of birth is known. Me is then still written with all four
    // attributes, which the DTD requires; the other three also fall back to empty text.
    std::string birth;
    if (dateOfBirth) {
        auto formatter = KQDateFormatter::init();
        // A birth date is a day without a time, so it gets its own pattern instead of going
        // through _xmlDate.
        formatter->setDateFormat("yyyy-MM-dd");
        birth = formatter->stringFromDate(*dateOfBirth).value_or("");
    }
    _checked(xmlTextWriterStartElement(writer_, BAD_CAST "Me"));
    QV_ATTR(writer_, XJCharacteristicTypeIdentifierDateOfBirth, birth);
    QV_ATTR(writer_, XJCharacteristicTypeIdentifierBiologicalSex, QVExportCategoryValueString(64, biologicalSex).value_or(""));
    QV_ATTR(writer_, XJCharacteristicTypeIdentifierBloodType, QVExportCategoryValueString(66, bloodType).value_or(""));
    QV_ATTR(writer_, XJCharacteristicTypeIdentifierFitzpatrickSkinType, QVExportCategoryValueString(88, skinType).value_or(""));
    _checked(xmlTextWriterEndElement(writer_));
}

// Takes any sink with start, attribute and end, so the same entries can go to the libxml2 writer
// or into an in-memory layout. They become children of whichever element is open, so the
// attributes of that element have to be complete by now.
template <class Sink>
void QVExportManager::_describeXMLMetadataEntries(Sink& sink, const KQDictionary& metadata) const {
    for (const auto& [key, value] : metadata) {
        // Keys and values that are not strings are written through their description, since both
        // attributes hold text.
        std::string name = key.isString() ? key.stringValue() : key.description();
        // Private keys are skipped whole, so neither their name nor their value reaches the
        // export.
        if (_XJMetadataKeyIsPrivate(name)) continue;
        sink.start("MetadataEntry");
        sink.attribute("key", name);
        sink.attribute("value", value.isString() ? value.stringValue() : value.description());
        sink.end();
    }
}

// Does not test writer_ itself; the methods that call it have already done so.
void QVExportManager::_writeXMLMetadataEntries(const KQDictionary& metadata) {
    QVExportWriterSink<QVExportManager> sink(*this, writer_);
    _describeXMLMetadataEntries(sink, metadata);
}

// The single place that fixes the attributes of a Record and their order, used by both
// _writeXMLRecord and _appendXMLRecordText. Dates and value arrive as finished text, which lets
// the second of these pass in placeholders of its template.
template <class Sink>
void QVExportManager::_describeXMLRecord(Sink& sink, const std::string& type, const std::string& sourceName,
                                         const std::string& sourceVersion, const std::string& device, const std::string& unit,
                                         const KQDictionary& metadata,
                                         const std::optional<std::vector<XJInstantaneousBPMReading>>& hrvMetadataList,
                                         std::optional<std::string_view> creationDate, std::string_view startDate,
                                         std::string_view endDate, std::optional<std::string_view> value) const {
    sink.start("Record");
    sink.attribute("type", type);
    sink.attribute("sourceName", sourceName);
    // The DTD marks these three as implied, so an empty string means the attribute is left out. An
    // empty type or sourceName is written all the same, being required.
    if (!sourceVersion.empty()) sink.attribute("sourceVersion", sourceVersion);
    if (!device.empty()) sink.attribute("device", device);
    if (!unit.empty()) sink.attribute("unit", unit);
    if (creationDate) sink.attribute("creationDate", *creationDate);
    sink.attribute("startDate", startDate);
    sink.attribute("endDate", endDate);
    if (value) sink.attribute("value", *value);
    _describeXMLMetadataEntries(sink, metadata);
    // A list that is present but empty still produces its element, without children, which the
    // content model permits. Only a missing list writes nothing.
    if (hrvMetadataList) {
        sink.start("HeartRateVariabilityMetadataList");
        for (const auto& reading : *hrvMetadataList) {
            sink.start("InstantaneousBeatsPerMinute");
            sink.attribute("bpm", _formatBPMForBeatToBeatReading(reading));
            sink.attribute("time", _formatTimeForBeatToBeatReading(reading));
            sink.end();
        }
        sink.end();
    }
    sink.end();
}

// Writes one record directly, and is the route for records with a creation date or a list of heart
// beat readings. Text gathered earlier by _appendXMLRecordText may still be waiting in memory, so
// this record can land ahead of it in the file.
void QVExportManager::_writeXMLRecord(const std::string& type, const std::string& sourceName, const std::string& sourceVersion,
                                      const std::string& device, const std::string& unit, const KQDictionary& metadata,
                                      const std::optional<std::vector<XJInstantaneousBPMReading>>& hrvMetadataList,
                                      const std::optional<KQDate>& creationDate, const KQDate& startDate, const KQDate& endDate,
                                      const QVExportValue& value) {
    if (!writer_) return;
    QVExportWriterSink<QVExportManager> sink(*this, writer_);
    // Views of these strings are passed on, so both are held in named variables until the
    // description is finished. A missing creation date stays missing and does not turn into an
    // empty attribute.
    const std::optional<std::string> created = creationDate ? std::optional(_xmlDate(*creationDate)) : std::nullopt;
    const std::optional<std::string> text = QVExportValueText(value);
    _describeXMLRecord(sink, type, sourceName, sourceVersion, device, unit, metadata, hrvMetadataList, created, _xmlDate(startDate),
                       _xmlDate(endDate), text);
}

// Gathers the record as text instead of sending it through the writer. There is no parameter for a
// creation date or beat readings, so a record that has them would lose them here. False means the
// record was not gathered.
bool QVExportManager::_appendXMLRecordText(const std::string& type, const std::string& sourceName, const std::string& sourceVersion,
                                           const std::string& device, const std::string& unit, const KQDictionary& metadata,
                                           std::string_view start, std::string_view end, std::optional<std::string_view> text) {
    if (!writer_) return false;
    // A run of samples alike but for their value and dates shares one layout.
    const bool appended = recordTexts_->append(
        *recordTemplate_, metadata.empty() && text, {type, sourceName, sourceVersion, device, unit}, {start, end, text.value_or("")},
        [&](QVExportElementText& layout, const QVExportElementTemplate::Texts& texts) {
            _describeXMLRecord(layout, type, sourceName, sourceVersion, device, unit, metadata, std::nullopt, std::nullopt, texts[0],
                               texts[1], text ? std::optional(texts[2]) : std::nullopt);
        });
    // Keeps memory bounded: the gathered text can pass the limit only by the record just added
    // before it is written out. The flush also empties the text waiting for the CDA document.
    if (appended && recordTexts_->text().size() >= kElementTextFlushBytes) _flushElementTexts();
    return appended;
}

// Writes the gathered text into the files behind the writers' backs. It may only run when the
// writer's last start tag is finished: libxml2 adds the closing bracket with the next content, so
// after a bare start element the text would land inside the tag.
void QVExportManager::_flushElementTexts() {
    // Both text buffers have to exist, even when one of the documents is not being written,
    // because they are used without a null test.
    const std::tuple<_xmlTextWriter*, _XJDeflatedFile*, QVExportElementText*> documents[] = {
        {writer_, file_.get(), recordTexts_.get()}, {writerCDA_, fileCDA_.get(), entryTexts_.get()}};
    for (auto [writer, file, texts] : documents) {
        if (texts->text().empty()) continue;
        // What the writer holds goes first; the writer's own state is that
        // after its last element, which these elements leave as it was.
        if (writer && file && _checked(xmlTextWriterFlush(writer)) && !file->write(texts->text().data(), texts->text().size()))
            _checked(-1);
        // Cleared whether or not the write succeeded, so failed text is neither retried nor piled
        // up; the failure itself has gone to _checked.
        texts->clear();
    }
}

// Leaves the element open. The records written before _writeXMLCorrelationEnd become its children,
// and the attributes come before the metadata because those entries are children too.
void QVExportManager::_writeXMLCorrelationStart(const std::string& type, const std::string& sourceName,
                                                const std::string& sourceVersion, const std::string& device,
                                                const KQDictionary& metadata, const std::optional<KQDate>& creationDate,
                                                const KQDate& startDate, const KQDate& endDate) {
    if (!writer_) return;
    _checked(xmlTextWriterStartElement(writer_, BAD_CAST "Correlation"));
    QV_ATTR(writer_, "type", type);
    _writeXMLObjectAttributes(sourceName, sourceVersion, device, creationDate, startDate, endDate);
    _writeXMLMetadataEntries(metadata);
}

// libxml2 ends the innermost open element, not one picked by name, so everything started inside
// the correlation has to be ended first.
void QVExportManager::_writeXMLCorrelationEnd() {
    if (writer_) _checked(xmlTextWriterEndElement(writer_));
}

void QVExportManager::_writeXMLWorkoutStart(const std::string& activityType, std::optional<double> duration,
                                            const std::string& durationUnit, std::optional<double> totalDistance,
                                            const std::string& totalDistanceUnit, std::optional<double> totalEnergyBurned,
                                            const std::string& totalEnergyBurnedUnit, const std::string& sourceName,
                                            const std::string& sourceVersion, const std::string& device, const KQDictionary& metadata,
                                            const std::optional<KQDate>& creationDate, const KQDate& startDate, const KQDate& endDate) {
    if (!writer_) return;
    _checked(xmlTextWriterStartElement(writer_, BAD_CAST "Workout"));
    // The DTD requires it, so it is written empty rather than left out.
    QV_ATTR(writer_, "workoutActivityType", activityType);
    // Writes a number and its unit together or not at all, since a number without a unit could not
    // be read. A distance of 0 with a unit is still written, because only a missing number counts
    // as absent.
    auto pair = [this](const char* name, std::optional<double> number, const char* unitName, const std::string& unit) {
        if (!number || unit.empty()) return;
        QV_ATTR(writer_, name, QVExportFormatDouble16(*number));
        QV_ATTR(writer_, unitName, unit);
    };
    pair("duration", duration, "durationUnit", durationUnit);
    pair("totalDistance", totalDistance, "totalDistanceUnit", totalDistanceUnit);
    pair("totalEnergyBurned", totalEnergyBurned, "totalEnergyBurnedUnit", totalEnergyBurnedUnit);
    _writeXMLObjectAttributes(sourceName, sourceVersion, device, creationDate, startDate, endDate);
    _writeXMLMetadataEntries(metadata);
}

void QVExportManager::_writeXMLWorkoutEvent(const std::string& eventType, const std::optional<KQDate>& date, double duration,
                                            const std::string& durationUnit) {
    if (!writer_) return;
    _checked(xmlTextWriterStartElement(writer_, BAD_CAST "WorkoutEvent"));
    // Both are required by the DTD: written empty when missing.
    QV_ATTR(writer_, "type", eventType);
    QV_ATTR(writer_, "date", date ? _xmlDate(*date) : std::string());
    // The duration is a plain double with no way to say "missing", so zero plays that part: 0
    // writes neither attribute, 12.5 with a unit writes both. A NaN also fails the comparison and
    // is left out.
    if (std::fabs(duration) > DBL_EPSILON && !durationUnit.empty()) {
        QV_ATTR(writer_, "duration", QVExportFormatDouble16(duration));
        QV_ATTR(writer_, "durationUnit", durationUnit);
    }
    _checked(xmlTextWriterEndElement(writer_));
}

void QVExportManager::_writeXMLWorkoutEnd() {
    if (writer_) _checked(xmlTextWriterEndElement(writer_));
}

// Shared by correlations, workouts and workout routes. It has to be called while the start tag is
// still open and after the caller has tested writer_.
void QVExportManager::_writeXMLObjectAttributes(const std::string& sourceName, const std::string& sourceVersion,
                                                const std::string& device, const std::optional<KQDate>& creationDate,
                                                const KQDate& startDate, const KQDate& endDate) {
    QV_ATTR(writer_, "sourceName", sourceName);
    if (!sourceVersion.empty()) QV_ATTR(writer_, "sourceVersion", sourceVersion);
    if (!device.empty()) QV_ATTR(writer_, "device", device);
    if (creationDate) QV_ATTR(writer_, "creationDate", _xmlDate(*creationDate));
    QV_ATTR(writer_, "startDate", _xmlDate(startDate));
    QV_ATTR(writer_, "endDate", _xmlDate(endDate));
}

void QVExportManager::_writeXMLSampleAttributes(const XJSample& sample) {
    // A sample without a source gets an empty sourceName, as that attribute is required. The
    // creation date is passed as missing, so the elements written this way never carry one.
    _writeXMLObjectAttributes(sample.source() ? sample.source()->name() : std::string(), sample.sourceRevision().version,
                              _descriptionOfDevice(sample), std::nullopt,
                              sample.startDate(), sample.endDate());
}

// Called between the start and end of a workout, as the DTD allows a route only there. The element
// stays open for its locations until _writeXMLWorkoutRouteEnd.
void QVExportManager::_writeXMLWorkoutRouteStart(const XJSample& route) {
    if (!writer_) return;
    _checked(xmlTextWriterStartElement(writer_, BAD_CAST "WorkoutRoute"));
    _writeXMLSampleAttributes(route);
    _writeXMLMetadataEntries(route.metadata());
}

// All eight attributes are required, so the readings are written as they come, with no test for
// unusual values.
void QVExportManager::_writeXMLWorkoutRouteLocation(const XJRouteLocation& location) {
    if (!writer_) return;
    _checked(xmlTextWriterStartElement(writer_, BAD_CAST "Location"));
    QV_ATTR(writer_, "date", _xmlDate(location.timestamp));
    QV_ATTR(writer_, "latitude", QVExportFormatG(location.latitude));
    QV_ATTR(writer_, "longitude", QVExportFormatG(location.longitude));
    QV_ATTR(writer_, "altitude", QVExportFormatG(location.altitude));
    QV_ATTR(writer_, "horizontalAccuracy", QVExportFormatG(location.horizontalAccuracy));
    QV_ATTR(writer_, "verticalAccuracy", QVExportFormatG(location.verticalAccuracy));
    QV_ATTR(writer_, "course", QVExportFormatG(location.course));
    QV_ATTR(writer_, "speed", QVExportFormatG(location.speed));
    _checked(xmlTextWriterEndElement(writer_));
}

void QVExportManager::_writeXMLWorkoutRouteEnd() {
    if (writer_) _checked(xmlTextWriterEndElement(writer_));
}

void QVExportManager::_writeXMLActivitySummary(const XJActivitySummary& summary, const std::shared_ptr<const XJUnit>& energyUnit) {
    if (!writer_) return;
    const auto& values = summary.values();
    _checked(xmlTextWriterStartElement(writer_, BAD_CAST "ActivitySummary"));
    const auto& day = values.dateComponents;
    // Only a date with all three parts zero counts as missing. Year 2018, month 12, day 5 gives
    // "2018-12-05"; a zero month beside a real year would be written as "00".
    if (day.year != 0 || day.month != 0 || day.day != 0) {
        char text[48];
        std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld", long(day.year), long(day.month), long(day.day));
        QV_ATTR(writer_, "dateComponents", std::string(text));
    }
    // Leaves out an attribute whose quantity or unit is missing, so a summary may hold any subset
    // of its values, which the DTD permits.
    auto in = [this](const char* name, const XJQuantityRef& quantity, const std::shared_ptr<const XJUnit>& unit) {
        if (quantity && unit) QV_ATTR(writer_, name, QVExportFormatG(quantity->doubleValueForUnit(*unit)));
    };
    in("activeEnergyBurned", values.activeEnergyBurned, energyUnit);
    in("activeEnergyBurnedGoal", values.activeEnergyBurnedGoal, energyUnit);
    // One unit attribute serves both the energy burned and its goal, so it is written as soon as
    // either of them is.
    if ((values.activeEnergyBurned || values.activeEnergyBurnedGoal) && energyUnit)
        QV_ATTR(writer_, "activeEnergyBurnedUnit", energyUnit->unitString());
    // Exercise time is converted to minutes and stand hours to a count. The element has no unit
    // attribute for these, so a change of unit here would silently change what the numbers mean.
    in("orvaneExerciseTime", values.orvaneExerciseTime, XJUnit::minuteUnit());
    in("orvaneExerciseTimeGoal", values.orvaneExerciseTimeGoal, XJUnit::minuteUnit());
    in("orvaneStandHours", values.orvaneStandHours, XJUnit::countUnit());
    in("orvaneStandHoursGoal", values.orvaneStandHoursGoal, XJUnit::countUnit());
    _checked(xmlTextWriterEndElement(writer_));
}

// Every attribute is required and therefore written even when empty. The received date arrives as
// finished text, and the resource is only referred to by its path, not embedded.
void QVExportManager::_writeXMLMedicalRecord(const std::string& type, const std::string& identifier, const std::string& sourceName,
                                             const std::string& sourceURL, const std::string& fhirVersion,
                                             const std::string& receivedDate, const std::string& jsonFilePath) {
    if (!writer_) return;
    _checked(xmlTextWriterStartElement(writer_, BAD_CAST "ClinicalRecord"));
    QV_ATTR(writer_, "type", type);
    QV_ATTR(writer_, "identifier", identifier);
    QV_ATTR(writer_, "sourceName", sourceName);
    QV_ATTR(writer_, "sourceURL", sourceURL);
    QV_ATTR(writer_, "fhirVersion", fhirVersion);
    QV_ATTR(writer_, "receivedDate", receivedDate);
    QV_ATTR(writer_, "resourceFilePath", jsonFilePath);
    _checked(xmlTextWriterEndElement(writer_));
}

std::string QVExportManager::_formatBPMForBeatToBeatReading(const XJInstantaneousBPMReading& reading) const {
    return XJFormattedNumber(reading.bpm, 0);
}

std::string QVExportManager::_formatTimeForBeatToBeatReading(const XJInstantaneousBPMReading& reading) const {
    // The reading's time is taken as an interval since the reference date, not as an offset from
    // the start of the record.
    return XJLocalizedStringForDateAndTemplate(KQDate::dateWithTimeIntervalSinceReferenceDate(reading.time), 20);
}

// Gathered text is not flushed here, so _flushElementTexts has to run before; later the root would
// already be closed and the writer gone.
void QVExportManager::_completeAndCloseStreamingXML() {
    if (writer_) _checked(xmlTextWriterEndElement(writer_));
    if (writerCDA_) _checked(xmlTextWriterEndElement(writerCDA_));
    if (writer_) {
        // Ending the document also closes any element still open. Freeing the writer then pushes
        // its last buffered bytes into the file, which therefore must still be open. The null
        // pointer turns later calls of the write methods into no-ops.
        _checked(xmlTextWriterEndDocument(writer_));
        xmlFreeTextWriter(writer_);
        writer_ = nullptr;
    }
    if (writerCDA_) {
        _checked(xmlTextWriterEndDocument(writerCDA_));
        xmlFreeTextWriter(writerCDA_);
        writerCDA_ = nullptr;
    }
    // The files close only after both writers are freed, the CDA file last. The benchmark relies
    // on that order when it takes the last write to the CDA document as the moment both are
    // closed.
    for (const auto& file : {file_, fileCDA_})
        if (file && !file->close()) _checked(-1);
}
