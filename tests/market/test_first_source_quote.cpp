/*
 * Checks the quote parser on whole reply texts, some built by a small helper and some recorded.
 * Most cases hand a reply to parse_quotes and compare the codes of the resulting snapshot, which
 * shows at once what was accepted, what was left out and in which order; a few then look up one
 * quote and compare its values. Cases with many variants are tables of rows, each with a reply and
 * the codes expected from it. One recorded reply covering several markets is reused with small
 * edits, so an entry that is dropped can be seen to leave its neighbours in place.
 */
#include <QTest>

#include "market/first_source_quote.h"

namespace {

// One provider entry with `count` fields, the read positions filled from the arguments.
QString entry(const QString& code, const QString& name, const QString& price,
              const QString& change = "0.12", const QString& change_pct = "1.23", int count = 88) {
    // Positions that no line below sets hold "0", so a body has exactly count fields. The
    // positions written without a guard must lie below the smallest count in use, which is 32.
    QStringList fields(count, "0");
    fields[0] = "1";
    fields[IDX_NAME] = name;
    // The body carries the code without its market letters: "sh600577" gives "600577" here, while
    // the entry name built at the end keeps all of it.
    fields[IDX_CODE] = code.mid(2);
    fields[IDX_PRICE] = price;
    fields[IDX_PREV_CLOSE] = "10.00";
    fields[IDX_OPEN] = "10.05";
    fields[IDX_TIME] = "20261019153000";
    // Writing past the end of the list is not allowed, so the last two positions are filled only
    // if they exist. In the recorded replies the change stands at position 31 and the percent at
    // 32: a count of 32 still has the change but no percent.
    if (count > IDX_CHANGE) {
        fields[IDX_CHANGE] = change;
    }
    if (count > IDX_CHANGE_PCT) {
        fields[IDX_CHANGE_PCT] = change_pct;
    }
    // The two-argument arg() fills both places in one pass, so a percent sign followed by a digit
    // in a field would not be taken for a placeholder. The line break at the end separates entries
    // that are joined with +.
    return QStringLiteral("v_%1=\"%2\";\n").arg(code, fields.join('~'));
}

// Replies recorded from the provider, as decoded text. Each is kept as its source printed it.

// Hong Kong in the real-time form, 78 fields, Hong Kong time. Captured 2026-09-06 (quotes of
// Friday 2026-09-04) and printed in the offline parser tests of a public Python project
// (hk_quote parser tests, FIXTURE_00700).
const QString HONG_KONG_00700 = QStringLiteral(
    "v_r_hk00700=\"100~腾讯控股~00700~442.800~433.000~442.400~24025286.0~0~0~442.800~0~0~0~0~0~0~0~"
    "0~0~442.800~0~0~0~0~0~0~0~0~0~24025286.0~2026/09/04 16:08:06~9.800~2.26~447.600~440.000~"
    "442.800~24025286.0~10664922337.702~0~16.19~~0~0~1.76~40308.7654~40308.7654~TENCENT~1.20~"
    "677.700~411.000~1.12~-26.08~0~0~0~0~0~14.87~3.10~0.26~100~-25.42~-2.72~GP~20.41~11.00~-3.11~"
    "-7.52~-4.90~9103153877.00~9103153877.00~15.34~5.309~443.904~-25.85~HKD~1~50\"");

// Two Hong Kong stocks of 2018 in one reply, with fewer fields than today: the mock reply of
// shidenggui/easyquotation, tests/test_easyquotation.py (TestHqouteQuotatin).
const QString HONG_KONG_2018 = QStringLiteral(
    "v_r_hk00700=\"100~腾讯控股~00700~409.600~412.200~414.000~41115421.0~0~0~409.600~0~0~0~0~0~0~0~"
    "0~0~409.600~0~0~0~0~0~0~0~0~0~41115421.0~2018/03/29 16:08:11~-2.600~-0.63~417.000~405.200~"
    "409.600~41115421.0~16899465578.300~0~44.97~~0~0~2.86~38909.443~38909.443~TENCENT~0.21~"
    "476.600~222.400~0.40~0~0~0~0~0~0~42.25~12.70~\"; v_r_hk00980=\"100~联华超市~00980~2.390~"
    "2.380~2.380~825000.0~0~0~2.390~0~0~0~0~0~0~0~0~0~2.390~0~0~0~0~0~0~0~0~0~825000.0~"
    "2018/03/29 16:08:11~0.010~0.42~2.440~2.330~2.390~825000.0~1949820.000~0~-5.38~~0~0~4.62~"
    "8.905~26.758~LIANHUA~0.00~4.530~2.330~1.94~0~0~0~0~0~0~-0.01~0.94~\";");

// One request for hk09988,hk01024,sh600250,sz002103,usAAPL (the delayed Hong Kong form), with
// the US stock in its 71 fields, New York time, on 2026-04-17. Printed in a public Markdown
// note on the provider's interface ("腾讯财经接口 API 文档").
const QString MIXED_MARKETS = QStringLiteral(
    "v_hk09988=\"100~阿里巴巴-W~09988~136.400~135.800~135.000~83379143.0~0~0~136.400~0~0~0~0~0~0~0~"
    "0~0~136.400~0~0~0~0~0~0~0~0~0~83379143.0~2026/04/17 16:08:23~0.600~0.44~137.200~134.600~"
    "136.400~83379143.0~11353024551.900~0~18.51~~0~0~1.91~26098.8459~26098.8459~BABA-W~1.43~"
    "186.200~101.800~1.03~-10.60~0~0~0~0~0~25.40~2.27~0.44~100~-4.48~8.69~GP~8.73~4.83~14.62~"
    "1.34~-17.13~19134051238.00~19134051238.00~22.65~1.957~136.161~12.82~HKD~1~50\"; "
    "v_hk01024=\"100~快手-W~01024~46.460~47.060~46.840~27409685.0~0~0~46.460~0~0~0~0~0~0~0~0~0~"
    "46.460~0~0~0~0~0~0~0~0~0~27409685.0~2026/04/17 16:08:22~-0.600~-1.27~47.180~46.080~46.460~"
    "27409685.0~1273701218.700~0~9.80~~0~0~2.34~1700.9698~2019.6403~KUAISHOU-W~0.98~92.600~"
    "44.200~0.74~-33.36~0~0~0~0~0~9.80~2.31~0.75~100~-27.35~2.92~GP~23.40~11.32~2.97~-22.37~"
    "-41.60~4347051812.00~3661148939.00~9.80~0.457~46.469~-40.01~HKD~1~50\"; "
    "v_sh600250=\"1~南京商旅~600250~11.51~11.61~11.51~249026~107763~141263~11.51~441~11.50~586~"
    "11.49~192~11.48~303~11.47~191~11.52~1034~11.53~297~11.54~378~11.55~749~11.56~238~~"
    "20260417161402~-0.10~-0.86~11.80~11.35~11.51/249026/287174349~249026~28717~7.96~362.08~~"
    "11.80~11.35~3.88~36.00~36.00~5.76~12.77~10.45~0.72~-983~11.53~195.06~407.15~~~0.59~"
    "28717.4349~0.0000~0~ ~GP-A~0.00~-7.99~0.00~4.08~3.83~16.08~8.26~-16.23~0.09~-4.08~312791404~"
    "312791404~-22.30~-12.07~312791404~~~15.56~-0.09~~CNY~0~___D__F__N~11.42~689~\"; "
    "v_sz002103=\"51~广博股份~002103~8.16~8.26~8.21~56947~21985~34962~8.15~1310~8.14~306~8.13~188~"
    "8.12~710~8.11~1157~8.16~102~8.17~1123~8.18~483~8.19~233~8.20~526~~20260417161500~-0.10~-1.21~"
    "8.27~8.11~8.16/56947/46457393~56947~4646~1.47~26.49~~8.27~8.11~1.94~31.67~43.60~3.52~9.09~"
    "7.43~0.75~1204~8.16~26.49~26.49~~~1.15~4645.7393~0.0000~0~ ~GP-A~-10.53~-4.11~0.00~13.29~"
    "6.95~12.66~7.89~-2.04~-6.85~-20.93~388135588~534272953~19.62~-22.21~388135588~~~-7.90~0.00~~"
    "CNY~0~~8.10~1516~\"; "
    "v_usAAPL=\"200~苹果~AAPL.OQ~271.42~263.40~266.96~28298056~0~0~0~0~0~0~0~0~0~0~0~0~0~0~0~0~0~"
    "0~0~0~0~0~~2026-04-17 12:36:00~8.02~3.04~272.30~266.72~USD~28298056~7614043089~0.19~34.36~~"
    "36.38~~2.12~39822.92935~39847.55019~Apple Inc.~7.90~288.36~189.00~0~45.18~0.38~39847.55019~"
    "-0.07~4.20~GP~152.02~32.56~6.06~9.02~9.70~14681140000~14672068878~1.41~23.89~1.04~269.07~~~"
    "\";");

// A US stock after the close, 73 fields: the sample reply of a public JavaScript quote
// service's tests (SAMPLE_TENCENT, recorded 2026-11-13).
const QString US_AFTER_THE_CLOSE = QStringLiteral(
    "v_usAAPL=\"200~苹果~AAPL.OQ~354.88~355.36~357.81~31874978~0~0~354.78~200~0~0~0~0~0~0~0~0~"
    "354.90~40~0~0~0~0~0~0~0~0~~2026-11-12 16:00:01~-0.48~-0.14~359.37~354.41~USD~31874978~"
    "11361383723~0.22~39.52~~39.52~~1.40~51539.61588~51571.80748~Apple Inc.~8.98~359.37~242.57~"
    "160~46.01~0.30~51571.80748~31.00~3.19~GP~142.26~34.61~1.79~3.85~12.10~14532182000~"
    "14523110878~0.68~39.52~1.07~356.44~~~~~\";");

// The Shanghai Composite index in the session of 2026-08-25, its order book all zero, cut
// after field 35 by the public Python project whose tests print it (QuoteTests, TENCENT).
const QString SHANGHAI_INDEX = QStringLiteral(
    "v_sh000001=\"1~上证指数~000001~3889.60~3882.01~3863.37~0~0~0~0.00~0~0.00~0~0.00~0~0.00~0~"
    "0.00~0~0.00~0~0.00~0~0.00~0~0.00~0~0.00~0~~20260825133157~7.59~0.20~3896.21~3850.86~\";");

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row.
class TestFirstSourceQuote : public QObject {
    Q_OBJECT

private slots:
    void parses_entries_in_order_with_their_fields() {
        // The second entry has a change and percent of its own, not the helper's defaults, so
        // values carried over from the first entry would show.
        const QString reply = entry("sh600577", "精达股份", "4.560") +
                              entry("sz000001", "平安银行", "11.20", "-0.05", "-0.44");
        const QuoteSnapshot quotes = parse_quotes(reply);
        QCOMPARE(quotes.codes(), QStringList({"sh600577", "sz000001"}));
        // The pointer leads into the snapshot, so the snapshot is kept in a local variable for as
        // long as the quote is read.
        const Quote* first = quotes.find("sh600577");
        // A failed QVERIFY leaves the function, which keeps the lines below from reading through a
        // null pointer.
        QVERIFY(first);
        QCOMPARE(first->name, QString("精达股份"));
        // Values are compared as texts: "4.560" must keep its last zero, which a detour through a
        // number would lose.
        QCOMPARE(first->price, QString("4.560"));
        QCOMPARE(first->prev_close, QString("10.00"));
        QCOMPARE(first->open, QString("10.05"));
        QCOMPARE(first->time, QString("20261019153000"));
        QCOMPARE(quotes.find("sz000001")->change_pct, QString("-0.44"));
    }

    void skips_what_does_not_fit_the_entry_pattern_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("unknown code only") << "v_pv_none_match=\"1\";\n" << QStringList{};
        // The shortest entry that is still read: 33 fields reach position 32, the percent. The
        // next row has one field less and is dropped whole, though its name and price are there.
        QTest::newRow("33 fields read")
            << entry("sh600000", "A", "1", "0", "0", 33) << QStringList{"sh600000"};
        QTest::newRow("32 fields skipped")
            << entry("sh600000", "A", "1", "0", "0", 32) << QStringList{};
        QTest::newRow("empty body") << "v_sh600000=\"\";" << QStringList{};
        // The body has all 88 fields, so only the capital letters in the entry name can keep this
        // entry out.
        QTest::newRow("upper-case market") << entry("SH600000", "A", "1") << QStringList{};
        QTest::newRow("unclosed body") << "v_sh600000=\"1~2~3" << QStringList{};
        // The provider's mark for an unknown code must end neither the search nor the entry after
        // it. The last entry also has 87 fields instead of 88, so the count is a minimum and not a
        // fixed length.
        QTest::newRow("none match between entries")
            << entry("sh600000", "A", "1") + "v_pv_none_match=\"1\";" +
                   entry("bj920001", "B", "2", "0", "0", 87)
            << QStringList{"sh600000", "bj920001"};
        // Removing the line breaks leaves only the semicolon between entries. The QString around
        // the sum gives remove() a real string to edit, even where + yields a string-builder
        // expression.
        QTest::newRow("entries on one line")
            << QString(entry("sh600000", "A", "1") + entry("sz000002", "B", "2")).remove('\n')
            << QStringList{"sh600000", "sz000002"};
    }
    void skips_what_does_not_fit_the_entry_pattern() {
        // The name and type given to QFETCH must match a column added in the _data function.
        QFETCH(QString, reply);
        QFETCH(QStringList, codes);
        QCOMPARE(parse_quotes(reply).codes(), codes);
    }

    void recorded_replies_of_every_market_data() {
        // The codes column covers the whole reply, while code picks the one quote whose values are
        // compared. The order of the values must match the list built in the test function.
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("code");  // the quote looked at
        // Its name, display code, price, previous close, open, time, change and percent.
        QTest::addColumn<QStringList>("values");
        // The entry is named r_hk00700 but is keyed hk00700. The reply's bare 9.800 and 2.26 are
        // expected as "+9.800" and "+2.26%".
        QTest::newRow("Hong Kong, real time")
            << HONG_KONG_00700 << QStringList{"hk00700"} << "hk00700"
            << QStringList{"腾讯控股", "00700",   "442.800",
                           "433.000",  "442.400", "2026/09/04 16:08:06",
                           "+9.800",   "+2.26%"};
        // Looks at the second entry, which follows the first after a semicolon and a space,
        // without a line break.
        QTest::newRow("Hong Kong in 2018")
            << HONG_KONG_2018 << QStringList{"hk00700", "hk00980"} << "hk00980"
            << QStringList{"联华超市", "00980", "2.390", "2.380", "2.380", "2018/03/29 16:08:11",
                           "+0.010",   "+0.42%"};
        // The body says AAPL.OQ, yet the key is usAAPL and the display code AAPL, as in the entry
        // name. The time stays as the reply prints it, with hyphens here, slashes for Hong Kong
        // and bare digits for the mainland.
        QTest::newRow("every market in one reply")
            << MIXED_MARKETS << QStringList{"hk09988", "hk01024", "sh600250", "sz002103", "usAAPL"}
            << "usAAPL"
            << QStringList{"苹果",  "AAPL",  "271.42", "263.40", "266.96", "2026-04-17 12:36:00",
                           "+8.02", "+3.04%"};
        QTest::newRow("a fall in Hong Kong among them")
            << MIXED_MARKETS << QStringList{"hk09988", "hk01024", "sh600250", "sz002103", "usAAPL"}
            << "hk01024"
            << QStringList{"快手-W", "01024", "46.460", "47.060", "46.840", "2026/04/17 16:08:22",
                           "-0.600", "-1.27%"};
        QTest::newRow("US after the close")
            << US_AFTER_THE_CLOSE << QStringList{"usAAPL"} << "usAAPL"
            << QStringList{"苹果",  "AAPL",  "354.88", "355.36", "357.81", "2026-11-12 16:00:01",
                           "-0.48", "-0.14%"};
        // Only 36 fields, the last one empty: enough for an entry, since everything read lies
        // within the first 33.
        QTest::newRow("Shanghai index")
            << SHANGHAI_INDEX << QStringList{"sh000001"} << "sh000001"
            << QStringList{"上证指数", "000001",         "3889.60", "3882.01",
                           "3863.37",  "20260825133157", "+7.59",   "+0.20%"};
    }
    void recorded_replies_of_every_market() {
        QFETCH(QString, reply);
        QFETCH(QStringList, codes);
        QFETCH(QString, code);
        QFETCH(QStringList, values);
        const QuoteSnapshot quotes = parse_quotes(reply);
        QCOMPARE(quotes.codes(), codes);
        const Quote* quote = quotes.find(code);
        QVERIFY(quote);
        // The change and percent are read through field(), which adds the plus and percent signs;
        // previous close, open and time are the stored texts. The outer parentheses keep the macro
        // from splitting the list at its commas.
        QCOMPARE((QStringList{quote->field(u"name"), quote->field(u"code"), quote->field(u"price"),
                              quote->prev_close, quote->open, quote->time, quote->field(u"change"),
                              quote->field(u"change_pct")}),
                 values);
    }

    // Entry names of the other markets are read as strictly as the mainland's.
    void entry_names_abroad_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("real-time Hong Kong") << "r_hk00700" << QStringList{"hk00700"};
        QTest::newRow("delayed Hong Kong") << "hk00700" << QStringList{"hk00700"};
        QTest::newRow("US with a dot") << "usBRK.B" << QStringList{"usBRK.B"};
        QTest::newRow("Hong Kong with four digits") << "r_hk0700" << QStringList{};
        QTest::newRow("Hong Kong index by letters") << "r_hkHSI" << QStringList{};
        QTest::newRow("US in lower case") << "usaapl" << QStringList{};
        // The r_ form counts for Hong Kong only; the same code without it would be read.
        QTest::newRow("real-time form of a mainland code") << "r_sh600000" << QStringList{};
        // Eleven letters, one more than the longest ticker accepted.
        QTest::newRow("ticker longer than any") << "usABCDEFGHIJK" << QStringList{};
    }
    void entry_names_abroad() {
        QFETCH(QString, name);
        QFETCH(QStringList, codes);
        // More fields than needed, all valid: a price of "0" does not drop an entry, so each row
        // is decided by the entry name alone.
        QStringList fields(40, "0");
        fields[IDX_NAME] = "A";
        QCOMPARE(parse_quotes(QStringLiteral("v_%1=\"%2\";").arg(name, fields.join('~'))).codes(),
                 codes);
    }

    // What a faulty or tampered reply can hold, made from the recorded reply of every market: an
    // entry that cannot be trusted is left out and costs no other entry.
    void hostile_variants_of_a_recorded_reply_data() {
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QStringList>("codes");
        // The name and code stand before the price in the searched text because 11.51 occurs
        // several times in this entry; together they match a single place.
        QTest::newRow("negative mainland price")
            << "南京商旅~600250~11.51~"
            << "南京商旅~600250~-11.51~" << QStringList{"hk09988", "hk01024", "sz002103", "usAAPL"};
        QTest::newRow("negative Hong Kong price")
            << "阿里巴巴-W~09988~136.400~"
            << "阿里巴巴-W~09988~-136.400~"
            << QStringList{"hk01024", "sh600250", "sz002103", "usAAPL"};
        QTest::newRow("negative US price")
            << "苹果~AAPL.OQ~271.42~"
            << "苹果~AAPL.OQ~-271.42~" << QStringList{"hk09988", "hk01024", "sh600250", "sz002103"};
        // Zero is not negative, so all five entries stay.
        QTest::newRow("no trade: price zero")
            << "南京商旅~600250~11.51~"
            << "南京商旅~600250~0.00~"
            << QStringList{"hk09988", "hk01024", "sh600250", "sz002103", "usAAPL"};
        // Without its closing quote, the first body runs on to the quote that opens hk01024. A
        // parser that took that quote as the end would swallow the start of the next entry; the
        // expected list loses hk09988 alone.
        QTest::newRow("Hong Kong entry without its closing quote")
            << "~HKD~1~50\"; v_hk01024"
            << "~HKD~1~50; v_hk01024" << QStringList{"hk01024", "sh600250", "sz002103", "usAAPL"};
        QTest::newRow("mainland entry without its closing quote")
            << "~1516~\"; v_usAAPL"
            << "~1516~; v_usAAPL" << QStringList{"hk09988", "hk01024", "sh600250", "usAAPL"};
    }
    void hostile_variants_of_a_recorded_reply() {
        QFETCH(QString, recorded);
        QFETCH(QString, replacement);
        QFETCH(QStringList, codes);
        // replace() does nothing when the text is not found. The row with price zero expects all
        // five codes and would then pass without testing anything.
        QVERIFY(MIXED_MARKETS.contains(recorded));
        // replace() edits in place, so it works on a copy and the shared constant stays as
        // recorded for the other rows.
        QCOMPARE(parse_quotes(QString(MIXED_MARKETS).replace(recorded, replacement)).codes(),
                 codes);
    }

    void a_body_may_span_a_line_break() {
        QString reply = entry("sh600000", "A", "1");
        // Puts line breaks inside field values, at every separate match in the run of zeros. A
        // pattern whose dot stops at a line break would lose the entry.
        reply.replace("~0~0~", "~0\n~0~");
        QCOMPARE(parse_quotes(reply).codes(), QStringList{"sh600000"});
    }

    // The order is set by the first appearance and the values by the last: sh600000 stays ahead of
    // sz000001 but carries the name "New".
    void a_repeated_code_takes_the_later_values_at_the_first_place() {
        const QString reply = entry("sh600000", "Old", "1") + entry("sz000001", "B", "2") +
                              entry("sh600000", "New", "3");
        const QuoteSnapshot quotes = parse_quotes(reply);
        QCOMPARE(quotes.codes(), QStringList({"sh600000", "sz000001"}));
        QCOMPARE(quotes.find("sh600000")->name, QString("New"));
    }

    void values_are_trimmed_texts() {
        // Spaces around a value go, while the digits stay as sent: " 10.500 " becomes "10.500",
        // not "10.5".
        const QuoteSnapshot quotes = parse_quotes(entry("sh600000", " 浦发银行 ", " 10.500 "));
        QCOMPARE(quotes.find("sh600000")->name, QString("浦发银行"));
        QCOMPARE(quotes.find("sh600000")->price, QString("10.500"));
    }
};

// Supplies a main() with a QCoreApplication, so the tests run without a display. The moc file is
// included after it because a class with Q_OBJECT defined in a source file needs its generated
// code in that same file.
QTEST_GUILESS_MAIN(TestFirstSourceQuote)
#include "test_first_source_quote.moc"
