// Reading a synthetic heart-rate series through anchored queries of 2,000 and
// writing each sample as an XML element with attributes to a discarding
// output, against the same writer loop over plain records. The figure the
// export needs: within 2x the bare loop, and peak memory at a million at most
// 5 MB above the run at 100,000 (compare the "peak_rss_mb" counters).

#include <benchmark/benchmark.h>
#include <libxml/xmlwriter.h>
#include <sys/resource.h>

#include <string>

#include "platform/dispatch/KQSemaphore.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJHealthStoreTesting.h"

namespace {

int discard(void*, const char*, int length) { return length; }

xmlTextWriterPtr discardingWriter() {
    xmlOutputBufferPtr output = xmlOutputBufferCreateIO(discard, nullptr, nullptr, nullptr);
    xmlTextWriterPtr writer = xmlNewTextWriter(output);
    xmlTextWriterStartDocument(writer, nullptr, "UTF-8", nullptr);
    xmlTextWriterStartElement(writer, BAD_CAST "HealthData");
    return writer;
}

void finish(xmlTextWriterPtr writer) {
    xmlTextWriterEndElement(writer);
    xmlTextWriterEndDocument(writer);
    xmlFreeTextWriter(writer);
}

void writeRecord(xmlTextWriterPtr writer, const std::string& type, const std::string& uuid, double start, double end, double value) {
    xmlTextWriterStartElement(writer, BAD_CAST "Record");
    xmlTextWriterWriteAttribute(writer, BAD_CAST "type", BAD_CAST type.c_str());
    xmlTextWriterWriteAttribute(writer, BAD_CAST "uuid", BAD_CAST uuid.c_str());
    xmlTextWriterWriteFormatAttribute(writer, BAD_CAST "startDate", "%.0f", start);
    xmlTextWriterWriteFormatAttribute(writer, BAD_CAST "endDate", "%.0f", end);
    xmlTextWriterWriteFormatAttribute(writer, BAD_CAST "value", "%g", value);
    xmlTextWriterEndElement(writer);
}

double peakRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void StoreExport(benchmark::State& state) {
    const int64_t count = state.range(0);
    XJHealthStoreTesting::resetDatabase();
    auto store = XJHealthStore::init();
    auto type = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate);
    auto unit = XJUnit::countPerMinuteUnit();
    XJHealthStoreTesting::addSyntheticQuantitySeries(XJQuantityTypeIdentifierHeartRate, count, KQDate(0), 5, 72, unit);
    for (auto _ : state) {
        xmlTextWriterPtr writer = discardingWriter();
        std::optional<XJQueryAnchor> anchor;
        size_t batch = 0;
        do {
            auto done = KQSemaphore::create(0);
            store->executeQuery(XJAnchoredObjectQuery::initWithTypePredicateAnchorLimitResultsHandler(
                type, std::nullopt, anchor, 2000, [&](const auto&, auto samples, auto, auto next, KQErrorRef) {
                    batch = samples ? samples->size() : 0;
                    for (const auto& sample : samples.value_or(std::vector<XJSampleRef>{})) {
                        auto q = std::static_pointer_cast<const XJQuantitySample>(sample);
                        writeRecord(writer, type->identifier(), q->UUID().UUIDString(), q->startDate().timeIntervalSinceReferenceDate(),
                                    q->endDate().timeIntervalSinceReferenceDate(), q->quantity()->doubleValueForUnit(*unit));
                    }
                    anchor = next;
                    done->signal();
                }));
            done->wait();
        } while (batch > 0);
        finish(writer);
    }
    state.counters["peak_rss_mb"] = peakRssMegabytes();
    state.SetItemsProcessed(state.iterations() * count);
}

void BareWriterLoop(benchmark::State& state) {
    const int64_t count = state.range(0);
    const std::string type = XJQuantityTypeIdentifierHeartRate;
    const std::string uuid = KQUUID::random().UUIDString();
    for (auto _ : state) {
        xmlTextWriterPtr writer = discardingWriter();
        for (int64_t i = 0; i < count; ++i) writeRecord(writer, type, uuid, double(i) * 5, double(i) * 5 + 5, 72);
        finish(writer);
    }
    state.counters["peak_rss_mb"] = peakRssMegabytes();
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(StoreExport)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BareWriterLoop)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
