// Configuring 1,000 reused record rows (content with detail and value rows)
// with texts that change every pass and with texts that stay the same. The
// counters show that no constraint is made after set-up and that texts are
// composed only when they change.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "health/Views/Clinical/QVMedicalRecordTimelineCells.h"

namespace {

constexpr int kRows = 1000;
constexpr int kPool = 12;

struct Pool {
    std::vector<std::shared_ptr<QVMedicalRecordTimelineContentDetailCell>> content;
    std::vector<std::shared_ptr<QVMedicalRecordTimelineValueCell>> values;
    Pool() {
        for (int i = 0; i < kPool; ++i) {
            content.push_back(QVMedicalRecordTimelineContentDetailCell::init());
            auto value = QVMedicalRecordTimelineValueCell::init();
            value->setFrame({0, 0, 375, 80});
            value->layoutSubviews();
            values.push_back(value);
        }
    }
    size_t constraints() const {
        size_t count = 0;
        for (const auto& cell : content) count += cell->contentView()->constraints().size();
        for (const auto& cell : values) count += cell->contentView()->constraints().size();
        return count;
    }
};

void configure(benchmark::State& state, bool changing) {
    Pool pool;
    size_t madeAtSetUp = pool.constraints();
    int64_t compositions = 0, pass = 0;
    for (auto _ : state) {
        ++pass;
        for (int row = 0; row < kRows; ++row) {
            // A pool row shows the same record on every pass unless the texts change.
            int key = changing ? row + int(pass) * kRows : row % kPool;
            auto& content = pool.content[size_t(row % kPool)];
            auto before = content->contentLabel()->attributedText();
            content->setContent("Record " + std::to_string(key));
            content->setContentDetail("Detail " + std::to_string(key % 7));
            compositions += content->contentLabel()->attributedText() != before;
            auto& value = pool.values[size_t(row % kPool)];
            auto valueBefore = value->valueLabel()->attributedText();
            value->setTitle("Result " + std::to_string(key));
            value->setValueUnit(std::to_string(key % 100), "mg/dL");
            value->updateConstraints();
            compositions += value->valueLabel()->attributedText() != valueBefore;
        }
    }
    state.counters["compositions_per_pass"] = double(compositions) / double(pass);
    state.counters["constraints_made_after_setup"] = double(pool.constraints() - madeAtSetUp);
}

void ConfigureReusedRowsWithChangingTexts(benchmark::State& state) { configure(state, true); }
void ConfigureReusedRowsWithUnchangedTexts(benchmark::State& state) { configure(state, false); }
BENCHMARK(ConfigureReusedRowsWithChangingTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(ConfigureReusedRowsWithUnchangedTexts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
