/*
 * Feeds recorded, made-up and damaged reply texts to the suggestion parsers of two sources and
 * compares the lists of code, name and kind that come back. Rows come from a `_data` slot, which
 * Qt Test runs before the slot of the same name, and QFETCH reads them by column name. Where both
 * sources share a test, a `second_source` flag in the row picks the parser. Both parsers return an
 * optional: an empty list is a valid answer with nothing to offer, while no value means the reply
 * is not in that source's form.
 */
#include <QTest>

#include "market/suggestion.h"

namespace {

// Replies recorded from the first source's suggestion interface, as their sources print them:
// plain ASCII, names as \uXXXX escapes.

// The query "600": the Go test TestParseSmartBox, which pins a real reply ("用腾讯 smartbox 的
// 真实返回验证解析"), off-exchange money-market fund included.
const QString FIRST_600 = QStringLiteral(
    "v_hint=\"sh~600600~\\u9752\\u5c9b\\u5564\\u9152~qdpj~GP-A^sz~000600~"
    "\\u5efa\\u6295\\u80fd\\u6e90~jtny~GP-A^hk~00600~\\u7231\\u82af\\u5143\\u667a~axyz~GP^jj~"
    "000600~\\u6c47\\u6dfb\\u5bcc\\u548c\\u805a\\u5b9d\\u8d27\\u5e01A~htfhjbhba~KJ-HB^sh~600519~"
    "\\u8d35\\u5dde\\u8305\\u53f0~gzmt~GP-A\";");

// The next ones are the verbatim replies a public watch-list project keeps as its test fixtures
// of the live interface (SMARTBOX_ROWS, by market and query).
// "腾讯" asked of Hong Kong: the RMB counter, and seven warrants.
const QString FIRST_HK_TENCENT = QStringLiteral(
    "v_hint=\"hk~00700~\\u817e\\u8baf\\u63a7\\u80a1~txkg~GP^hk~80700~\\u817e\\u8baf\\u63a7\\u80a1r~"
    "txkgr~GP^hk~01698~\\u817e\\u8baf\\u97f3\\u4e50sw~txylsw~GP^hk~13005~"
    "\\u817e\\u8baf\\u6cd5\\u5174\\u4e03\\u4e09\\u8d2dA~txfxqsga~QZ^hk~13020~"
    "\\u817e\\u8baf\\u4fe1\\u8bc1\\u4e03\\u4e03\\u8d2dB~txxzqqgb~QZ^hk~13024~"
    "\\u817e\\u8baf\\u6469\\u5229\\u516d\\u4e59\\u8d2dA~txmllyga~QZ^hk~13040~"
    "\\u817e\\u8baf\\u6469\\u901a\\u516d\\u4e59\\u6cbdB~txmtlygb~QZ^hk~13052~"
    "\\u817e\\u8baf\\u56fd\\u541b\\u516d\\u7532\\u6cbdA~txgjljga~QZ^hk~13085~"
    "\\u817e\\u8baf\\u6cd5\\u5df4\\u516d\\u4e59\\u8d2dF~txfblygf~QZ^hk~13091~"
    "\\u817e\\u8baf\\u6c47\\u4e30\\u516d\\u4e59\\u8d2dC~txhflygc~QZ\";");
// "腾讯" asked of the US: over-the-counter and NYSE codes with their exchanges.
const QString FIRST_US_TENCENT = QStringLiteral(
    "v_hint=\"us~tcehy.ps~\\u817e\\u8baf\\u63a7\\u80a1(adr)~txkgadr~GP^us~tctzf.ps~"
    "\\u817e\\u8baf\\u63a7\\u80a1~txkg~GP^us~tme.n~\\u817e\\u8baf\\u97f3\\u4e50~txyl~GP^us~npsny."
    "ps~naspers(\\u817e\\u8baf\\u5357\\u975e\\u5927\\u80a1\\u4e1c)(adr)~nasperstxnfdgdadr~GP\";");
// Lower-case ticker and a two-letter exchange: `aapl.oq` has to come out as `usAAPL`.
const QString FIRST_US_AAPL = QStringLiteral("v_hint=\"us~aapl.oq~\\u82f9\\u679c~pg~GP\";");
// A ticker with a dot of its own before the exchange.
const QString FIRST_US_BRK_B =
    QStringLiteral("v_hint=\"us~brk.b.n~\\u4f2f\\u514b\\u5e0c\\u5c14b~bkxeb~GP\";");
// Indices abroad come without a code the quote sources read; the ETFs beside them are stocks.
const QString FIRST_HK_HSTECH = QStringLiteral(
    "v_hint=\"hk~HSTECH~\\u6052\\u751f\\u79d1\\u6280\\u6307\\u6570~hskjzs~ZS^hk~03032~"
    "\\u6052\\u751f\\u79d1\\u6280etf~hstech etf~GP\";");
// The index has neither an exchange suffix nor the kind GP; the ETF beside it has both and is the
// one expected back.
const QString FIRST_US_DJI = QStringLiteral(
    "v_hint=\"us~dji~\\u9053\\u743c\\u65af~dqs~ZS^us~djia.am~\\u9053\\u743c\\u65afetfglobalx~"
    "dqsetfglobalx~GP\";");
// A query nothing matches.
const QString FIRST_NO_MATCH = QStringLiteral("v_hint=\"N\";");

// Replies recorded from the second source's suggestion interface, as decoded text.
// alwqx/sec, provider/sina/sina_test.go (TestParseBasicSecuritys): a STAR Market stock and a
// Hong Kong stock, whose full code carries no market.
const QString SECOND_STAR_AND_HONG_KONG = QStringLiteral(
    "var suggestvalue=\"龙芯中科,11,688047,sh688047,龙芯中科,,龙芯中科,99,1,,;绿叶制药,31,02186,"
    "02186,绿叶制药,,绿叶制药,99,1,ESG,\";");
// The same test: a fund outside the exchanges.
const QString SECOND_FUND = QStringLiteral(
    "var suggestvalue=\"汇泉兴至未来一年持有混合C,21,014826,of014826,汇泉兴至未来一年持有混合C,,"
    "汇泉兴至未来一年持有混合C,99,1,,\";");
// A Go test's suggestFixture in a public repository (TestSuggestTypeMapping): one record of
// each type its author met, futures, currencies, an option and an index abroad among them.
const QString SECOND_EVERY_TYPE = QStringLiteral(
    "var suggestvalue=\"恒生指数,33,hsi,hsi,恒生指数,,恒生指数,99,1,,,;恒生指数期货,86,hsi,hsi,"
    "恒生指数期货,,恒生指数期货,99,1,,,;沪深300,87,if0,if0,沪深300,,沪深300,99,1,,,;沪深300,11,"
    "000300,sh000300,沪深300,,沪深300,99,1,,,;腾讯控股,31,00700,00700,腾讯控股,,腾讯控股,99,1,ESG,,"
    ";苹果,41,aapl,aapl,苹果,,苹果,99,1,ESG,,;纳斯达克,41,.ixic,.ixic,纳斯达克,,纳斯达克,99,1,,,;"
    "美元人民币,71,usdcny,usdcny,美元人民币,,美元人民币,99,1,,,;以太坊美元,71,btcethusd,btcethusd,"
    "以太坊美元,,以太坊美元,99,1,,,;上证50ETF华夏,203,510050,sh510050,上证50ETF华夏,,"
    "上证50ETF华夏,99,1,,,;上证50ETF华夏,22,510050,of510050,上证50ETF华夏,,上证50ETF华夏,99,1,,,;"
    "螺纹钢2610购3500,109,rb2610C3500,rb2610C3500,螺纹钢2610购3500,,螺纹钢2610购3500,99,1,,,\";");

using Suggestions = QList<Suggestion>;

// One record of the first source's form.
QString first_record(const QString& market, const QString& code, const QString& kind) {
    return QStringLiteral("v_hint=\"%1~%2~\\u540d~m~%3\";").arg(market, code, kind);
}

}  // namespace

// Read in a failed comparison.
char* toString(const Suggestion& suggestion) {
    // QTest::toString allocates the text and Qt Test frees it after printing. The overload stands
    // outside the unnamed namespace because Qt Test's templates find it by argument-dependent
    // lookup, next to Suggestion itself; moved inside, it would be missed and a failure would not
    // show the values.
    return QTest::toString(suggestion.code + u' ' + suggestion.name + u' ' + suggestion.kind);
}

// Qt Test calls the private slots one by one; a test added here must be a private slot or it does
// not run. Each row carries its whole input, so rows can be added or moved without touching
// others.
class TestSuggestion : public QObject {
    Q_OBJECT

private slots:
    // Expected lists follow the order of the records in the reply, with the left-out ones simply
    // missing.
    void reads_recorded_replies_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("second_source");
        // The type named here has to match both what the rows stream in and what QFETCH asks for;
        // Qt Test checks this at run time, not the compiler.
        QTest::addColumn<Suggestions>("expected");
        // The digits 000600 occur twice, as a Shenzhen stock and as a `jj` fund, so the market
        // field has to decide. The same kind GP-A becomes 沪A or 深A depending on that market.
        QTest::newRow("first: 600, a fund left out")
            << FIRST_600 << false
            << Suggestions{{"sh600600", "青岛啤酒", "沪A"},
                           {"sz000600", "建投能源", "深A"},
                           {"hk00600", "爱芯元智", "港股"},
                           {"sh600519", "贵州茅台", "沪A"}};
        // Ten records go in and three come out: the kind QZ drops the warrants although their
        // market and five-digit codes look like those of the stocks.
        QTest::newRow("first: Hong Kong, warrants left out")
            << FIRST_HK_TENCENT << false
            << Suggestions{{"hk00700", "腾讯控股", "港股"},
                           {"hk80700", "腾讯控股r", "港股"},
                           {"hk01698", "腾讯音乐sw", "港股"}};
        // Suffixes differ in length, `.ps` and `.n`, and both go. Tickers turn to upper case, but
        // Latin letters within names stay as sent.
        QTest::newRow("first: US exchanges dropped from the codes")
            << FIRST_US_TENCENT << false
            << Suggestions{{"usTCEHY", "腾讯控股(adr)", "美股"},
                           {"usTCTZF", "腾讯控股", "美股"},
                           {"usTME", "腾讯音乐", "美股"},
                           {"usNPSNY", "naspers(腾讯南非大股东)(adr)", "美股"}};
        QTest::newRow("first: AAPL")
            << FIRST_US_AAPL << false << Suggestions{{"usAAPL", "苹果", "美股"}};
        // Just the part after the last dot is the exchange: `brk.b.n` becomes `BRK.B`. Cutting at
        // the first dot would leave `BRK`, a different code.
        QTest::newRow("first: a dot of the ticker's own")
            << FIRST_US_BRK_B << false << Suggestions{{"usBRK.B", "伯克希尔b", "美股"}};
        // The kind ZS does not exclude a record by itself: with market `sh` it is kept as 指数, as
        // the row "index" further down shows.
        QTest::newRow("first: an index in Hong Kong left out")
            << FIRST_HK_HSTECH << false << Suggestions{{"hk03032", "恒生科技etf", "港股"}};
        QTest::newRow("first: an index in the US left out")
            << FIRST_US_DJI << false << Suggestions{{"usDJIA", "道琼斯etfglobalx", "美股"}};
        // `N` in place of records is a proper answer, so the parser has to return an empty list
        // here, not a missing value.
        QTest::newRow("first: nothing matches") << FIRST_NO_MATCH << false << Suggestions{};
        // The mainland record brings its prefix in the fourth field, `sh688047`. The Hong Kong one
        // repeats the bare `02186` there, so `hk` has to come from its type 31.
        QTest::newRow("second: STAR and Hong Kong")
            << SECOND_STAR_AND_HONG_KONG << true
            << Suggestions{{"sh688047", "龙芯中科", "沪A"}, {"hk02186", "绿叶制药", "港股"}};
        QTest::newRow("second: a fund left out") << SECOND_FUND << true << Suggestions{};
        // Twelve records, four kept. Type alone is not enough: 苹果 and 纳斯达克 are both 41, and the
        // index with its leading dot, `.ixic`, is dropped. Names do not decide either, as 沪深300
        // appears as the future `if0` and as `sh000300`, and just the latter stays.
        QTest::newRow("second: every type") << SECOND_EVERY_TYPE << true
                                            << Suggestions{{"sh000300", "沪深300", "指数"},
                                                           {"hk00700", "腾讯控股", "港股"},
                                                           {"usAAPL", "苹果", "美股"},
                                                           {"sh510050", "上证50ETF华夏", "ETF"}};
        // Quotes with nothing between them are an answer without matches, unlike the zero-length
        // reply further down, which is no answer at all.
        QTest::newRow("second: nothing matches")
            << QStringLiteral("var suggestvalue=\"\";") << true << Suggestions{};
    }
    void reads_recorded_replies() {
        QFETCH(QString, reply);
        QFETCH(bool, second_source);
        QFETCH(Suggestions, expected);
        const std::optional<Suggestions> read = second_source
                                                    ? parse_second_source_suggestions(reply)
                                                    : parse_first_source_suggestions(reply);
        // QVERIFY leaves the function when it fails, so the dereference below is not reached with
        // an empty optional.
        QVERIFY(read.has_value());
        QCOMPARE(*read, expected);
    }

    // Each market and kind of the first source, one record at a time.
    void maps_each_market_and_kind_data() {
        // String literals streamed into a row arrive as QString, which is why the column is
        // declared so.
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("code");  // empty: left out
        QTest::addColumn<QString>("kind");
        QTest::newRow("Shanghai") << first_record("sh", "600519", "GP-A") << "sh600519"
                                  << "沪A";
        // The longer kinds GP-A-KCB and GP-A-CYB get the same label as plain GP-A; the market
        // alone picks 沪A or 深A.
        QTest::newRow("STAR Market") << first_record("sh", "688981", "GP-A-KCB") << "sh688981"
                                     << "沪A";
        QTest::newRow("ChiNext") << first_record("sz", "300750", "GP-A-CYB") << "sz300750"
                                 << "深A";
        QTest::newRow("Beijing") << first_record("bj", "920118", "GP-A") << "bj920118"
                                 << "北A";
        QTest::newRow("index") << first_record("sh", "000001", "ZS") << "sh000001"
                               << "指数";
        QTest::newRow("ETF") << first_record("sz", "159915", "ETF") << "sz159915"
                             << "ETF";
        QTest::newRow("bond") << first_record("sh", "113050", "ZQ") << "sh113050"
                              << "债券";
        QTest::newRow("Hong Kong") << first_record("hk", "00700", "GP") << "hk00700"
                                   << "港股";
        QTest::newRow("US") << first_record("us", "aapl.oq", "GP") << "usAAPL"
                            << "美股";
        // Market and six-digit code are both acceptable here, so the kind is what leaves the
        // record out.
        QTest::newRow("LOF") << first_record("sz", "161725", "LOF") << ""
                             << "";
        QTest::newRow("fund") << first_record("jj", "000001", "KJ") << ""
                              << "";
        QTest::newRow("warrant") << first_record("hk", "13005", "QZ") << ""
                                 << "";
        // Five digits are right for `hk` but not for `sh`: the expected length depends on the
        // market.
        QTest::newRow("five digits on the mainland") << first_record("sh", "60051", "GP-A") << ""
                                                     << "";
        // Market names are matched by exact case, whereas US tickers are accepted in lower case
        // and converted.
        QTest::newRow("upper-case market") << first_record("SH", "600519", "GP-A") << ""
                                           << "";
        // The name is missing, so the remaining fields move up one place and GP-A stands where the
        // fourth field belongs, with no fifth field to give a kind.
        QTest::newRow("too few fields") << QStringLiteral("v_hint=\"sh~600519~gzmt~GP-A\";") << ""
                                        << "";
    }
    void maps_each_market_and_kind() {
        QFETCH(QString, reply);
        QFETCH(QString, code);
        QFETCH(QString, kind);
        // value() throws if the parser refuses the reply. Rows that expect nothing therefore also
        // check that an unusable record empties the list without making the whole reply invalid.
        const Suggestions read = parse_first_source_suggestions(reply).value();
        QCOMPARE(read.size(), code.isEmpty() ? 0 : 1);
        // first() needs a non-empty list; the size check above has already ended the test if a
        // wanted record is missing.
        if (!code.isEmpty()) {
            QCOMPARE(read.first().code, code);
            QCOMPARE(read.first().kind, kind);
        }
    }

    // The second source's type 11 holds stocks and indices alike: the code tells them apart.
    void tells_the_second_sources_indices_and_b_shares_by_code_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("kind");  // empty: left out
        QTest::newRow("Shanghai index") << "sh000001"
                                        << "指数";
        QTest::newRow("Shenzhen index") << "sz399001"
                                        << "指数";
        // Same digits as the Shanghai index above but a stock here, so the prefix has to be read
        // together with the number.
        QTest::newRow("Shenzhen stock 000001") << "sz000001"
                                               << "深A";
        QTest::newRow("Beijing") << "bj430047"
                                 << "北A";
        // B shares carry the same type 11 as the other rows, so the code is all that can leave
        // them out.
        QTest::newRow("Shanghai B share") << "sh900901"
                                          << "";
        QTest::newRow("Shenzhen B share") << "sz200002"
                                          << "";
    }
    void tells_the_second_sources_indices_and_b_shares_by_code() {
        QFETCH(QString, code);
        QFETCH(QString, kind);
        // mid(2) removes the market prefix: `sh000001` fills the third field as `000001` and the
        // fourth in full.
        const QString reply = QStringLiteral("var suggestvalue=\"名,11,%1,%2,名,,名,99,1,,,\";")
                                  .arg(code.mid(2), code);
        const Suggestions read = parse_second_source_suggestions(reply).value();
        // A null QString compares equal to the row's empty text, so one comparison covers both the
        // kept and the left-out codes.
        QCOMPARE(read.isEmpty() ? QString() : read.first().kind, kind);
    }

    void keeps_each_code_once_and_ten_at_most() {
        QStringList records;
        // n / 2 runs from 0 to 14, giving fifteen stocks in thirty records. Padding to two digits
        // matters: 9 must become `09` to make the six-digit `600009`, as a shorter code would be
        // left out.
        for (int n = 0; n < 30; ++n) {
            // Every stock twice in a row.
            const QString record =
                QStringLiteral("sh~6000%1~\\u540d~m~GP-A").arg(n / 2, 2, 10, QChar('0'));
            records << record;
        }
        const Suggestions read =
            parse_first_source_suggestions("v_hint=\"" + records.join('^') + "\";").value();
        QCOMPARE(read.size(), MAX_SUGGESTIONS);
        QCOMPARE(read.first().code, QStringLiteral("sh600000"));
        // Repeats must not use up the limit. If they were counted before being removed, the first
        // ten records would hold five stocks and the list would end at sh600004.
        QCOMPARE(read.last().code, QStringLiteral("sh600009"));
    }

    void names_are_read_safely_data() {
        QTest::addColumn<QString>("escaped");
        QTest::addColumn<QString>("name");
        // Two escapes form one character: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Decoding each
        // alone would give two halves that are not valid text.
        QTest::newRow("pair of surrogates") << "\\ud83d\\ude00A" << QStringLiteral("\U0001F600A");
        // Half a pair becomes the replacement character U+FFFD, and the letter after it must
        // survive.
        QTest::newRow("lone high surrogate") << "\\ud83dA" << QStringLiteral("\uFFFDA");
        QTest::newRow("lone low surrogate") << "A\\ude00" << QStringLiteral("A\uFFFD");
        // With fewer than four hex digits the text stays exactly as it came, backslash included,
        // and the record is still kept.
        QTest::newRow("short escape kept") << "A\\u12"
                                           << "A\\u12";
        QTest::newRow("not hex kept") << "\\uZZZZ"
                                      << "\\uZZZZ";
        QTest::newRow("upper-case hex") << "\\u8D35" << QStringLiteral("贵");
        // The controls arrive as escapes, so cleaning has to follow decoding; done earlier, it
        // would see harmless ASCII and let U+202E through. The outer spaces go too.
        QTest::newRow("controls and overrides removed")
            << " \\u202e\\u8d35\\u0007 " << QStringLiteral("贵");
    }
    void names_are_read_safely() {
        QFETCH(QString, escaped);
        QFETCH(QString, name);
        const QString reply = "v_hint=\"sh~600519~" + escaped + "~gzmt~GP-A\";";
        // value(0) yields a default Suggestion when the list is empty, so a wrongly dropped record
        // shows up as a name mismatch and not as an out-of-range access.
        QCOMPARE(parse_first_source_suggestions(reply).value().value(0).name, name);
    }

    void replies_of_another_form_are_no_answer_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("second_source");
        QTest::newRow("first: HTML page") << "<html><body>502</body></html>" << false;
        // The single record has all five fields, yet without the closing quote the reply is
        // refused whole: a cut-off transfer must not pass for a complete list.
        QTest::newRow("first: unclosed") << "v_hint=\"sh~600519~\\u8d35~gzmt~GP-A" << false;
        // Both sources wrap their records in a quoted assignment, so each parser has to insist on
        // its own variable name; this row and the last one check that in both directions.
        QTest::newRow("first: the second's form") << SECOND_STAR_AND_HONG_KONG << false;
        QTest::newRow("second: empty body") << "" << true;
        QTest::newRow("second: unclosed") << "var suggestvalue=\"苹果,41,aapl,aapl" << true;
        QTest::newRow("second: the first's form") << FIRST_US_AAPL << true;
    }
    void replies_of_another_form_are_no_answer() {
        QFETCH(QString, reply);
        QFETCH(bool, second_source);
        const std::optional<Suggestions> read = second_source
                                                    ? parse_second_source_suggestions(reply)
                                                    : parse_first_source_suggestions(reply);
        // An empty list would be wrong here: it would tell the caller that the source had answered
        // and found nothing.
        QVERIFY(!read.has_value());
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display. The moc include
// has to follow the class, as Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestSuggestion)
#include "test_suggestion.moc"
