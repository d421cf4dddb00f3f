/*
 * Tables of cases for the functions that turn typed text into market codes and back. Typed text
 * becomes a six-digit number or a list of codes to look up, the number's leading digits suggest
 * which market comes first, and a full code can be split, classified or turned into the name used
 * in a request. Most slots come in pairs, where the _data slot fills the rows that Qt Test feeds
 * one by one to the slot of the same name.
 */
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
        // The six digits must be adjacent; the runs "600" and "577" are not joined.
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
        // A run that is too short does not end the search: "12" is passed over and "000001" is
        // found.
        QTest::newRow("run after a short run") << "12a000001"
                                               << "000001";
        // Full-width digits are accepted and come back as ASCII.
        QTest::newRow("full-width digits") << QString::fromUtf8("６００５７７") << "600577";
        QTest::newRow("mixed widths") << QString::fromUtf8("60０5７7") << "600577";
        // These are digits to Unicode as well, so a test such as QChar::isDigit would wrongly let
        // them in.
        QTest::newRow("Arabic-Indic digits do not count") << QString::fromUtf8("٦٠٠٥٧٧") << "";
    }
    void extract_digits() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // The leading :: is needed because this slot has the same name as the function under test
        // and would hide it.
        QCOMPARE(::extract_digits(input).value_or(QString()), expected);
    }

    void candidates_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("expected");
        // The rule market comes first and the other two follow in the order sh, sz, bj.
        QTest::newRow("Shenzhen first")
            << "000001" << QStringList{"sz000001", "sh000001", "bj000001"};
        QTest::newRow("STAR market") << "688001" << QStringList{"sh688001", "sz688001", "bj688001"};
        QTest::newRow("ChiNext") << "300750" << QStringList{"sz300750", "sh300750", "bj300750"};
        QTest::newRow("Beijing 920") << "920001" << QStringList{"bj920001", "sh920001", "sz920001"};
        QTest::newRow("Beijing 43") << "430047" << QStringList{"bj430047", "sh430047", "sz430047"};
        // A number that no rule covers falls back to Shanghai first.
        QTest::newRow("no rule") << "123456" << QStringList{"sh123456", "sz123456", "bj123456"};
    }
    void candidates() {
        QFETCH(QString, number);
        QFETCH(QStringList, expected);
        QCOMPARE(::candidates(number), expected);
    }

    void pick_prefers_the_rule_market() {
        // The order of the found codes does not matter: sz000001 wins although it is listed
        // second.
        QCOMPARE(::pick("000001", {"sh000001", "sz000001"}), QString("sz000001"));
        // Without the rule market among the found codes, another market with the same number is
        // taken.
        QCOMPARE(::pick("000001", {"sh000001"}), QString("sh000001"));
        QCOMPARE(::pick("000001", {}), std::nullopt);
        // Neither entry matches: codes are compared with their case, and sz600000 belongs to
        // another number.
        QCOMPARE(::pick("000001", {"SZ000001", "sz600000"}), std::nullopt);
    }

    void strip_prefix_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("market code") << "sh600577"
                                     << "600577";
        QTest::newRow("beijing") << "bj920001"
                                 << "920001";
        // Starting with a market's letters is not enough for the prefix to be cut.
        QTest::newRow("six characters starting with sh") << "sh6005"
                                                         << "sh6005";
        QTest::newRow("upper case kept") << "SH600577"
                                         << "SH600577";
        // After hk the prefix goes only in front of five digits, so this stays whole while hk00700
        // below becomes 00700.
        QTest::newRow("six digits after hk") << "hk600577"
                                             << "hk600577";
        QTest::newRow("Hong Kong") << "hk00700"
                                   << "00700";
        QTest::newRow("US") << "usBRK.B"
                            << "BRK.B";
        QTest::newRow("US in lower case kept") << "usaapl"
                                               << "usaapl";
        // For sh the remainder may be letters, so a shortened result does not prove that the code
        // was well formed.
        QTest::newRow("rest not checked") << "shabcdefg"
                                          << "abcdefg";
    }
    void strip_prefix() {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(::strip_prefix(code), expected);
    }

    void lookup_codes_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("six digits keep the mainland order")
            << "000001" << QStringList{"sz000001", "sh000001", "bj000001"};
        // A typed market leaves a single code, although the rule for 000001 alone would put
        // Shenzhen first.
        QTest::newRow("typed prefix is honoured") << "sh000001" << QStringList{"sh000001"};
        QTest::newRow("typed prefix in any case") << " SH600519 " << QStringList{"sh600519"};
        QTest::newRow("Shenzhen index") << "sz399001" << QStringList{"sz399001"};
        QTest::newRow("Beijing prefix") << "Bj920118" << QStringList{"bj920118"};
        QTest::newRow("five digits") << "00700" << QStringList{"hk00700"};
        // Short numbers are filled with zeros on the left to the five digits of a Hong Kong code:
        // 700 becomes 00700.
        QTest::newRow("short number padded") << "700" << QStringList{"hk00700"};
        QTest::newRow("full-width digits")
            << QString::fromUtf8("００７００") << QStringList{"hk00700"};
        QTest::newRow("Hong Kong prefix") << "HK9988" << QStringList{"hk09988"};
        QTest::newRow("ticker") << "aapl" << QStringList{"usAAPL"};
        QTest::newRow("ticker with a dot") << "brk.b" << QStringList{"usBRK.B"};
        // The letters "us" may be a market prefix or the start of the ticker, so both readings are
        // returned, the prefix reading first.
        QTest::newRow("US prefix, also a ticker") << "usAAPL" << QStringList{"usAAPL", "usUSAAPL"};
        QTest::newRow("ticker beginning with us") << "USB" << QStringList{"usB", "usUSB"};
        QTest::newRow("seven digits look up the first six")
            << "6005191" << QStringList{"sh600519", "sz600519", "bj600519"};
        QTest::newRow("digits among other signs")
            << "12a000001" << QStringList{"sz000001", "sh000001", "bj000001"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("blanks") << "   " << QStringList{};
        QTest::newRow("ticker too long") << "ABCDEFGHIJK" << QStringList{};
        QTest::newRow("ticker with a blank") << "BRK B" << QStringList{};
        QTest::newRow("sign only") << "+" << QStringList{};
        // Six digits do not fit a Hong Kong code, so the whole text is read as a ticker; the run
        // 600577 inside it is not looked up as a mainland number.
        QTest::newRow("Hong Kong prefix with six digits")
            << "hk600577" << QStringList{"usHK600577"};
    }
    void lookup_codes() {
        QFETCH(QString, input);
        QFETCH(QStringList, expected);
        QCOMPARE(::lookup_codes(input), expected);
    }

    void market_codes_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("market");  // -1: no market code
        QTest::addColumn<QString>("request");
        QTest::newRow("Shanghai") << "sh600519" << int(Market::China) << "sh600519";
        QTest::newRow("index") << "sh000001" << int(Market::China) << "sh000001";
        // Only the request name gains "r_"; the code itself stays hk00700.
        QTest::newRow("Hong Kong, asked in real time")
            << "hk00700" << int(Market::HongKong) << "r_hk00700";
        QTest::newRow("US") << "usAAPL" << int(Market::US) << "usAAPL";
        QTest::newRow("US with a dot") << "usBRK.B" << int(Market::US) << "usBRK.B";
        // Text that is no market code is handed back unchanged as its request name, not rejected
        // or corrected.
        QTest::newRow("US in lower case") << "usaapl" << -1 << "usaapl";
        QTest::newRow("Hong Kong with four digits") << "hk0700" << -1 << "hk0700";
        QTest::newRow("upper-case market") << "SH600519" << -1 << "SH600519";
        QTest::newRow("five digits on a mainland market") << "sh60051" << -1 << "sh60051";
        QTest::newRow("unknown market") << "jp7203" << -1 << "jp7203";
    }
    void market_codes() {
        QFETCH(QString, code);
        QFETCH(int, market);
        QFETCH(QString, request);
        QCOMPARE(::is_market_code(code), market >= 0);
        // The column holds an int so that -1 can stand for no market; is_market_code and market_of
        // have to agree on every row.
        QCOMPARE(market_of(code), market >= 0 ? std::optional(Market(market)) : std::nullopt);
        QCOMPARE(request_name(code), request);
    }

    void with_prefix_uses_the_rule_market_or_shanghai() {
        // An explicit market overrides the rule, which would choose sz for this number.
        QCOMPARE(::with_prefix("000001", "sh"), QString("sh000001"));
        QCOMPARE(::with_prefix("000001"), QString("sz000001"));
        QCOMPARE(::with_prefix("123456"), QString("sh123456"));
    }
};

QTEST_GUILESS_MAIN(TestCodes)
#include "test_codes.moc"
