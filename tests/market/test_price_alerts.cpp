/*
 * Exercises the price alert rules by feeding PriceAlerts a series of small snapshots and comparing
 * what fires. Levels live in the configuration, where the tests put them directly or through
 * set_levels, while the armed state lives in the PriceAlerts object, so the order of the check
 * calls within a test matters. Further tests cover how levels are read from and written to the
 * file, and the texts built from fired alerts.
 */
#include <QTemporaryDir>
#include <QTest>

#include "config/store.h"
#include "market/price_alerts.h"

namespace {

// Takes prices as texts, so a test can also pass what is no number, such as "--" or an empty text.
// The name is the same for each quote because the checks here don't look at it.
QuoteSnapshot prices(std::initializer_list<std::pair<const char*, const char*>> code_prices) {
    QuoteSnapshot snapshot;
    for (const auto& [code, price] : code_prices) {
        Quote quote;
        quote.code = code;
        quote.name = QStringLiteral("名");
        quote.price = price;
        snapshot.insert(quote);
    }
    return snapshot;
}

// The fired alerts of one reply as short texts: "sh600519 above 1000.00 at 1309.88".
QStringList fired_texts(const std::vector<FiredAlert>& fired) {
    QStringList texts;
    for (const FiredAlert& alert : fired) {
        // The level is printed with three decimals and the price is passed on as the text it came
        // as, so a level of 10.5 reached at "10.50" gives "below 10.500 at 10.50".
        texts << QStringLiteral("%1 %2 %3 at %4")
                     .arg(alert.code,
                          alert.side == AlertSide::above ? QStringLiteral("above")
                                                         : QStringLiteral("below"),
                          QString::number(alert.level, 'f', 3), alert.price);
    }
    return texts;
}

}  // namespace

class TestPriceAlerts final : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // Shared with the PriceAlerts under test: a test edits the data through this pointer and later
    // reads back what set_levels and forget did to it.
    std::unique_ptr<ConfigStore> _config;

private slots:
    void init() {
        // Qt Test calls init before each test function, so each one starts with its own store
        // object.
        _config = std::make_unique<ConfigStore>(_dir.filePath("config.json"));
        _config->load();
        // The watched stocks. A code outside this list raises no alert, so a test that expects one
        // must use one of these three.
        _config->data()["stocks"] = {"sh600519", "sz000001", "sh510300"};
    }

    void a_level_fires_once_and_again_after_crossing_back_by_the_margin() {
        _config->data()["alerts"] = {{"sh600519", {{"above", 1000}}},
                                     {"sz000001", {{"below", 10.5}}}};
        PriceAlerts alerts(*_config);

        // Both levels start armed. 1309.88 is above 1000 and fires at once, while 11.00 has not
        // come down to 10.5 and leaves that level armed for later.
        QCOMPARE(
            fired_texts(alerts.check(prices({{"sh600519", "1309.88"}, {"sz000001", "11.00"}}))),
            QStringList{"sh600519 above 1000.000 at 1309.88"});
        // Still beyond: silent.
        QCOMPARE(fired_texts(alerts.check(prices({{"sh600519", "1310.00"}}))), QStringList());
        // Coming back exactly to the level is not a crossing, so the alert that has fired stays
        // silent.
        QCOMPARE(fired_texts(alerts.check(prices({{"sh600519", "1000.00"}}))), QStringList());
        // Wavering just below the level does not re-arm it: 0.3 % of 1000 is 3.
        for (const char* price : {"999.99", "1000.00", "997.50", "1000.00"}) {
            // The re-arm point is 1000 - 3 = 997. The lowest price here, 997.50, stays above it,
            // so neither return to 1000.00 fires.
            QCOMPARE(fired_texts(alerts.check(prices({{"sh600519", price}}))), QStringList());
        }
        // Back below by the margin re-arms; at the level counts as reached.
        QCOMPARE(fired_texts(alerts.check(prices({{"sh600519", "996.90"}}))), QStringList());
        // 996.90 was under 997 and re-armed the upper level, so 1000.00 fires again. The lower
        // level, still armed from the start, fires for the first time at exactly 10.50.
        QCOMPARE(
            fired_texts(alerts.check(prices({{"sh600519", "1000.00"}, {"sz000001", "10.50"}}))),
            (QStringList{"sh600519 above 1000.000 at 1000.00", "sz000001 below 10.500 at 10.50"}));
        // A level below re-arms above it by the margin: 10.5 × 1.003 = 10.5315.
        QCOMPARE(fired_texts(alerts.check(prices({{"sz000001", "10.53"}}))), QStringList());
        // 10.53 stayed under 10.5315, so the lower level is still spent and 10.50 is silent.
        QCOMPARE(fired_texts(alerts.check(prices({{"sz000001", "10.50"}}))), QStringList());
        // 10.54 passes 10.5315 and re-arms without a message of its own; the next fall to 10.45
        // then fires.
        QCOMPARE(fired_texts(alerts.check(prices({{"sz000001", "10.54"}}))), QStringList());
        QCOMPARE(fired_texts(alerts.check(prices({{"sz000001", "10.45"}}))),
                 QStringList{"sz000001 below 10.500 at 10.45"});
    }

    // A record left for a stock that is no longer watched (or written by hand) stays quiet.
    void only_watched_stocks_are_checked() {
        // sh600000 is not among the stocks set in init. Its level of 1 is reached by 9.00 just
        // like the other one, so the watch list alone makes the difference.
        _config->data()["alerts"] = {{"sh600000", {{"above", 1}}}, {"sh600519", {{"above", 1}}}};
        PriceAlerts alerts(*_config);
        QCOMPARE(fired_texts(alerts.check(prices({{"sh600000", "9.00"}, {"sh600519", "9.00"}}))),
                 QStringList{"sh600519 above 1.000 at 9.00"});
    }

    void arming_is_not_saved_and_a_new_level_fires_on_the_next_reply() {
        PriceAlerts alerts(*_config);
        // The first member is the level above and the second the level below; nullopt means that
        // side has no alert.
        alerts.set_levels("sh600519", {1000.0, std::nullopt});
        QCOMPARE(alerts.check(prices({{"sh600519", "1309.88"}})).size(), std::size_t{1});
        // The same price again is silent because this object remembers that the level has fired.
        QCOMPARE(alerts.check(prices({{"sh600519", "1309.88"}})).size(), std::size_t{0});

        // Set again while the price is beyond: armed at once.
        alerts.set_levels("sh600519", {1000.0, 1200.0});
        // The level above is still 1000, yet it fires again, so setting levels re-arms even a side
        // whose value is unchanged. The new level below, 1200, is not reached by 1309.88.
        QCOMPARE(fired_texts(alerts.check(prices({{"sh600519", "1309.88"}}))),
                 QStringList{"sh600519 above 1000.000 at 1309.88"});

        // A start: every level armed again.
        PriceAlerts after_start(*_config);
        // The second object reads the levels from the same configuration but knows nothing of what
        // the first one has fired.
        QCOMPARE(after_start.check(prices({{"sh600519", "1309.88"}})).size(), std::size_t{1});
    }

    void prices_that_are_not_a_trade_change_nothing() {
        PriceAlerts alerts(*_config);
        // A level below is the telling case: a "0.00" taken as a real price would be under 5 and
        // fire.
        alerts.set_levels("sh600519", {std::nullopt, 5.0});
        for (const char* price : {"0.00", "", "--"}) {
            QCOMPARE(alerts.check(prices({{"sh600519", price}})).size(), std::size_t{0});
        }
        // The first real price still fires, which shows that the texts before it did not use up
        // the armed level.
        QCOMPARE(alerts.check(prices({{"sh600519", "4.99"}})).size(), std::size_t{1});
    }

    void levels_are_stored_as_written_and_removed_with_their_record() {
        _config->data()["alerts"] = {
            {"sh600519", {{"above", "1000"}, {"below", 800.5}, {"note", "mine"}}}};
        PriceAlerts alerts(*_config);
        // A level written as the text "1000" is not converted and reads as absent; the number
        // 800.5 is taken.
        QCOMPARE(alerts.levels("sh600519"), (AlertLevels{std::nullopt, 800.5}));

        alerts.set_levels("sh600519", {1500.0, 1234.5678});
        // Levels are rounded to three decimals on writing, 1234.5678 to 1234.568. The new level
        // above replaces the text that could not be read, and the unknown member stays beside
        // them.
        QVERIFY(_config->data()["alerts"]["sh600519"] ==
                (Json{{"above", 1500}, {"below", 1234.568}, {"note", "mine"}}));

        // Nothing checked: the levels go, the member the program does not know stays.
        alerts.set_levels("sh600519", {});
        QVERIFY(_config->data()["alerts"]["sh600519"] == (Json{{"note", "mine"}}));

        // This record holds nothing but a level, so clearing the level removes the whole record.
        // The one of sh600519 still has its note and needs forget, after which no record is left.
        alerts.set_levels("sz000001", {10.0, std::nullopt});
        alerts.set_levels("sz000001", {});
        alerts.forget("sh600519");
        QVERIFY(_config->data()["alerts"].empty());
    }

    // Levels that are no price read as absent, are never written over, and a level given back
    // as it was read leaves the file as it is.
    void unusable_levels_read_as_absent_and_stay_in_the_file() {
        // 1e308 is huge but finite and positive, so it counts as a level; -5 does not.
        const Json stored = {{"above", 1e308}, {"below", -5}};
        _config->data()["alerts"] = {
            {"sh600519", stored}, {"sz000001", {{"above", 0}}}, {"sh510300", {{"above", 10.005}}}};
        PriceAlerts alerts(*_config);
        QCOMPARE(alerts.levels("sh600519"), (AlertLevels{1e308, std::nullopt}));
        QCOMPARE(alerts.levels("sz000001"), AlertLevels{});
        QCOMPARE(alerts.levels("sh510300"), (AlertLevels{10.005, std::nullopt}));

        alerts.set_levels("sh600519", alerts.levels("sh600519"));
        // The level has to be left as it is, not rounded again: scaling 1e308 by 1000 for three
        // decimals would overflow a double.
        QVERIFY(_config->data()["alerts"]["sh600519"] == stored);
        // A new level above: the unusable one below stays.
        alerts.set_levels("sh600519", {12.0, std::nullopt});
        QVERIFY(_config->data()["alerts"]["sh600519"] == (Json{{"above", 12}, {"below", -5}}));
        // The stored 0 already reads as absent, so clearing changes nothing and the member stays.
        // A usable level would be removed here, as in the test before.
        alerts.set_levels("sz000001", {});
        QVERIFY(_config->data()["alerts"]["sz000001"] == (Json{{"above", 0}}));
    }

    void alert_text_isolates_the_name_and_shows_the_level_as_priced() {
        const QString fsi = QStringLiteral("\u2068");
        const QString pdi = QStringLiteral("\u2069");
        // The level carries as many decimals as the price beside it in these cases: 1000 next to
        // 1309.88 becomes 1000.00, and 4.125 next to 4.126 keeps all three.
        QCOMPARE(alert_text("甲", {"sh600519", AlertSide::above, 1000, "1309.88"}),
                 fsi + "甲" + pdi + QStringLiteral(" 现价 1309.88，高于 1000.00"));
        QCOMPARE(alert_text("平安银行", {"sz000001", AlertSide::below, 10.5, "10.49"}),
                 fsi + "平安银行" + pdi + QStringLiteral(" 现价 10.49，低于 10.50"));
        QCOMPARE(alert_text("沪深300ETF", {"sh510300", AlertSide::above, 4.125, "4.126"}),
                 fsi + "沪深300ETF" + pdi + QStringLiteral(" 现价 4.126，高于 4.125"));
    }

    void several_alerts_make_one_message_of_at_most_five_lines() {
        // A single alert is its own message without a heading. The heading counts all alerts, even
        // those cut: seven give "7", five lines and an ellipsis, while exactly five need no
        // ellipsis.
        QCOMPARE(alerts_message({"a"}), QStringLiteral("a"));
        QCOMPARE(alerts_message({"a", "b", "c"}), QStringLiteral("3 条价格提醒：\na\nb\nc"));
        QCOMPARE(alerts_message({"a", "b", "c", "d", "e"}),
                 QStringLiteral("5 条价格提醒：\na\nb\nc\nd\ne"));
        QCOMPARE(alerts_message({"a", "b", "c", "d", "e", "f", "g"}),
                 QStringLiteral("7 条价格提醒：\na\nb\nc\nd\ne\n…"));
    }
};

QTEST_GUILESS_MAIN(TestPriceAlerts)
#include "test_price_alerts.moc"
