#include <QTemporaryDir>
#include <QTest>

#include "config/store.h"
#include "market/price_alerts.h"

namespace {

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
        texts << QStringLiteral("%1 %2 %3 at %4")
                     .arg(alert.code,
                          alert.side == AlertSide::above ? QStringLiteral("above")
                                                         : QStringLiteral("below"),
                          QString::number(alert.level, 'f', 2), alert.price);
    }
    return texts;
}

}  // namespace

class TestPriceAlerts final : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    std::unique_ptr<ConfigStore> _config;

private slots:
    void init() {
        _config = std::make_unique<ConfigStore>(_dir.filePath("config.json"));
        _config->load();
    }

    void a_level_fires_once_and_again_after_crossing_back() {
        _config->data()["alerts"] = {{"sh600519", {{"above", 1000}}},
                                     {"sz000001", {{"below", 10.5}}}};
        PriceAlerts alerts(*_config);

        QCOMPARE(
            fired_texts(alerts.check(prices({{"sh600519", "1309.88"}, {"sz000001", "11.00"}}))),
            QStringList{"sh600519 above 1000.00 at 1309.88"});
        // Still beyond: silent.
        QCOMPARE(fired_texts(alerts.check(prices({{"sh600519", "1310.00"}}))), QStringList());
        QCOMPARE(fired_texts(alerts.check(prices({{"sh600519", "1000.00"}}))), QStringList());
        // Back below re-arms; at the level counts as reached.
        QCOMPARE(fired_texts(alerts.check(prices({{"sh600519", "999.99"}}))), QStringList());
        QCOMPARE(
            fired_texts(alerts.check(prices({{"sh600519", "1000.00"}, {"sz000001", "10.50"}}))),
            (QStringList{"sh600519 above 1000.00 at 1000.00", "sz000001 below 10.50 at 10.50"}));
    }

    void arming_is_not_saved_and_a_new_level_fires_on_the_next_reply() {
        PriceAlerts alerts(*_config);
        alerts.set_levels("sh600519", {1000.0, std::nullopt});
        QCOMPARE(alerts.check(prices({{"sh600519", "1309.88"}})).size(), std::size_t{1});
        QCOMPARE(alerts.check(prices({{"sh600519", "1309.88"}})).size(), std::size_t{0});

        // Set again while the price is beyond: armed at once.
        alerts.set_levels("sh600519", {1000.0, 1200.0});
        QCOMPARE(fired_texts(alerts.check(prices({{"sh600519", "1309.88"}}))),
                 QStringList{"sh600519 above 1000.00 at 1309.88"});

        // A start: every level armed again.
        PriceAlerts after_start(*_config);
        QCOMPARE(after_start.check(prices({{"sh600519", "1309.88"}})).size(), std::size_t{1});
    }

    void prices_that_are_not_a_trade_change_nothing() {
        PriceAlerts alerts(*_config);
        alerts.set_levels("sh600519", {std::nullopt, 5.0});
        for (const char* price : {"0.00", "", "--"}) {
            QCOMPARE(alerts.check(prices({{"sh600519", price}})).size(), std::size_t{0});
        }
        QCOMPARE(alerts.check(prices({{"sh600519", "4.99"}})).size(), std::size_t{1});
    }

    void levels_are_stored_as_written_and_removed_with_their_record() {
        _config->data()["alerts"] = {
            {"sh600519", {{"above", "1000"}, {"below", 800.5}, {"note", "mine"}}}};
        PriceAlerts alerts(*_config);
        QCOMPARE(alerts.levels("sh600519"), (AlertLevels{std::nullopt, 800.5}));

        alerts.set_levels("sh600519", {1500.0, 1234.567});
        QVERIFY(_config->data()["alerts"]["sh600519"] ==
                (Json{{"above", 1500}, {"below", 1234.57}, {"note", "mine"}}));

        // Nothing checked: the levels go, the member the program does not know stays.
        alerts.set_levels("sh600519", {});
        QVERIFY(_config->data()["alerts"]["sh600519"] == (Json{{"note", "mine"}}));

        alerts.set_levels("sz000001", {10.0, std::nullopt});
        alerts.set_levels("sz000001", {});
        alerts.forget("sh600519");
        QVERIFY(_config->data()["alerts"].empty());
    }

    void alert_text_names_price_and_level() {
        QCOMPARE(alert_text("甲", {"sh600519", AlertSide::above, 1000, "1309.88"}),
                 QStringLiteral("甲 现价 1309.88，高于 1000.00"));
        QCOMPARE(alert_text("平安银行", {"sz000001", AlertSide::below, 10.5, "10.49"}),
                 QStringLiteral("平安银行 现价 10.49，低于 10.50"));
    }
};

QTEST_GUILESS_MAIN(TestPriceAlerts)
#include "test_price_alerts.moc"
