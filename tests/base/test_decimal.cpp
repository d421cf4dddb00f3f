/*
 * Checks the Decimal type through its parser, its two text forms and its operators. QtTest runs a
 * slot ending in _data first, then repeats the slot of the same name for every row it added.
 * Expected values are given as texts and compared as texts or as Decimals, so no binary floating
 * point can blur a result.
 */
#include <QTest>

#include "base/decimal.h"

class TestDecimal final : public QObject {
    Q_OBJECT

private slots:
    void parses_plain_decimals_only_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");  // empty: not a decimal
        QTest::newRow("price") << "1465.02"
                               << "1465.02";
        QTest::newRow("negative change") << "-25.00"
                                         << "-25";
        QTest::newRow("plus sign and blanks") << " +0.5 "
                                              << "0.5";
        QTest::newRow("whole") << "3"
                               << "3";
        QTest::newRow("no integer digits") << ".25"
                                           << "0.25";
        QTest::newRow("four decimals") << "1450.1234"
                                       << "1450.1234";
        // Four decimals are kept: 0.00005 is exactly half of the last unit and goes up to 0.0001,
        // while 0.00004 falls to 0.
        QTest::newRow("fifth decimal rounds up") << "0.00005"
                                                 << "0.0001";
        QTest::newRow("fifth decimal rounds down") << "0.00004"
                                                   << "0";
        // Halves move away from zero on both sides; rounding towards plus infinity would give 0
        // here.
        QTest::newRow("negative rounds away from zero") << "-0.00005"
                                                        << "-0.0001";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("point alone") << "."
                                     << "";
        QTest::newRow("sign alone") << "-"
                                    << "";
        QTest::newRow("exponent") << "1e5"
                                  << "";
        QTest::newRow("two points") << "1.2.3"
                                    << "";
        QTest::newRow("placeholder") << "--"
                                     << "";
        QTest::newRow("full-width digits") << "１２"
                                           << "";
        // These nineteen digits would still fit a signed 64-bit integer, so the refusal comes from
        // the parser's own limit; the seventeen digits used in the money rows below are accepted.
        QTest::newRow("too many digits") << "1234567890123456789"
                                         << "";
    }
    void parses_plain_decimals_only() {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        const std::optional<Decimal> value = Decimal::parse(text);
        // A refused text becomes an empty string. That cannot be mistaken for a parsed value,
        // since even zero prints as "0".
        QCOMPARE(value ? value->plain_text() : QString(), plain);
    }

    void money_text_has_two_decimals_a_sign_and_groups_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("positive") << "1234"
                                  << "+1,234.00";
        QTest::newRow("negative") << "-56"
                                  << "-56.00";
        QTest::newRow("zero") << "0"
                              << "0.00";
        QTest::newRow("negative zero") << "-0.0000"
                                       << "0.00";
        // The sign has to be chosen after rounding to cents: -0.0049 becomes 0.00 and must not
        // show as -0.00.
        QTest::newRow("rounds to zero, no sign") << "-0.0049"
                                                 << "0.00";
        QTest::newRow("half a cent rounds away from zero") << "-0.005"
                                                           << "-0.01";
        // Rounding carries into a new digit, so grouping must come after it: 999.999 becomes
        // 1000.00, then 1,000.00.
        QTest::newRow("just under a group") << "999.999"
                                            << "+1,000.00";
        QTest::newRow("groups of a huge amount") << "10000000000000000"
                                                 << "+10,000,000,000,000,000.00";
        QTest::newRow("cents kept") << "2904.0000"
                                    << "+2,904.00";
    }
    void money_text_has_two_decimals_a_sign_and_groups() {
        QFETCH(QString, amount);
        QFETCH(QString, text);
        // The optional is dereferenced without a check, so an amount added above must be one that
        // parses.
        QCOMPARE(Decimal::parse(amount)->money_text(), text);
    }

    void arithmetic_is_exact() {
        // With doubles this sum would be 0.30000000000000004 and differ from 0.3.
        const Decimal sum = *Decimal::parse(u"0.1") + *Decimal::parse(u"0.2");
        QCOMPARE(sum, *Decimal::parse(u"0.3"));
        QCOMPARE(sum.plain_text(), QStringLiteral("0.3"));
        // The largest price times the most shares, summed a thousand times, stays exact.
        const Decimal largest = Decimal::whole(10'000'000) * 1'000'000'000;
        Decimal total;
        for (int part = 0; part < 1000; ++part) {
            // One product is 10^16, so the sum reaches 10^19, beyond a signed 64-bit integer even
            // before decimals are counted.
            total += largest;
        }
        QCOMPARE(total.money_text(), QStringLiteral("+10,000,000,000,000,000,000.00"));
        QCOMPARE((Decimal() - largest).money_text(), QStringLiteral("-10,000,000,000,000,000.00"));
    }
};

QTEST_GUILESS_MAIN(TestDecimal)
#include "test_decimal.moc"
