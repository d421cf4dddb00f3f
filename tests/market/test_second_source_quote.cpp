#include <QTest>

#include "market/second_source_quote.h"

namespace {

// Replies recorded from the second source, as decoded text. Each is kept as its source printed it.

// Every market and two entries no watched code has (a currency pair, an unknown ticker), one
// request of 2026-11-02 during New York's morning: the offline parser tests of a public Rust
// quote tool (parses_sina).
const QString EVERY_MARKET_2026_11_02 = QStringLiteral(
    "var hq_str_sh600519=\"贵州茅台,1410.000,1392.050,1439.100,1447.000,1395.020,1439.100,1439.110,"
    "8269122,11849258015.000,521,1439.100,300,1439.000,200,1438.900,10700,1438.880,500,1438.700,"
    "400,1439.110,400,1439.120,200,1439.250,700,1439.280,300,1439.300,2026-11-02,15:34:59,00,"
    "D|3200|4605120.00\";\n"
    "var hq_str_bj430047=\"诺思兰德,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0,0.000,0,0.000,0,"
    "0.000,0,0.000,0,0.000,0,0.000,0,0.000,0,0.000,0,0.000,0,0.000,0,0.000,2026-09-22,11:45:01,-"
    "3\";\n"
    "var hq_str_rt_hk00700=\"TENCENT,腾讯控股,387.600,383.600,397.600,384.600,392.200,8.600,2.242,"
    "392.000,392.200,8881214407.650,22621767,14.252,0.000,654.376,375.200,2026/11/02,16:08:20,"
    "100|0,N|Y|Y,392.000|372.400|411.600,0|||0.000|0.000|0.000, |0,Y\";\n"
    "var hq_str_gb_aapl=\"苹果,339.7450,-1.42,2026-11-02 22:58:29,-4.8850,342.6700,343.8000,"
    "339.7100,351.7300,242.8900,6541136,42134306,4959814018616,8.30,40.930000,0.00,0.68,0.00,0.00,"
    "14598637268,63,0.0000,0.00,0.00,,Nov 02 09:58AM EST,344.6300,0,1,2026,2236707574.0000,0.0000,"
    "0.0000,0.0000,0.0000,344.6300\";\n"
    "var hq_str_fx_susdcnh=\"22:58:25,6.645900,6.646400,6.652800,122,6.652400,6.653800,6.641600,"
    "6.645900,离岸人民币（香港）,-0.100000,-0.006900,0.001834,,6.995700,6.642700,,2026-11-02\";\n"
    "var hq_str_gb_zzzz=\"\";\n");

// Hong Kong in the afternoon, the US after hours in New York, the mainland's last close and an
// unknown code: "2026-10-02 实测返回（截取）", the realtime tests of a public Python trading
// project.
const QString CUT_REPLY_2026_10_02 = QStringLiteral(
    "var hq_str_rt_hk00700=\"TENCENT,腾讯控股,422.000,431.000,425.000,420.000,420.400,-10.600,"
    "-2.459,420.400,420.600,5659148894.922,13400156,15.276,0.000,674.640,411.000,2026/10/02,"
    "14:51:32,30|3,N|Y|Y\";\n"
    "var hq_str_gb_aapl=\"苹果,330.3200,-0.81,2026-10-02 09:30:10,-2.7000,330.0000,332.4816,"
    "325.8100,345.3400,242.8900,36306344,40668070,4820749537930,8.30,39.800000,0.00,0.00,0.00,0.00,"
    "14594180001,63,330.7999,0.15,0.48,Oct 01 07:59PM EDT,Oct 01 04:00PM EDT,333.0200,2647933,1,"
    "2026\";\n"
    "var hq_str_sh600519=\"贵州茅台,1239.530,1235.580,1258.620,1268.000,1236.050,1258.620,1258.650,"
    "3833098,4797246636.000,1445,1258.620,100,1258.440,100,1258.160,200,1258.050,4100,1258.000,200,"
    "1258.650,300,1258.660,100,1258.680,200,1258.690,8000,1258.750,2026-09-30,15:34:59,00\";\n"
    "var hq_str_sz000001=\"\";\n");

// The Shanghai Composite and a stock after the close of 2011-05-03, in the two-decimal prices
// of the time: the tick parser tests of a public Python market-data library (SinaTickTest).
const QString INDEX_2011 = QStringLiteral(
    "var hq_str_sh000001=\"上证指数,2911.510,2911.511,2932.188,2933.460,2890.225,0,0,96402722,"
    "102708976572,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2011-05-03,15:03:11\";\n"
    "var hq_str_sh600028=\"中国石化,8.64,8.64,8.68,8.71,8.58,8.68,8.69,27761321,240634267,11289,"
    "8.68,759700,8.67,556338,8.66,455296,8.65,56600,8.64,143671,8.69,341859,8.70,361255,8.71,"
    "314051,8.72,342155,8.73,2011-05-03,15:03:11\";");

// One mainland entry with `count` fields, the read positions filled from the arguments.
QString mainland_entry(const QString& name, const QString& prev_close, const QString& price,
                       int count = 33) {
    // Indexes 0 to 3 are written unconditionally, so count must be at least 4. Fields not set
    // below stay "0".
    QStringList fields(count, "0");
    fields[0] = "名称";
    // Open and previous close get the same value. The order follows a recorded entry: name, open,
    // previous close, price.
    fields[1] = prev_close;
    fields[2] = prev_close;
    fields[3] = price;
    // Index 31 exists only from 32 fields up, so a shorter entry gets neither date nor time. The
    // default of 33 leaves one field after the time, as in the recorded mainland stock of
    // 2026-09-30.
    if (count > 31) {
        fields[30] = "2026-11-02";
        fields[31] = "10:00:00";
    }
    return QStringLiteral("var hq_str_%1=\"%2\";\n").arg(name, fields.join(','));
}

// The recorded reply of every market with one of its texts replaced.
QString every_market_with(const QString& recorded, const QString& replacement) {
    return QString(EVERY_MARKET_2026_11_02).replace(recorded, replacement);
}

// Mixes plain members with field(), which gives the display form: sh600519 reads as 600519, a rise
// gains its plus sign and the percent its % sign. The order here must match the value lists in
// recorded_replies_data.
QStringList shown(const Quote& quote) {
    return {quote.field(u"name"),
            quote.field(u"code"),
            quote.field(u"price"),
            quote.prev_close,
            quote.open,
            quote.time,
            quote.field(u"change"),
            quote.field(u"change_pct")};
}

}  // namespace

class TestSecondSourceQuote : public QObject {
    Q_OBJECT

private slots:
    void recorded_replies_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("code");  // the quote looked at
        // Its name, display code, price, previous close, open, time, change and percent, as the
        // first source would give them.
        QTest::addColumn<QStringList>("values");
        // Expected codes, in reply order. Six entries go in and three come out: bj430047 has a
        // previous close of 0, the currency pair is no watched kind and gb_zzzz is empty. Names
        // change on the way: rt_hk00700 becomes hk00700 and gb_aapl becomes usAAPL.
        const QStringList every_market = {"sh600519", "hk00700", "usAAPL"};
        // 1439.10 - 1392.05 = 47.05, and 47.05 / 1392.05 is 3.3799 %, shown as 3.38. Date and time
        // lose their separators and join into fourteen digits.
        QTest::newRow("mainland stock, three decimals to two")
            << EVERY_MARKET_2026_11_02 << every_market << "sh600519"
            << QStringList{"贵州茅台", "600519",         "1439.10", "1392.05",
                           "1410.00",  "20261102153459", "+47.05",  "+3.38%"};
        // Hong Kong keeps three decimals in prices and change but two in the percent: 8.600 /
        // 383.600 is 2.2419 %, shown as 2.24. The time keeps its slashes, with a blank after the
        // date.
        QTest::newRow("Hong Kong real time")
            << EVERY_MARKET_2026_11_02 << every_market << "hk00700"
            << QStringList{"腾讯控股", "00700",   "392.200",
                           "383.600",  "387.600", "2026/11/02 16:08:20",
                           "+8.600",   "+2.24%"};
        // 22:58:29 at UTC+8 is 14:58:29 UTC, which is 09:58:29 in New York at UTC-5. The price
        // 339.7450 becomes 339.75 and the change follows from that rounded price: 339.75 - 344.63
        // = -4.88. Rounding the source's own -4.8850 in the same way would give -4.89.
        QTest::newRow("US: China's time read on New York's clock, half a cent rounded up")
            << EVERY_MARKET_2026_11_02 << every_market << "usAAPL"
            << QStringList{"苹果",  "AAPL",  "339.75", "344.63", "342.67", "2026-11-02 09:58:29",
                           "-4.88", "-1.42%"};
        // The empty sz000001 entry yields no quote, so three of the four codes remain.
        const QStringList cut_reply = {"hk00700", "usAAPL", "sh600519"};
        // 420.400 - 431.000 = -10.600, and -10.600 / 431.000 is -2.4594 %, shown as -2.46.
        QTest::newRow("a fall in Hong Kong")
            << CUT_REPLY_2026_10_02 << cut_reply << "hk00700"
            << QStringList{"腾讯控股", "00700",   "420.400",
                           "431.000",  "422.000", "2026/10/02 14:51:32",
                           "-10.600",  "-2.46%"};
        // 09:30:10 on 2 October at UTC+8 is 01:30:10 UTC, which is 21:30:10 on 1 October at UTC-4,
        // so the date moves back with the hour. The price comes from 330.3200; the 330.7999
        // further along the entry is not used.
        QTest::newRow("US in daylight saving time, the day before in New York")
            << CUT_REPLY_2026_10_02 << cut_reply << "usAAPL"
            << QStringList{"苹果",  "AAPL",  "330.32", "333.02", "330.00", "2026-10-01 21:30:10",
                           "-2.70", "-0.81%"};
        QTest::newRow("mainland close")
            << CUT_REPLY_2026_10_02 << cut_reply << "sh600519"
            << QStringList{"贵州茅台", "600519",         "1258.62", "1235.58",
                           "1239.53",  "20260930153459", "+23.04",  "+1.86%"};
        // The index has three decimals in the reply and two in the quote: 2932.188 becomes 2932.19
        // and 2911.511 becomes 2911.51. Their difference is 20.68, or 0.7103 % of the previous
        // close.
        QTest::newRow("index") << INDEX_2011 << QStringList{"sh000001", "sh600028"} << "sh000001"
                               << QStringList{"上证指数", "000001",         "2932.19", "2911.51",
                                              "2911.51",  "20110503150311", "+20.68",  "+0.71%"};
        // Both entries of this reply stop right after the time, which makes 32 fields, the
        // shortest mainland form that is read. 0.04 / 8.64 is 0.463 %.
        QTest::newRow("two-decimal prices of 2011")
            << INDEX_2011 << QStringList{"sh000001", "sh600028"} << "sh600028"
            << QStringList{"中国石化", "600028",         "8.68",  "8.64",
                           "8.64",     "20110503150311", "+0.04", "+0.46%"};
    }
    void recorded_replies() {
        QFETCH(QString, reply);
        QFETCH(QStringList, codes);
        QFETCH(QString, code);
        QFETCH(QStringList, values);
        const QuoteSnapshot quotes = parse_second_source_quotes(reply);
        // Comparing the whole list also catches an entry that should have been dropped.
        QCOMPARE(quotes.codes(), codes);
        const Quote* quote = quotes.find(code);
        // QVERIFY leaves the slot when the code was not found, before the pointer is dereferenced.
        QVERIFY(quote);
        QCOMPARE(shown(*quote), values);
    }

    // Funds, ETFs and bonds keep three decimals, as the first source gives them; the change
    // percent is rounded half away from zero on the exact decimal values.
    // The empty entry of a code the source does not know, among recorded entries or alone.
    void an_unknown_codes_entry_is_seen() {
        QVERIFY(second_source_names_unknown_code(CUT_REPLY_2026_10_02));
        QVERIFY(second_source_names_unknown_code(EVERY_MARKET_2026_11_02));
        QVERIFY(!second_source_names_unknown_code(INDEX_2011));
        QVERIFY(!second_source_names_unknown_code(u"<html>var x=\"\";</html>"));
    }

    void decimals_by_instrument_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("change_pct");
        QTest::newRow("Shanghai ETF") << "sh510300"
                                      << "4.012"
                                      << "+0.012"
                                      << "+0.30%";
        QTest::newRow("Shenzhen ETF") << "sz159915"
                                      << "4.012"
                                      << "+0.012"
                                      << "+0.30%";
        QTest::newRow("convertible bond") << "sz123456"
                                          << "4.012"
                                          << "+0.012"
                                          << "+0.30%";
        QTest::newRow("Shenzhen stock") << "sz000001"
                                        << "4.01"
                                        << "+0.01"
                                        << "+0.25%";
        QTest::newRow("Shenzhen index") << "sz399001"
                                        << "4.01"
                                        << "+0.01"
                                        << "+0.25%";
        QTest::newRow("Shanghai B share") << "sh900926"
                                          << "4.012"
                                          << "+0.012"
                                          << "+0.30%";
        QTest::newRow("Shenzhen B share") << "sz200596"
                                          << "4.012"
                                          << "+0.012"
                                          << "+0.30%";
        QTest::newRow("Beijing stock") << "bj920118"
                                       << "4.01"
                                       << "+0.01"
                                       << "+0.25%";
    }
    void decimals_by_instrument() {
        QFETCH(QString, name);
        QFETCH(QString, price);
        QFETCH(QString, change);
        QFETCH(QString, change_pct);
        const QuoteSnapshot quotes =
            parse_second_source_quotes(mainland_entry(name, "4.000", "4.0124"));
        QCOMPARE(quotes.size(), 1);
        const Quote& quote = *quotes.begin();
        QCOMPARE(quote.field(u"price"), price);
        QCOMPARE(quote.field(u"change"), change);
        QCOMPARE(quote.field(u"change_pct"), change_pct);
    }

    // Prices below one unit lose most of their move when cut to cents: 0.500 to 0.523 is +4.60 %,
    // 0.50 to 0.52 only +4.00 %. The first source writes a B share with three decimals (宝信Ｂ,
    // sh900926, 0.838 against 0.832, in the quote tests of a public Python catalogue tool) and a
    // US stock under a dollar in hundredths of a cent.
    void small_prices_keep_their_decimals_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("price_close_change_percent");
        QTest::newRow("Shanghai B share")
            << mainland_entry("sh900926", "0.500", "0.523") << "sh900926"
            << QStringList{"0.523", "0.500", "+0.023", "+4.60%"};
        // The recorded Apple entry with its price and previous close made those of a penny stock.
        const auto apple_at = [](const QString& price, const QString& prev_close) {
            return every_market_with("苹果,339.7450", "苹果," + price)
                .replace("344.6300", prev_close);
        };
        QTest::newRow("US under a dollar") << apple_at("0.5230", "0.5000") << "usAAPL"
                                           << QStringList{"0.5230", "0.5000", "+0.0230", "+4.60%"};
        QTest::newRow("US under a dollar, no trade yet")
            << apple_at("0.0000", "0.5000") << "usAAPL"
            << QStringList{"0.5000", "0.5000", "0.0000", "0.00%"};
        QTest::newRow("US at a dollar") << apple_at("1.0000", "0.9500") << "usAAPL"
                                        << QStringList{"1.00", "0.95", "+0.05", "+5.26%"};
    }
    void small_prices_keep_their_decimals() {
        QFETCH(QString, reply);
        QFETCH(QString, code);
        QFETCH(QStringList, price_close_change_percent);
        const QuoteSnapshot quotes = parse_second_source_quotes(reply);
        const Quote* quote = quotes.find(code);
        QVERIFY(quote);
        QCOMPARE((QStringList{quote->field(u"price"), quote->prev_close, quote->field(u"change"),
                              quote->field(u"change_pct")}),
                 price_close_change_percent);
    }

    // The change is exactly half a step. Ties to even would give 0.12, and ties upward would give
    // -0.12 for the fall. The change_pct member has no plus or percent sign; those come from
    // field().
    void percent_rounds_half_away_from_zero() {
        // 0.125 % both ways: 8.01 against 8.00 up, 7.99 down.
        QCOMPARE(parse_second_source_quotes(mainland_entry("sh600000", "8.00", "8.01"))
                     .begin()
                     ->change_pct,
                 QStringLiteral("0.13"));
        QCOMPARE(parse_second_source_quotes(mainland_entry("sh600000", "8.00", "7.99"))
                     .begin()
                     ->change_pct,
                 QStringLiteral("-0.13"));
    }

    // Nothing to trade yet: the price stands at the previous close, unchanged.
    void no_trade_yet_stands_at_the_close() {
        // Taken literally, a price of 0.000 would read as a fall of 100 %. An unchanged quote also
        // shows no plus sign.
        const QuoteSnapshot quotes =
            parse_second_source_quotes(mainland_entry("sh600000", "10.500", "0.000"));
        QCOMPARE(quotes.begin()->price, QStringLiteral("10.50"));
        QCOMPARE(quotes.begin()->field(u"change"), QStringLiteral("0.00"));
        QCOMPARE(quotes.begin()->field(u"change_pct"), QStringLiteral("0.00%"));
    }

    // Each row lists the codes that must survive; an empty list means that the reply yields no
    // quote at all.
    void hostile_replies_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("empty body") << "var hq_str_sh600000=\"\";" << QStringList{};
        // The time at index 31 is the last field needed, so 32 fields are enough and 31 are one
        // short.
        QTest::newRow("32 fields read")
            << mainland_entry("sh600000", "1", "1", 32) << QStringList{"sh600000"};
        QTest::newRow("31 fields skipped")
            << mainland_entry("sh600000", "1", "1", 31) << QStringList{};
        // The percent is a division by the previous close, so a close of 0 cannot give a quote.
        QTest::newRow("no previous close") << mainland_entry("sh600000", "0", "1") << QStringList{};
        QTest::newRow("price not a number")
            << mainland_entry("sh600000", "1", "1e3") << QStringList{};
        QTest::newRow("price of eleven digits")
            << mainland_entry("sh600000", "1", "12345678901") << QStringList{};
        QTest::newRow("negative close") << mainland_entry("sh600000", "-1", "1") << QStringList{};
        // In this row and the next two the body is well formed and only the entry name is wrong.
        // The names read for these markets are rt_hk00700 and gb_aapl, the latter in lower case.
        QTest::newRow("delayed Hong Kong form")
            << mainland_entry("hk00700", "1", "1") << QStringList{};
        QTest::newRow("US ticker in upper case")
            << mainland_entry("gb_AAPL", "1", "1") << QStringList{};
        QTest::newRow("first source's entry name")
            << mainland_entry("v_sh600000", "1", "1") << QStringList{};
        QTest::newRow("unclosed body") << "var hq_str_sh600000=\"a,1,1,1" << QStringList{};
        // The long run of letters goes straight into the next "var hq_str_". The parser must give
        // up the first name and still find the complete entry behind it.
        QTest::newRow("name far too long")
            << "var hq_str_" + QString(100000, u'x') + mainland_entry("sh600000", "1", "1")
            << QStringList{"sh600000"};
        // mainland_entry ends each entry with a newline; without them three entries stand back to
        // back. The repeated code is listed once, at its first place.
        QTest::newRow("entries on one line, repeated code")
            << QString(mainland_entry("sh600000", "1", "1") + mainland_entry("sz000001", "1", "1") +
                       mainland_entry("sh600000", "1", "2"))
                   .remove('\n')
            << QStringList{"sh600000", "sz000001"};
    }
    void hostile_replies() {
        QFETCH(QString, reply);
        QFETCH(QStringList, codes);
        QCOMPARE(parse_second_source_quotes(reply).codes(), codes);
    }

    // What a faulty or tampered reply can hold, made from the recorded reply of every market: an
    // entry that cannot be trusted is left out and costs no other entry.
    void hostile_variants_of_a_recorded_reply_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("negative mainland price")
            << every_market_with("1392.050,1439.100", "1392.050,-1439.100")
            << QStringList{"hk00700", "usAAPL"};
        QTest::newRow("negative Hong Kong price")
            << every_market_with("384.600,392.200", "384.600,-392.200")
            << QStringList{"sh600519", "usAAPL"};
        QTest::newRow("negative US price") << every_market_with("苹果,339.7450", "苹果,-339.7450")
                                           << QStringList{"sh600519", "hk00700"};
        QTest::newRow("Hong Kong entry without its closing quote")
            << every_market_with("|0,Y\";", "|0,Y;") << QStringList{"sh600519", "usAAPL"};
    }
    void hostile_variants_of_a_recorded_reply() {
        QFETCH(QString, reply);
        QFETCH(QStringList, codes);
        QCOMPARE(parse_second_source_quotes(reply).codes(), codes);
    }

    void names_lose_layout_controls() {
        QString entry = mainland_entry("sh600000", "1", "1");
        // The helper's fixed name is swapped for one with blanks at both ends and U+202E in the
        // middle. That character would make the text after it display from right to left.
        entry.replace(QStringLiteral("名称"), QStringLiteral(" 浦发\u202E银行 "));
        QCOMPARE(parse_second_source_quotes(entry).begin()->name, QStringLiteral("浦发银行"));
    }
};

// A QCoreApplication is enough here, so no display is needed. The moc include that follows is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSecondSourceQuote)
#include "test_second_source_quote.moc"
