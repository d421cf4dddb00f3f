/*
 * Checks that control characters and direction marks are stripped from text that arrives from
 * outside, while ordinary text passes unchanged. A table first tries the cleaning function alone.
 * The same cleaning is then followed through the two places names come from, a parsed provider
 * reply and the aliases in the configuration, and the last case checks the isolate marks put
 * around a name.
 */
#include <QTemporaryDir>
#include <QTest>

#include "config/store.h"
#include "market/aliases.h"
#include "market/first_source_quote.h"
#include "market/name_text.h"

class TestNameText final : public QObject {
    Q_OBJECT

private slots:
    void removes_control_and_bidi_layout_characters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("平安银行") << QStringLiteral("平安银行");
        QTest::newRow("CR LF TAB ESC BEL")
            << QStringLiteral("平安\r\n\t\x1b\x07银行") << QStringLiteral("平安银行");
        QTest::newRow("DEL and C1")
            << QStringLiteral("A\u007f\u0085\u009fB") << QStringLiteral("AB");
        QTest::newRow("right-to-left override")
            << QStringLiteral("\u202e贵州茅台") << QStringLiteral("贵州茅台");
        QTest::newRow("embeddings and pop")
            << QStringLiteral("\u202a\u202b\u202c\u202dX") << QStringLiteral("X");
        QTest::newRow("isolates") << QStringLiteral("\u2066\u2067\u2068Y\u2069")
                                  << QStringLiteral("Y");
        // Letters of right-to-left scripts and the joiners of emoji are text, not layout.
        QTest::newRow("Hebrew and ZWJ kept")
            << QStringLiteral("\u05d0\u05d1 \U0001F468\u200d\U0001F4BB")
            << QStringLiteral("\u05d0\u05d1 \U0001F468\u200d\U0001F4BB");
    }
    void removes_control_and_bidi_layout_characters() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(without_layout_controls(text), expected);
    }

    void provider_names_and_stored_aliases_are_read_clean() {
        // The 24 filler zeros take up fields 6 to 29, so the time lands in field 30, the change in
        // 31 and the percentage in 32.
        const QuoteSnapshot quotes = parse_quotes(
            QStringLiteral("v_sz000001=\"51~\u202e平安\t银行\r~000001~12.34~12.30~12.31~") +
            QStringLiteral("0~").repeated(24) + QStringLiteral("20261217100000~0.04~0.33~\";\n"));
        QCOMPARE(quotes.size(), 1);
        QCOMPARE(quotes.find("sz000001")->name, QStringLiteral("平安银行"));

        QTemporaryDir dir;
        ConfigStore config(dir.filePath("config.json"));
        config.load();
        // Both aliases are in the configuration before the StockAliases object is built from it.
        config.data()["aliases"] = {{"sz000001", "\u202e\u94f6\u884c\n"}, {"sh600519", "\x1b\x07"}};
        const StockAliases aliases(config);
        QCOMPARE(aliases.alias("sz000001"), std::optional<QString>(QStringLiteral("银行")));
        // Nothing left once cleaned: no alias, the provider's name shows.
        QCOMPARE(aliases.alias("sh600519"), std::nullopt);
    }

    void isolated_wraps_in_a_first_strong_isolate() {
        QCOMPARE(isolated(QStringLiteral("甲")), QStringLiteral("\u2068甲\u2069"));
    }
};

QTEST_GUILESS_MAIN(TestNameText)
#include "test_name_text.moc"
