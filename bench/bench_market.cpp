/*
 * Times the decoding of an 800-stock GBK reply, alone and together with parsing, so the difference
 * shows the parser's share. A third benchmark is about counts, not speed: it drives a monitor
 * through a simulated day and reports how often its timer would fire.
 */
#include <benchmark/benchmark.h>

#include "market/first_source_quote.h"
#include "market/gbk.h"
#include "market/monitor.h"
#include "market/quote_fetcher.h"
#include "quote_sim.h"

namespace {

// A reply for 800 stocks as the provider sends it: the simulator's entries under 800 codes.
QByteArray reply_for_800_stocks() {
    QuoteSimServer sim(nullptr, 1);
    QByteArray body;
    const std::vector<SimStock>& names = sim_stocks();
    for (int i = 0; i < 800; ++i) {
        SimStock stock = names[static_cast<std::size_t>(i) % names.size()];
        // Keeps the first two characters and replaces the rest, from 600000 to 600799, so no two
        // entries share a code. The stock is a copy; the simulator's own list stays as it was.
        stock.code = stock.code.left(2) + QString::number(600000 + i);
        body += sim.entry(stock, stock.code);
    }
    return body;
}

void decode_and_parse_800_stocks(benchmark::State& state) {
    const QByteArray body = reply_for_800_stocks();
    for (auto _ : state) {
        const QuoteSnapshot quotes = parse_quotes(decode_gbk(body));
        benchmark::DoNotOptimize(quotes.size());
    }
    state.SetBytesProcessed(state.iterations() * body.size());
    state.counters["reply_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(decode_and_parse_800_stocks)->Unit(benchmark::kMicrosecond);

void decode_800_stocks(benchmark::State& state) {
    const QByteArray body = reply_for_800_stocks();
    for (auto _ : state) {
        benchmark::DoNotOptimize(decode_gbk(body));
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(decode_800_stocks)->Unit(benchmark::kMicrosecond);

// Returns whatever was last written to its field, so a day passes as fast as the loop can advance
// it.
class SteppedClock final : public Clock {
public:
    QDateTime now() const override { return _now; }
    QDateTime _now;
};

// Timer firings over one simulated day, the clock moved by each armed delay.
int wakeups_over_a_day(const QDate& day, const QStringList& codes) {
    QuoteFetcher fetcher;  // a day without sessions sends nothing
    SteppedClock clock;
    clock._now = china_date_time(day, QTime(0, 0));
    QuoteMonitor monitor(&fetcher, 4, nullptr, &clock);
    monitor.set_codes(codes);
    // Gives the monitor its first chance to arm a delay and is not counted as a wakeup.
    monitor.refresh_now();
    int wakeups = 0;
    const QDateTime end = china_date_time(day.addDays(1), QTime(0, 0));
    while (clock._now < end) {
        clock._now = clock._now.addMSecs(monitor.armed_delay_ms().value_or(0));
        // Stands in for the timer firing at the new time. If each delay were six hours, the count
        // would be 4, the firing that reaches midnight included.
        monitor.refresh_now();
        ++wakeups;
    }
    return wakeups;
}

void monitor_wakeups_per_day(benchmark::State& state) {
    int saturday = 0;
    int weekday_empty_list = 0;
    for (auto _ : state) {
        // The days are fixed, a Saturday and a Monday, so the counts do not depend on when the
        // benchmark runs.
        saturday = wakeups_over_a_day(QDate(2024, 1, 13), {"sh600519", "sz000001"});
        weekday_empty_list = wakeups_over_a_day(QDate(2024, 1, 8), {});
    }
    state.counters["saturday"] = saturday;
    state.counters["weekday_no_stocks"] = weekday_empty_list;
}
// One pass is enough, since the results are the counters and each pass overwrites them.
BENCHMARK(monitor_wakeups_per_day)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
