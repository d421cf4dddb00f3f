/*
 * Times two pieces of work without any window: parsing a long reply already decoded to text, and
 * saving a configuration with many stocks and windows to a temporary folder. Both build their
 * input before the timed loop.
 */
#include <benchmark/benchmark.h>
#include <QTemporaryDir>

#include "config/store.h"
#include "market/first_source_quote.h"

namespace {

// A reply of `count` entries of real length: 88 fields each, like the provider's.
QString provider_reply(int count) {
    QString reply;
    for (int i = 0; i < count; ++i) {
        QStringList fields(88, QStringLiteral("12345.67"));
        fields[1] = QStringLiteral("测试股份");
        fields[2] = QStringLiteral("%1").arg(600000 + i);
        fields[30] = QStringLiteral("20261019153000");
        reply += QStringLiteral("v_sh%1=\"%2\";\n").arg(600000 + i).arg(fields.join('~'));
    }
    return reply;
}

void parse_800_entries(benchmark::State& state) {
    const QString reply = provider_reply(800);
    for (auto _ : state) {
        benchmark::DoNotOptimize(parse_quotes(reply));
    }
    // A QString holds UTF-16 units of two bytes each, so its size is doubled to give bytes.
    state.SetBytesProcessed(state.iterations() * reply.size() * 2);
}
BENCHMARK(parse_800_entries)->Unit(benchmark::kMicrosecond);

void save_50_stocks_250_windows(benchmark::State& state) {
    QTemporaryDir dir;
    ConfigStore store(dir.filePath("config.json"));
    store.load();
    for (int i = 0; i < 50; ++i) {
        const std::string code = "sh" + std::to_string(600000 + i);
        store.data()["stocks"].push_back(code);
        for (const char* field : {"name", "code", "price", "change", "change_pct"}) {
            // Five fields for 50 stocks make 250 entries; stocks with an even index are stored as
            // open, so 125 are, with y running from 60 to 109.
            store.data()["windows"][code + "|" + field] = {
                {"open", i % 2 == 0}, {"x", 1700}, {"y", 60 + i}};
        }
    }
    for (auto _ : state) {
        if (!store.save()) {
            state.SkipWithError("save failed");
        }
    }
}
BENCHMARK(save_50_stocks_250_windows)->Unit(benchmark::kMicrosecond);

}  // namespace
