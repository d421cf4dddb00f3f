/*
 * Checks profit arithmetic, per-currency totals and currency lookup for stock holdings.
 * Single-stock cases pass one quote and one holding straight to the profit functions, while the
 * totals tests fill a config store and a quote snapshot and build the profits object from both.
 * Amounts go in as decimal strings and are compared as formatted text, so rounding, signs and
 * digit grouping are all under test. The tests share only a temporary directory, so they don't
 * depend on running order.
 */
#include <QTemporaryDir>
#include <QTest>

#include "config/store.h"
#include "market/holdings.h"

namespace {

Quote quote_of(const QString& code, const QString& price, const QString& change) {
    Quote quote;
    quote.code = code;
    quote.price = price;
    quote.change = change;
    return quote;
}

// Maps a missing profit to an empty string, so the tables can write "" for none while a real zero
// stays distinct as "0.00".
QString shown(const std::optional<Decimal>& profit) {
    return profit ? profit->money_text() : QString();
}

}  // namespace

// Qt Test runs the private slots as tests, except the one ending in _data, which fills the table
// for its namesake.
class TestHoldings final : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    // A store with the watch list and holdings given; nothing is read or written.
    std::unique_ptr<ConfigStore> store_holding(const QStringList& stocks,
                                               const QList<std::pair<QString, Holding>>& held) {
        auto store = std::make_unique<ConfigStore>(_dir.filePath("config.json"));
        store->set_stocks(stocks, [](const QString&) { return true; });
        // Holdings are set apart from the watch list, so a test can hold a stock that is not
        // watched.
        for (const auto& [code, holding] : held) {
            store->set_holding(code, holding);
        }
        return store;
    }

private slots:
    void profits_of_one_stock_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("change");
        // Each value streamed into a row must have exactly its column's type, hence the qint64
        // casts on the literals below.
        QTest::addColumn<qint64>("shares");
        QTest::addColumn<QString>("cost");  // empty: not known
        QTest::addColumn<QString>("today");
        QTest::addColumn<QString>("position");  // empty: none

        // Today is 25.00 × 200 = 5,000.00; the position is (1465.02 − 1450.5) × 200 = 2,904.00.
        QTest::newRow("gain") << "1465.02"
                              << "25.00" << qint64(200) << "1450.5"
                              << "+5,000.00"
                              << "+2,904.00";
        QTest::newRow("loss") << "9.72"
                              << "-0.28" << qint64(200) << "10"
                              << "-56.00"
                              << "-56.00";
        // A zero profit is a value, not a missing one, and carries no sign.
        QTest::newRow("suspended, at cost") << "12.30"
                                            << "0.00" << qint64(100) << "12.3"
                                            << "0.00"
                                            << "0.00";
        // Rounding comes after multiplying: 0.8766 × 3 = 2.6298 gives 2.63, while rounding per
        // share first would give 0.88 × 3 = 2.64.
        QTest::newRow("cost with four decimals") << "10.00"
                                                 << "0.10" << qint64(3) << "9.1234"
                                                 << "+0.30"
                                                 << "+2.63";
        // The exact results are −0.005 and 0.015 − 0.01 = +0.005, so both signs of the tie are
        // covered.
        QTest::newRow("half a cent rounds away from zero") << "0.015"
                                                           << "-0.005" << qint64(1) << "0.01"
                                                           << "-0.01"
                                                           << "+0.01";
        // The product is 10^16, above 2^53, where a double can no longer hold every whole number,
        // let alone cents. A cost of 0 is a known cost, unlike an empty one.
        QTest::newRow("most shares at the highest price")
            << "10000000"
            << "10000000" << qint64(1'000'000'000) << "0"
            << "+10,000,000,000,000,000.00"
            << "+10,000,000,000,000,000.00";
        // Only the position needs the cost; today's profit is still shown.
        QTest::newRow("cost not known") << "10.00"
                                        << "0.10" << qint64(10) << ""
                                        << "+1.00"
                                        << "";
        // Without a price there is no profit, whatever change the provider sends beside it.
        QTest::newRow("no trade yet: price 0") << "0.00"
                                               << "0.00" << qint64(10) << "5"
                                               << ""
                                               << "";
        // Plain arithmetic would show −100.00 today and −50.00 for the position.
        QTest::newRow("price 0 beside a change of the whole close") << "0.00"
                                                                    << "-10.00" << qint64(10) << "5"
                                                                    << ""
                                                                    << "";
        QTest::newRow("negative price") << "-1400.00"
                                        << "-1405.00" << qint64(100) << "5"
                                        << ""
                                        << "";
        // The reverse of the unknown cost: the position needs only price and cost, (10 − 5) × 10 =
        // 50.00.
        QTest::newRow("no change given") << "10.00"
                                         << "" << qint64(10) << "5"
                                         << ""
                                         << "+50.00";
    }
    void profits_of_one_stock() {
        QFETCH(QString, price);
        QFETCH(QString, change);
        QFETCH(qint64, shares);
        QFETCH(QString, cost);
        QFETCH(QString, today);
        QFETCH(QString, position);
        const Quote quote = quote_of("sh600519", price, change);
        const Holding holding{shares, Decimal::parse(cost)};
        QCOMPARE(shown(today_profit(quote, holding)), today);
        QCOMPARE(shown(position_profit(quote, holding)), position);
    }

    // Covers each way a stock can drop out of a total: watched but not held, held without a cost,
    // held without a quote, and held but not watched.
    void totals_are_per_currency_over_held_watched_stocks() {
        const auto store =
            store_holding({"sh600519", "sz000001", "hk00700", "usAAPL", "sz300750"},
                          {{"sh600519", {200, Decimal::parse(u"1450.5")}},
                           {"sz000001", {100, std::nullopt}},
                           {"usAAPL", {10, Decimal::parse(u"150")}},
                           {"sz300750", {100, Decimal::parse(u"1")}},
                           {"sh601318", {100, Decimal::parse(u"1")}}});  // held, but not watched
        QuoteSnapshot quotes;
        quotes.insert(quote_of("sh600519", "1465.02", "25.00"));
        quotes.insert(quote_of("sz000001", "10.10", "0.10"));
        quotes.insert(quote_of("hk00700", "300.0", "1.0"));
        quotes.insert(quote_of("usAAPL", "149.50", "-1.25"));
        quotes.insert(quote_of("sh601318", "50.00", "1.00"));
        // sz300750 has no quote yet.
        const HoldingProfits profits(*store, quotes);

        QVERIFY(profits.any());
        // No HKD here, because hk00700 is watched and quoted but not held.
        QCOMPARE(profits.currencies(), QStringList({"CNY", "USD"}));
        // A stock not held gives empty text, while a held one whose profit can't be worked out
        // gives "--".
        QCOMPARE(profits.stock_text("hk00700", "today_pl"), QString());
        QCOMPARE(profits.stock_text("sz300750", "today_pl"), QStringLiteral("--"));
        QCOMPARE(profits.stock_text("sz000001", "position_pl"), QStringLiteral("--"));
        // 25.00 × 200 + 0.10 × 100 = 5,010.00. The unwatched sh601318 would have added 100.00.
        QCOMPARE(profits.total_text("CNY", "today_pl"), QStringLiteral("CNY +5,010.00"));
        QCOMPARE(profits.total_detail("CNY", "today_pl"), QStringLiteral("今日盈亏 · 2 只持仓"));
        // Only sh600519 has both a quote and a cost, so the count in the detail drops to 1 as
        // well.
        QCOMPARE(profits.total_text("CNY", "position_pl"), QStringLiteral("CNY +2,904.00"));
        QCOMPARE(profits.total_detail("CNY", "position_pl"), QStringLiteral("持仓盈亏 · 1 只持仓"));
        // (149.50 − 150) × 10 = −5.00.
        QCOMPARE(profits.total_text("USD", "position_pl"), QStringLiteral("USD -5.00"));
        // A currency without holdings can still be asked for and gives a placeholder.
        QCOMPARE(profits.total_text("HKD", "today_pl"), QStringLiteral("HKD --"));
    }

    void a_total_is_the_sum_of_its_shown_parts() {
        QStringList stocks;
        QList<std::pair<QString, Holding>> held;
        QuoteSnapshot quotes;
        for (int index = 0; index < 1000; ++index) {
            const QString code = QStringLiteral("sh%1").arg(600000 + index);
            stocks << code;
            held.append({code, {1, std::nullopt}});
            // Each shows +0.01; unrounded they would add up to 5.00.
            quotes.insert(quote_of(code, "1.000", "0.005"));
        }
        // 0.1 + 0.2 in binary floating point is 0.30000000000000004.
        for (const auto& [code, change] : {std::pair<QString, QString>{"sz000001", "0.1"},
                                           std::pair<QString, QString>{"sz000002", "0.2"}}) {
            stocks << code;
            held.append({code, {1, std::nullopt}});
            quotes.insert(quote_of(code, "1.000", change));
        }
        const auto store = store_holding(stocks, held);
        const HoldingProfits profits(*store, quotes);
        // 1000 × 0.01 + 0.10 + 0.20 = 10.30: each stock is rounded to cents before adding, so the
        // total matches the figures on show.
        QCOMPARE(profits.total_text("CNY", "today_pl"), QStringLiteral("CNY +10.30"));
        QCOMPARE(profits.total_detail("CNY", "today_pl"), QStringLiteral("今日盈亏 · 1002 只持仓"));
    }

    void currencies_and_total_codes() {
        QCOMPARE(currency_of("sh600519"), QStringLiteral("CNY"));
        QCOMPARE(currency_of("bj430047"), QStringLiteral("CNY"));
        QCOMPARE(currency_of("hk00700"), QStringLiteral("HKD"));
        QCOMPARE(currency_of("usBRK.B"), QStringLiteral("USD"));
        // Some codes trade in another currency than their market's.
        QCOMPARE(currency_of("sh900926"), QStringLiteral("USD"));  // Shanghai B share
        QCOMPARE(currency_of("sz200596"), QStringLiteral("HKD"));  // Shenzhen B share
        QCOMPARE(currency_of("hk80700"), QStringLiteral("CNY"));   // Hong Kong RMB counter
        QCOMPARE(currency_of("hk08001"), QStringLiteral("HKD"));   // GEM, not a counter
        // This code and the next contain 900 and 200, but not at the start, so they must not pass
        // for B shares.
        QCOMPARE(currency_of("sh600900"), QStringLiteral("CNY"));
        QCOMPARE(currency_of("sz002000"), QStringLiteral("CNY"));
        QCOMPARE(total_code("HKD"), QStringLiteral("total:HKD"));
        QCOMPARE(total_currency("total:USD"), std::optional<QString>("USD"));
        // The prefix alone is not enough: an unsupported currency gives no value, just like an
        // ordinary stock code.
        QCOMPARE(total_currency("total:EUR"), std::nullopt);
        QCOMPARE(total_currency("sh600519"), std::nullopt);
    }
};

// Runs without a GUI application. The moc include after it is needed because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TestHoldings)
#include "test_holdings.moc"
