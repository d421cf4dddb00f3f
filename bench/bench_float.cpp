/*
 * Measures what one quote refresh costs while a floating window is open for each field of four
 * stocks. Both benchmarks build the same fixture before the timed loop, then emit the monitor's
 * update signal by hand with ready-made snapshots. An event filter on the windows counts paints
 * and resizes, and the fixture divides the totals by the iterations at the end. The event loop
 * runs inside the timing only when the argument is 1.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "config/store.h"
#include "market/monitor.h"
#include "market/quote_fetcher.h"
#include "model/quote_table_model.h"
#include "model/watch_list.h"
#include "ui/floating/float_manager.h"
#include "ui/floating/float_window.h"

namespace {

constexpr int STOCKS = 4;  // five fields each: 20 windows

// Counts what a refresh costs the windows beyond the model's update itself.
class EventCounter final : public QObject {
public:
    long paints = 0;
    long resizes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        } else if (event->type() == QEvent::Resize) {
            ++resizes;
        }
        // False passes the event on to the window; true would swallow it and nothing would be
        // painted.
        return false;
    }
};

QString code_of(int index) {
    // Index 0 gives sh600570 and index 3 gives sh600573.
    return QStringLiteral("sh6005%1").arg(70 + index);
}

QuoteSnapshot make_snapshot(int variant) {
    QuoteSnapshot snapshot;
    for (int index = 0; index < STOCKS; ++index) {
        Quote quote;
        quote.code = code_of(index);
        quote.name = QStringLiteral("股票%1").arg(index);
        // Only price, change and percent depend on the variant: for index 0 the price goes from
        // 12.34 to 12.45, while code and name stay the same.
        quote.price = QString::number(12.34 + variant * 0.11 + index, 'f', 2);
        quote.change = QString::number(0.15 + variant * 0.07, 'f', 2);
        quote.change_pct = QString::number(1.23 + variant * 0.52, 'f', 2);
        snapshot.insert(quote);
    }
    return snapshot;
}

// Twenty shown windows of the table's model, their flash over, with the first snapshot painted.
struct TwentyWindows {
    // Members are destroyed in reverse order: the manager before the model it was given, the model
    // before the watch list, and the folder last, after the store whose file lies in it.
    QTemporaryDir dir;
    ConfigStore config{dir.filePath("config.json")};
    QuoteFetcher fetcher;
    QuoteMonitor monitor{&fetcher};
    std::unique_ptr<WatchList> watch_list;
    std::unique_ptr<QuoteTableModel> model;
    std::unique_ptr<FloatManager> manager;
    EventCounter counter;
    QuoteSnapshot first = make_snapshot(0);
    QuoteSnapshot second = make_snapshot(1);

    TwentyWindows() {
        config.load();
        config.data()["flash_new_window"] = false;
        for (int index = 0; index < STOCKS; ++index) {
            config.data()["stocks"].push_back(code_of(index).toStdString());
        }
        watch_list = std::make_unique<WatchList>(config);
        model = std::make_unique<QuoteTableModel>(config, *watch_list, monitor);
        manager = std::make_unique<FloatManager>(config, *model);
        for (int index = 0; index < STOCKS; ++index) {
            for (const QString& field : FIELD_ORDER) {
                manager->open(WindowKey{code_of(index), field});
            }
        }
        show(first);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<FloatWindow*>(widget) != nullptr) {
                widget->installEventFilter(&counter);
            }
        }
        QCoreApplication::processEvents();
        // What the event loop just delivered for the first snapshot is already counted; zeroing
        // here leaves only what the timed refreshes cause.
        counter.paints = 0;
        counter.resizes = 0;
    }

    // A refresh, as the schedule announces it.
    void show(const QuoteSnapshot& quotes) { emit monitor.quotes_updated(quotes); }

    void report(benchmark::State& state) const {
        const double refreshes = static_cast<double>(state.iterations());
        state.counters["windows"] = static_cast<double>(manager->open_keys().size());
        state.counters["paints_per_refresh"] = static_cast<double>(counter.paints) / refreshes;
        state.counters["resizes_per_refresh"] = static_cast<double>(counter.resizes) / refreshes;
    }
};

// The common case: a refresh every few seconds that brings the same values. With
// process_events, the refresh's paints are included and counted.
void BM_refresh_20_windows_unchanged(benchmark::State& state) {
    const bool process_events = state.range(0) != 0;
    TwentyWindows windows;
    for (auto _ : state) {
        windows.show(windows.first);
        if (process_events) {
            QCoreApplication::processEvents();
        }
    }
    // Delivers paints still pending after the last refresh, outside the timing. With argument 0,
    // Qt can merge the updates of many refreshes into one paint, so paints_per_refresh may fall
    // far below the number of windows.
    QCoreApplication::processEvents();
    windows.report(state);
}
BENCHMARK(BM_refresh_20_windows_unchanged)->ArgName("process_events")->Arg(0)->Arg(1);

// Every value changes at every refresh: each window lays out again and repaints once.
void BM_refresh_20_windows_all_changed(benchmark::State& state) {
    const bool process_events = state.range(0) != 0;
    TwentyWindows windows;
    bool flip = false;
    for (auto _ : state) {
        // Flipped before use, so the first refresh brings the second snapshot; the fixture has
        // already shown the first.
        flip = !flip;
        windows.show(flip ? windows.second : windows.first);
        if (process_events) {
            QCoreApplication::processEvents();
        }
    }
    QCoreApplication::processEvents();
    windows.report(state);
}
BENCHMARK(BM_refresh_20_windows_all_changed)->ArgName("process_events")->Arg(0)->Arg(1);

}  // namespace
