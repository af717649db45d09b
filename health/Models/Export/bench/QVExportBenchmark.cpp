// The export run over a synthetic series of an ordinary quantity type
// outside the CDA classes (steps), from the request to the answer, against a
// bare libxml2 text-writer loop writing the same Record elements and
// attributes to a file. Targets: the run from the request to closed
// documents ("closed_documents_ms", read off the last write into the CDA
// document, which closes last) within 2x the bare loop, and peak memory at
// 1,000,000 samples within 5 MB of the 100,000 run (compare the
// "peak_rss_mb" counters, one process per size, with MALLOC_ARENA_MAX=1 so
// the worker threads' malloc arenas do not blur them). The benchmark's own time
// runs on to the answer, archive included; the archive step and a vital-sign
// type (heart rate, which also writes the CDA document) are reported beside
// them.

#include <benchmark/benchmark.h>
#include <libxml/xmlwriter.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>

#include "health/Models/Export/QVExportManager.h"
#include "health/QVProfile.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/stores/health/XJExportSupport.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQBenchRoot.h"

namespace {

constexpr double kStart = 566547170;

double peakRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

std::shared_ptr<QVProfile> profile() {
    static auto* made = new std::shared_ptr<QVProfile>(QVProfile::_initWithHealthStore(XJHealthStore::init()));
    return *made;
}

double realtimeMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// When the file was last written, on the same clock.
double modifiedMilliseconds(const std::string& path) {
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return double(info.st_mtim.tv_sec) * 1e3 + double(info.st_mtim.tv_nsec) / 1e6;
}

void seed(const char* type, const char* unit, int64_t count) {
    XJHealthStoreTesting::resetDatabase();
    XJHealthStoreTesting::addSyntheticQuantitySeries(type, count, KQDate(kStart), 60, 72, XJUnit::unitFromString(unit));
}

void runExport(benchmark::State& state, const char* type, const char* unit) {
    KQBenchRoot root("export");
    const int64_t count = state.range(0);
    seed(type, unit, count);
    auto manager = QVExportManager::initWithProfile(profile());
    double closedTotal = 0;
    for (auto _ : state) {
        auto done = KQSemaphore::create(0);
        const double requested = realtimeMilliseconds();
        bool archived = false;
        manager->createExportFileWithCompletion([&](const std::optional<std::string>& url, KQErrorRef) {
            archived = url.has_value();
            done->signal();
        });
        done->wait();
        state.PauseTiming();
        if (!archived) state.SkipWithError("the export gave no archive");
        closedTotal += modifiedMilliseconds(manager->CDAFilePath()) - requested;
        manager->cleanupExportFilesWithError(nullptr);
        // The flags clear on the output queue after the answer.
        manager->outputSerialQueue()->sync([] {});
        state.ResumeTiming();
    }
    state.counters["peak_rss_mb"] = peakRssMegabytes();
    state.counters["closed_documents_ms"] = closedTotal / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * count);
}

void ExportRunOrdinaryQuantity(benchmark::State& state) { runExport(state, XJQuantityTypeIdentifierStepCount, "count"); }
void ExportRunVitalSign(benchmark::State& state) { runExport(state, XJQuantityTypeIdentifierHeartRate, "count/min"); }

// The same Record elements and attributes, written straight to a file.
void BareTextWriterLoop(benchmark::State& state) {
    KQBenchRoot root("export-bare");
    const int64_t count = state.range(0);
    const std::string path = root.path + "/bare.xml";
    for (auto _ : state) {
        xmlTextWriterPtr writer = xmlNewTextWriterFilename(path.c_str(), 0);
        xmlTextWriterSetIndent(writer, 1);
        xmlTextWriterSetIndentString(writer, BAD_CAST " ");
        xmlTextWriterStartDocument(writer, nullptr, "UTF-8", nullptr);
        xmlTextWriterStartElement(writer, BAD_CAST "ZeroruZata");
        char value[32];
        for (int64_t i = 0; i < count; ++i) {
            xmlTextWriterStartElement(writer, BAD_CAST "Record");
            xmlTextWriterWriteAttribute(writer, BAD_CAST "type", BAD_CAST XJQuantityTypeIdentifierStepCount);
            xmlTextWriterWriteAttribute(writer, BAD_CAST "sourceName", BAD_CAST "Phone");
            xmlTextWriterWriteAttribute(writer, BAD_CAST "unit", BAD_CAST "count");
            xmlTextWriterWriteAttribute(writer, BAD_CAST "startDate", BAD_CAST "2018-12-15 07:12:50 +0100");
            xmlTextWriterWriteAttribute(writer, BAD_CAST "endDate", BAD_CAST "2018-12-15 07:13:50 +0100");
            std::snprintf(value, sizeof value, "%g", 72.0);
            xmlTextWriterWriteAttribute(writer, BAD_CAST "value", BAD_CAST value);
            xmlTextWriterEndElement(writer);
        }
        xmlTextWriterEndDocument(writer);
        xmlFreeTextWriter(writer);
    }
    state.counters["peak_rss_mb"] = peakRssMegabytes();
    state.SetItemsProcessed(state.iterations() * count);
}

// The archive step alone: the folder of one finished run, zipped again.
void ArchiveStep(benchmark::State& state) {
    KQBenchRoot root("export-archive");
    seed(XJQuantityTypeIdentifierStepCount, "count", state.range(0));
    auto manager = QVExportManager::initWithProfile(profile());
    auto done = KQSemaphore::create(0);
    manager->createExportFileWithCompletion([&](const std::optional<std::string>&, KQErrorRef) { done->signal(); });
    done->wait();
    const std::string folder = manager->exportPath();
    const std::string name = folder.substr(folder.rfind('/') + 1);
    for (auto _ : state) {
        auto archive = _XJArchiveCreator::initWithURLArchiveType(root.path + "/again.zip", 0);
        archive->addFileToArchivePathInArchive(manager->filePath(), name + "/export.xml");
        archive->addFileToArchivePathInArchive(manager->CDAFilePath(), name + "/export_cda.xml");
        if (!archive->closeArchive()) state.SkipWithError("the archive was not written");
    }
}

}  // namespace

BENCHMARK(ExportRunOrdinaryQuantity)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BareTextWriterLoop)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ExportRunVitalSign)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ArchiveStep)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
