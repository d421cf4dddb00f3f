/*
 * Checks the quote table model against what feeds it: the watch list, the holdings and aliases in
 * the config store, and the replies and failures that reach it through the quote monitor. The
 * fixture builds these objects in order of dependence and plays the network by emitting the
 * fetcher's signals, so a test can read the table straight after a reply. The tests look both at
 * the data the cells give for each role and at the change signals, since a view refreshes what
 * those signals name.
 */
#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <functional>
#include <memory>

#include "config/store.h"
#include "market/monitor.h"
#include "market/quote_fetcher.h"
#include "model/quote_table_model.h"
#include "model/table_fields.h"
#include "model/watch_list.h"
#include "support/fake_clock.h"
#include "support/quotes.h"

namespace {

// The cost goes in as text, so that 1450.5 reaches Decimal without passing through a binary
// fraction.
Holding held(qint64 shares, const char* cost) {
    return {shares, Decimal::parse(QString::fromLatin1(cost))};
}

using Cell = std::pair<int, int>;

// The model over a watch list in a store of its own and a schedule on a clock in a Monday's
// session, checked by Qt's model tester all along. Its fetcher asks for nothing: its signals
// stand in for the replies.
struct Fixture {
    // The stocks are in the store and the monitor before the watch list and the model are built on
    // them, and the tester is attached last, to a complete model. The callback given to
    // set_stocks() accepts every code.
    explicit Fixture(const QStringList& stocks) {
        clock.set_zone(QTimeZone("Asia/Shanghai"));
        config.load();
        config.set_stocks(stocks, [](const QString&) { return true; });
        monitor.set_codes(stocks);
        watch_list = std::make_unique<WatchList>(config);
        table = std::make_unique<QuoteTableModel>(config, *watch_list, monitor);
        tester = std::make_unique<QAbstractItemModelTester>(
            table.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // Every dataChanged from now on, as the cells it names and the roles it gives.
    void record_changes() {
        // Ranges are spread into single cells, both corners included, so the tests can compare
        // sets however the model splits its signals. A signal with an empty role list, which in Qt
        // means all roles, would leave nothing here.
        QObject::connect(table.get(), &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& top_left, const QModelIndex& bottom_right,
                                const QList<int>& roles) {
                             for (int row = top_left.row(); row <= bottom_right.row(); ++row) {
                                 for (int column = top_left.column();
                                      column <= bottom_right.column(); ++column) {
                                     for (const int role : roles) {
                                         changed[role].insert({row, column});
                                     }
                                 }
                             }
                         });
    }
    // Tests read the table right after this, with no event loop run in between. The monitor is
    // stopped each time, in keeping with a fetcher that is to ask for nothing.
    void reply(const QuoteSnapshot& quotes) {
        emit fetcher.fetched(quotes);
        monitor.stop();
    }
    void fail_at(QTime time) {
        // The clock moves before the failure is emitted, as staleness depends on the hour at which
        // it comes. The time is China's, on the Monday of the first reply.
        clock.set(china_date_time(QDate(2024, 1, 8), time));
        emit fetcher.failed(QStringLiteral("超时"));
        monitor.stop();
    }
    QString text(int row, int column) const { return table->index(row, column).data().toString(); }
    QStringList row_texts(int row) const {
        QStringList texts;
        for (int column = 0; column < table->columnCount(); ++column) {
            texts << text(row, column);
        }
        return texts;
    }
    QStringList codes() const {
        QStringList codes;
        for (int row = 0; row < table->rowCount(); ++row) {
            codes << table->code_at(row);
        }
        return codes;
    }

    // The order of these members matters: the store's path comes from dir, and the monitor holds
    // the addresses of fetcher and clock. The watch list, model and tester are declared after what
    // they refer to, so they are destroyed before it.
    QTemporaryDir dir;
    FakeClock clock{china_date_time(QDate(2024, 1, 8), QTime(10, 0, 5))};
    ConfigStore config{dir.filePath("config.json")};
    QuoteFetcher fetcher;
    QuoteMonitor monitor{&fetcher, 4, nullptr, &clock};
    std::unique_ptr<WatchList> watch_list;
    std::unique_ptr<QuoteTableModel> table;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QHash<int, QSet<Cell>> changed;
};

// quote_of() fills in what is left out: the first stock gets a change of +0.50 and a percent of
// +1.25, as its detail line below shows.
const QuoteSnapshot TWO =
    snapshot_of({quote_of("sh600519", "贵州茅台", "1309.88"),
                 quote_of("sz000001", "平安银行", "10.50", "-0.28", "-2.60")});

using Change = std::function<void(Fixture&)>;

}  // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(QSet<Cell>)
Q_DECLARE_METATYPE(Quote)

class TestQuoteTableModel final : public QObject {
    Q_OBJECT

private slots:
    void cells_before_and_after_the_first_reply() {
        Fixture fixture({"sh600519", "sz000001"});
        QCOMPARE(fixture.table->columnCount(), 5);
        QCOMPARE(fixture.table->headerData(2, Qt::Horizontal).toString(), QStringLiteral("现价"));
        // The code is known from the watch list and shown without its market prefix; the other
        // cells wait for a quote.
        QCOMPARE(fixture.row_texts(0), (QStringList{"--", "600519", "--", "--", "--"}));
        QCOMPARE(fixture.table->index(0, 2).data(QuoteTableModel::DetailRole).toString(),
                 QString());

        fixture.reply(TWO);
        QCOMPARE(fixture.row_texts(1),
                 (QStringList{"平安银行", "000001", "10.50", "-0.28", "-2.60%"}));
        const QModelIndex price = fixture.table->index(0, 2);
        QCOMPARE(price.data(Qt::AccessibleTextRole).toString(), QStringLiteral("1309.88"));
        QCOMPARE(price.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(fixture.table->index(0, 0).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignLeft | Qt::AlignVCenter));
        QCOMPARE(price.data(QuoteTableModel::WindowKeyRole).value<WindowKey>(),
                 (WindowKey{"sh600519", "price"}));
        // Every cell of a stock carries its line, the change percent before the change.
        for (int column = 0; column < 5; ++column) {
            // U+2068 and U+2069 isolate the name, so that its writing direction cannot reorder the
            // figures after it.
            QCOMPARE(fixture.table->index(0, column).data(QuoteTableModel::DetailRole).toString(),
                     QStringLiteral("\u2068贵州茅台\u2069  600519  1309.88  +1.25%  +0.50"));
        }
        QCOMPARE(fixture.table->index_of({"sz000001", "change"}), fixture.table->index(1, 3));
        // index_of() turns a key back into a cell, and a code outside the list has to give an
        // invalid index, not some other row.
        QVERIFY(!fixture.table->index_of({"sh600000", "price"}).isValid());
    }

    void rows_follow_the_watch_list_data() {
        QTest::addColumn<QStringList>("stocks");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QStringList>("rows");
        // Whether a full reset is expected, which costs a view its selection and current cell, or
        // the model has to manage with single rows coming and going.
        QTest::addColumn<bool>("reset");
        const QStringList three = {"sh600519", "sz000001", "hk00700"};
        QTest::newRow("added") << three << Change([](Fixture& f) { f.watch_list->add("usAAPL"); })
                               << QStringList{"sh600519", "sz000001", "hk00700", "usAAPL"} << false;
        QTest::newRow("removed") << three
                                 << Change([](Fixture& f) { f.watch_list->remove("sz000001"); })
                                 << QStringList{"sh600519", "hk00700"} << false;
        QTest::newRow("removed and put back, as an undo does") << three << Change([](Fixture& f) {
            f.watch_list->remove("sz000001");
            f.watch_list->insert(1, "sz000001");
        }) << three << false;
        // Four codes give three rows, as hk00700 keeps only its first place. This one edit adds,
        // drops and moves stocks, and here a reset is expected.
        QTest::newRow("edited by hand, with repeats") << three << Change([](Fixture& f) {
            f.config.set_stocks({"hk00700", "sh600519", "hk00700", "bj920118"},
                                [](const QString&) { return true; });
        }) << QStringList{"hk00700", "sh600519", "bj920118"}
                                                      << true;
        // The repeat had no row to begin with, so the two rows stay as they are and nothing is
        // reset.
        QTest::newRow("a repeat edited away")
            << QStringList{"sh600519", "sz000001", "sh600519"} << Change([](Fixture& f) {
                   f.config.set_stocks({"sh600519", "sz000001"},
                                       [](const QString&) { return true; });
               })
            << QStringList{"sh600519", "sz000001"} << false;
    }

    // Rows come and go with the watch list, their cells with them, and no reply is needed for
    // the quotes there are.
    void rows_follow_the_watch_list() {
        QFETCH(QStringList, stocks);
        QFETCH(Change, change);
        QFETCH(QStringList, rows);
        QFETCH(bool, reset);
        Fixture fixture(stocks);
        // Only two stocks are quoted. The names read after the change show whether each quote
        // moved along with its row; stocks without a quote have "--".
        fixture.reply(snapshot_of({quote_of("sh600519", "贵州茅台", "1309.88"),
                                   quote_of("hk00700", "腾讯控股", "300.000")}));
        QSignalSpy resets(fixture.table.get(), &QAbstractItemModel::modelReset);
        change(fixture);
        QCOMPARE(fixture.codes(), rows);
        QCOMPARE(resets.size(), reset ? 1 : 0);
        for (int row = 0; row < rows.size(); ++row) {
            const QString& code = rows.at(row);
            const QString name = code == QLatin1String("sh600519")  ? QStringLiteral("贵州茅台")
                                 : code == QLatin1String("hk00700") ? QStringLiteral("腾讯控股")
                                                                    : QStringLiteral("--");
            QCOMPARE(fixture.text(row, 0), name);
            QCOMPARE(fixture.table->index_of({code, "name"}), fixture.table->index(row, 0));
        }
    }

    void rows_of_totals_come_and_go_with_the_holdings() {
        Fixture fixture({"sh600519", "sz000001", "usAAPL"});
        fixture.reply(snapshot_of({quote_of("sh600519", "贵州茅台", "1465.02", "25.00"),
                                   quote_of("sz000001", "平安银行", "10.50", "-0.28"),
                                   quote_of("usAAPL", "苹果", "149.50", "-1.25")}));
        QSignalSpy resets(fixture.table.get(), &QAbstractItemModel::modelReset);

        // Today's profit is 200 × 25.00 = 5,000.00, and the position's is 200 × (1465.02 −
        // 1450.50) = 200 × 14.52 = 2,904.00. With one stock held, the total repeats both sums
        // behind its currency.
        fixture.config.set_holding("sh600519", held(200, "1450.5"));
        QCOMPARE(fixture.table->columnCount(), 7);
        QCOMPARE(fixture.table->headerData(6, Qt::Horizontal).toString(),
                 QStringLiteral("持仓盈亏"));
        QCOMPARE(fixture.codes(), (QStringList{"sh600519", "sz000001", "usAAPL", ""}));
        QCOMPARE(fixture.row_texts(0).mid(5), (QStringList{"+5,000.00", "+2,904.00"}));
        QCOMPARE(fixture.row_texts(3),
                 (QStringList{"合计", "", "", "", "", "CNY +5,000.00", "CNY +2,904.00"}));
        // A stock not held has empty profit cells that open nothing; a total is no stock.
        QVERIFY(!fixture.table->index(1, 5).data(QuoteTableModel::WindowKeyRole).isValid());
        QCOMPARE(fixture.table->index(3, 5).data(QuoteTableModel::WindowKeyRole).value<WindowKey>(),
                 (WindowKey{"total:CNY", "today_pl"}));
        QVERIFY(!fixture.table->index(3, 0).data(QuoteTableModel::WindowKeyRole).isValid());
        QCOMPARE(fixture.table->flags(fixture.table->index(3, 5)), Qt::ItemIsEnabled);
        QCOMPARE(fixture.table->index(3, 5).data(QuoteTableModel::DetailRole).toString(),
                 QStringLiteral("今日盈亏 · 1 只持仓"));
        QCOMPARE(fixture.table->index_of({"total:CNY", "position_pl"}), fixture.table->index(3, 6));

        // Another currency: its own row, in the order of the currencies.
        fixture.config.set_holding("usAAPL", held(10, "150"));
        QCOMPARE(fixture.codes(), (QStringList{"sh600519", "sz000001", "usAAPL", "", ""}));
        // Ten shares give 10 × −1.25 = −12.50 today and 10 × (149.50 − 150) = −5.00 on the
        // position, with nothing converted into the other currency.
        QCOMPARE(fixture.row_texts(4).mid(5), (QStringList{"USD -12.50", "USD -5.00"}));

        // A held stock leaving the list takes its total along, the last holding the columns.
        fixture.watch_list->remove("sh600519");
        QCOMPARE(fixture.codes(), (QStringList{"sz000001", "usAAPL", ""}));
        QCOMPARE(fixture.text(2, 5), QStringLiteral("USD -12.50"));
        // sh600519 has left with the list, so this is the last holding in the table, and both
        // profit columns go with it.
        fixture.config.remove_holding("usAAPL");
        QCOMPARE(fixture.table->columnCount(), 5);
        QCOMPARE(fixture.codes(), (QStringList{"sz000001", "usAAPL"}));
        QCOMPARE(resets.size(), 0);
    }

    void a_reply_changes_only_the_cells_whose_text_changed_data() {
        QTest::addColumn<Quote>("next");
        QTest::addColumn<QSet<Cell>>("cells");
        // In the sets below, row 0 is the held stock, row 1 the other and row 2 the total; columns
        // 5 and 6 are today's and the position's profit. With 100 shares at 1400 these start at
        // 100 × 25.00 = 2,500.00 and 100 × 65.02 = 6,502.00.
        const Quote first = quote_of("sh600519", "贵州茅台", "1465.02", "25.00", "1.74");
        QTest::newRow("nothing") << first << QSet<Cell>();
        Quote price = first;
        // The position's profit becomes 100 × 66.00 = 6,600.00. Today's comes from the change,
        // still 25.00, so column 5 stays out of the set.
        price.price = "1466.00";
        // A held stock's profit follows its price, and the total its profit.
        QTest::newRow("the price") << price << QSet<Cell>{{0, 2}, {0, 6}, {2, 6}};
        Quote change = first;
        change.change = "26.00";
        change.change_pct = "1.81";
        // Today's profit becomes 100 × 26.00 = 2,600.00 for the stock and the total, while the
        // position's follows price and cost and stays.
        QTest::newRow("the change") << change << QSet<Cell>{{0, 3}, {0, 4}, {0, 5}, {2, 5}};
        Quote name = first;
        name.name = "茅台";
        QTest::newRow("the name") << name << QSet<Cell>{{0, 0}};
        Quote time = first;
        time.time = "20240108100010";
        QTest::newRow("only the time, which no cell shows") << time << QSet<Cell>();
    }

    void a_reply_changes_only_the_cells_whose_text_changed() {
        QFETCH(Quote, next);
        QFETCH(QSet<Cell>, cells);
        Fixture fixture({"sh600519", "sz000001"});
        fixture.config.set_holding("sh600519", held(100, "1400"));
        const Quote other = quote_of("sz000001", "平安银行", "10.50");
        fixture.reply(
            snapshot_of({quote_of("sh600519", "贵州茅台", "1465.02", "25.00", "1.74"), other}));
        fixture.record_changes();
        QSignalSpy resets(fixture.table.get(), &QAbstractItemModel::modelReset);
        QSignalSpy layouts(fixture.table.get(), &QAbstractItemModel::layoutChanged);
        // Read, as a floating window of the first stock reads it; nobody reads the second's.
        const QString line =
            fixture.table->index(0, 2).data(QuoteTableModel::DetailRole).toString();

        fixture.reply(snapshot_of({next, other}));
        QCOMPARE(fixture.changed.value(Qt::DisplayRole), cells);
        QCOMPARE(fixture.changed.value(Qt::AccessibleTextRole), cells);
        // The detail line follows the stock's texts, in every cell of its row; a total's says
        // what it sums, which a new price leaves as it is.
        const bool line_changed = cells.contains({0, 0}) || cells.contains({0, 2}) ||
                                  cells.contains({0, 3}) || cells.contains({0, 4});
        // The line holds name, code, price, percent and change but no profit, so columns 5 and 6
        // have no part in line_changed. A changed line is told for the whole row, since each cell
        // of the row gives it.
        QSet<Cell> whole_row;
        for (int column = 0; column < fixture.table->columnCount(); ++column) {
            whole_row.insert({0, column});
        }
        QCOMPARE(fixture.changed.value(QuoteTableModel::DetailRole),
                 line_changed ? whole_row : QSet<Cell>());
        QCOMPARE(fixture.table->index(0, 2).data(QuoteTableModel::DetailRole).toString() != line,
                 line_changed);
        QVERIFY(resets.isEmpty() && layouts.isEmpty());
    }

    void an_alias_changes_the_name_column_only() {
        Fixture fixture({"sh600519", "sz000001"});
        fixture.config.set_holding("sh600519", held(100, "1400"));
        fixture.reply(TWO);
        fixture.record_changes();
        for (int row = 0; row < 2; ++row) {
            // Both lines are read first, as two open windows would read them, so that the check
            // below also covers a line in use that has to stay untold.
            static_cast<void>(fixture.table->index(row, 1).data(QuoteTableModel::DetailRole));
        }

        fixture.config.set_alias("sz000001", QStringLiteral("乙"));
        QCOMPARE(fixture.changed.value(Qt::DisplayRole), (QSet<Cell>{{1, 0}}));
        QCOMPARE(fixture.text(1, 0), QStringLiteral("乙"));
        QVERIFY(fixture.table->index(1, 4)
                    .data(QuoteTableModel::DetailRole)
                    .toString()
                    .startsWith(QStringLiteral("\u2068乙\u2069  000001")));
        // Checked first, because the loop below would pass on an empty set.
        QVERIFY(!fixture.changed.value(QuoteTableModel::DetailRole).isEmpty());
        for (const auto& [row, column] : fixture.changed.value(QuoteTableModel::DetailRole)) {
            QCOMPARE(row, 1);
        }

        // Emptied so that taking the alias away is judged on its own. The quoted name then comes
        // back without a new reply.
        fixture.changed.clear();
        fixture.config.remove_alias("sz000001");
        QCOMPARE(fixture.changed.value(Qt::DisplayRole), (QSet<Cell>{{1, 0}}));
        QCOMPARE(fixture.text(1, 0), QStringLiteral("平安银行"));
    }

    void the_stale_role_and_its_marker_data() {
        QTest::addColumn<QList<QTime>>("failures");
        QTest::addColumn<bool>("mainland");
        QTest::addColumn<bool>("us");
        QTest::newRow("an hour of failures in the mainland's morning")
            << QList<QTime>{QTime(11, 0)} << true << false;
        // Staleness has to end with the session: the failure at 11:00 falls within it, but by
        // 18:00 the mainland's market has closed and its last price is the one to show.
        QTest::newRow("between the sessions, the last close")
            << QList<QTime>{QTime(11, 0), QTime(18, 0)} << false << false;
        // In January 22:45 in China is 9:45 in New York, 13 hours behind and just after the
        // opening at 9:30, while the mainland's market is closed.
        QTest::newRow("New York's session")
            << QList<QTime>{QTime(22, 45), QTime(22, 46)} << false << true;
    }

    // Values are stale where their market is meant to be live; a total where a price it sums
    // is.
    void the_stale_role_and_its_marker() {
        QFETCH(QList<QTime>, failures);
        QFETCH(bool, mainland);
        QFETCH(bool, us);
        Fixture fixture({"sh600519", "usAAPL"});
        // Only the mainland stock is held, so the one total, in row 2, goes stale with it and not
        // with usAAPL.
        fixture.config.set_holding("sh600519", held(100, "1400"));
        const QuoteSnapshot quotes = snapshot_of(
            {quote_of("sh600519", "贵州茅台", "1309.88"), quote_of("usAAPL", "苹果", "271.42")});
        fixture.reply(quotes);
        fixture.record_changes();
        for (const QTime& time : failures) {
            fixture.fail_at(time);
        }

        // The marker names the time of the last good reply, 10:00:05 on the fixture's clock, and
        // not that of a failure.
        const QString marker = QStringLiteral("停在 10:00:05");
        for (const auto& [row, stale] :
             {std::pair{0, mainland}, std::pair{1, us}, std::pair{2, mainland}}) {
            for (int column = 0; column < fixture.table->columnCount(); ++column) {
                const QModelIndex cell = fixture.table->index(row, column);
                // These two roles hold for the whole row, name and code included; the colour and
                // the tips checked below depend on live_value as well.
                QCOMPARE(cell.data(QuoteTableModel::StaleRole).toBool(), stale);
                QCOMPARE(cell.data(QuoteTableModel::StaleMarkerRole).toString(),
                         stale ? marker : QString());
                // Greyed with the marker as their tooltip: the values only, not the name
                // and the code.
                const bool value = fixture.table->field_at(column).live_value;
                QCOMPARE(cell.data(Qt::ForegroundRole).value<QBrush>().color() == STALE_VALUE_COLOR,
                         stale && value);
                QCOMPARE(cell.data(Qt::ToolTipRole).toString(),
                         stale && value ? marker : QString());
                QCOMPARE(cell.data(Qt::AccessibleDescriptionRole).toString(),
                         stale && value ? marker : QString());
            }
            // A total's window says what it sums, a stock's its line.
            const QString detail =
                fixture.table->index(row, 5).data(QuoteTableModel::DetailRole).toString();
            QCOMPARE(detail.endsWith(QStringLiteral(" · ") + marker), stale);
        }
        // Told row by row, no text being changed.
        QVERIFY(fixture.changed.value(Qt::DisplayRole).isEmpty());

        // The next good reply clears it all.
        fixture.reply(quotes);
        for (int row = 0; row < fixture.table->rowCount(); ++row) {
            QVERIFY(!fixture.table->index(row, 5).data(QuoteTableModel::StaleRole).toBool());
            QVERIFY(!fixture.table->index(row, 5)
                         .data(QuoteTableModel::DetailRole)
                         .toString()
                         .contains(QStringLiteral("停在")));
        }
    }
};

// The brushes and colours compared here are plain values, so a core application is enough and no
// display is needed.
QTEST_GUILESS_MAIN(TestQuoteTableModel)
#include "test_quote_table_model.moc"
