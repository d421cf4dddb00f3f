#include <QTest>

#include "market/codes.h"

class TestCodes : public QObject {
    Q_OBJECT

private slots:
    void extract_digits_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");  // empty: none
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blanks only") << "   "
                                     << "";
        QTest::newRow("five digits") << "60057"
                                     << "";
        QTest::newRow("six split by a blank") << "600 577"
                                              << "";
        QTest::newRow("plain") << "600577"
                               << "600577";
        QTest::newRow("blanks around") << "  600577 "
                                       << "600577";
        QTest::newRow("with prefix") << "sh600577"
                                     << "600577";
        QTest::newRow("seven digits keep the first six") << "6005771"
                                                         << "600577";
        QTest::newRow("run after a short run") << "12a000001"
                                               << "000001";
        QTest::newRow("full-width digits") << QString::fromUtf8("６００５７７") << "600577";
        QTest::newRow("mixed widths") << QString::fromUtf8("60０5７7") << "600577";
        QTest::newRow("Arabic-Indic digits do not count") << QString::fromUtf8("٦٠٠٥٧٧") << "";
    }
    void extract_digits() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(::extract_digits(input).value_or(QString()), expected);
    }

    void candidates_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Shenzhen first")
            << "000001" << QStringList{"sz000001", "sh000001", "bj000001"};
        QTest::newRow("STAR market") << "688001" << QStringList{"sh688001", "sz688001", "bj688001"};
        QTest::newRow("ChiNext") << "300750" << QStringList{"sz300750", "sh300750", "bj300750"};
        QTest::newRow("Beijing 920") << "920001" << QStringList{"bj920001", "sh920001", "sz920001"};
        QTest::newRow("Beijing 43") << "430047" << QStringList{"bj430047", "sh430047", "sz430047"};
        QTest::newRow("no rule") << "123456" << QStringList{"sh123456", "sz123456", "bj123456"};
    }
    void candidates() {
        QFETCH(QString, number);
        QFETCH(QStringList, expected);
        QCOMPARE(::candidates(number), expected);
    }

    void pick_prefers_the_rule_market() {
        QCOMPARE(::pick("000001", {"sh000001", "sz000001"}), QString("sz000001"));
        QCOMPARE(::pick("000001", {"sh000001"}), QString("sh000001"));
        QCOMPARE(::pick("000001", {}), std::nullopt);
        QCOMPARE(::pick("000001", {"SZ000001", "sz600000"}), std::nullopt);
    }

    void strip_prefix_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("market code") << "sh600577"
                                     << "600577";
        QTest::newRow("beijing") << "bj920001"
                                 << "920001";
        QTest::newRow("six characters starting with sh") << "sh6005"
                                                         << "sh6005";
        QTest::newRow("upper case kept") << "SH600577"
                                         << "SH600577";
        QTest::newRow("unknown prefix") << "hk600577"
                                        << "hk600577";
        QTest::newRow("rest not checked") << "shabcdefg"
                                          << "abcdefg";
    }
    void strip_prefix() {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(::strip_prefix(code), expected);
    }

    void with_prefix_uses_the_rule_market_or_shanghai() {
        QCOMPARE(::with_prefix("000001", "sh"), QString("sh000001"));
        QCOMPARE(::with_prefix("000001"), QString("sz000001"));
        QCOMPARE(::with_prefix("123456"), QString("sh123456"));
    }
};

QTEST_GUILESS_MAIN(TestCodes)
#include "test_codes.moc"
