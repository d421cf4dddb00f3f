/*
 * Checks how version texts are split into numbers and how two versions are ordered. Parsing yields
 * digit strings rather than integers, which lets the comparison handle numbers of unlimited
 * length. The slots share their names with the free functions they test, hence the leading :: in
 * the calls.
 */
#include <QTest>

#include "base/version.h"

class TestVersion : public QObject {
    Q_OBJECT

private slots:
    void parse_version_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("three numbers") << "1.0.10" << QStringList{"1", "0", "10"};
        QTest::newRow("v prefix") << "v2.1" << QStringList{"2", "1"};
        QTest::newRow("many v prefixes") << " vVv3 " << QStringList{"3"};
        QTest::newRow("empty") << "" << QStringList{"0"};
        // Within a piece the non-digits are dropped and the rest joined: "0-beta2" becomes "02",
        // then "2" without its leading zero.
        QTest::newRow("letters between digits join") << "1.0.0-beta2" << QStringList{"1", "0", "2"};
        // An empty piece between two dots counts as 0 and keeps its place.
        QTest::newRow("two dots in a row") << "1..2" << QStringList{"1", "0", "2"};
        QTest::newRow("leading zeros") << "01.002" << QStringList{"1", "2"};
    }
    void parse_version() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QStringList actual;
        for (const std::string& number : ::parse_version(text)) {
            actual.append(QString::fromStdString(number));
        }
        QCOMPARE(actual, expected);
    }

    void is_newer_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("local");
        QTest::addColumn<bool>("newer");
        // Compared as texts, "10" would sort before "9".
        QTest::newRow("numbers not texts") << "1.0.10"
                                           << "1.0.9" << true;
        // The shorter version is filled up with zeros, so 1.0 equals 1.0.0.
        QTest::newRow("padded equal") << "1.0"
                                      << "1.0.0" << false;
        QTest::newRow("longer") << "1.0.0.1"
                                << "1.0.0" << true;
        QTest::newRow("zero") << "0"
                              << "1.0.0" << false;
        QTest::newRow("zeros") << "0.0"
                               << "1.0.0" << false;
        QTest::newRow("bare v") << "v"
                                << "1.0.0" << false;
        QTest::newRow("empty") << ""
                               << "1.0.0" << false;
        QTest::newRow("beta counts as patch") << "1.0.0-beta2"
                                              << "1.0.0" << true;
        QTest::newRow("older") << "0.9.9"
                               << "1.0.0" << false;
        // Twenty nines exceed an unsigned 64-bit integer, so a numeric conversion would overflow.
        QTest::newRow("huge piece") << "1.0.99999999999999999999"
                                    << "1.0.9" << true;
        // The two differ in the last digit alone, which a double could not tell apart.
        QTest::newRow("huge pieces compare") << "1.0.99999999999999999998"
                                             << "1.0.99999999999999999999" << false;
    }
    void is_newer() {
        QFETCH(QString, server);
        QFETCH(QString, local);
        QFETCH(bool, newer);
        QCOMPARE(::is_newer(server, local), newer);
    }

    void is_newer_defaults_to_the_running_version() {
        // Holds while APP_VERSION is below 1.0.1; raising it that far needs a higher text here.
        QVERIFY(::is_newer("1.0.1"));
        QVERIFY(!::is_newer(APP_VERSION));
    }
};

QTEST_GUILESS_MAIN(TestVersion)
#include "test_version.moc"
