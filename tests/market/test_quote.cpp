#include <QTest>

#include "market/quote.h"

namespace {

// One provider entry with `count` fields, the read positions filled from the arguments.
QString entry(const QString& code, const QString& name, const QString& price,
              const QString& change = "0.12", const QString& change_pct = "1.23", int count = 88) {
    QStringList fields(count, "0");
    fields[0] = "1";
    fields[IDX_NAME] = name;
    fields[IDX_CODE] = code.mid(2);
    fields[IDX_PRICE] = price;
    fields[IDX_PREV_CLOSE] = "10.00";
    fields[IDX_OPEN] = "10.05";
    fields[IDX_TIME] = "20261019153000";
    if (count > IDX_CHANGE) {
        fields[IDX_CHANGE] = change;
    }
    if (count > IDX_CHANGE_PCT) {
        fields[IDX_CHANGE_PCT] = change_pct;
    }
    return QStringLiteral("v_%1=\"%2\";\n").arg(code, fields.join('~'));
}

Quote quote_with(const QString& change, const QString& change_pct) {
    Quote quote;
    quote.code = "sh600577";
    quote.change = change;
    quote.change_pct = change_pct;
    return quote;
}

}  // namespace

class TestQuote : public QObject {
    Q_OBJECT

private slots:
    void parses_entries_in_order_with_their_fields() {
        const QString reply = entry("sh600577", "精达股份", "4.560") +
                              entry("sz000001", "平安银行", "11.20", "-0.05", "-0.44");
        const QuoteSnapshot quotes = parse_quotes(reply);
        QCOMPARE(quotes.codes(), QStringList({"sh600577", "sz000001"}));
        const Quote* first = quotes.find("sh600577");
        QVERIFY(first);
        QCOMPARE(first->name, QString("精达股份"));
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
        QTest::newRow("33 fields read")
            << entry("sh600000", "A", "1", "0", "0", 33) << QStringList{"sh600000"};
        QTest::newRow("32 fields skipped")
            << entry("sh600000", "A", "1", "0", "0", 32) << QStringList{};
        QTest::newRow("empty body") << "v_sh600000=\"\";" << QStringList{};
        QTest::newRow("upper-case market") << entry("SH600000", "A", "1") << QStringList{};
        QTest::newRow("unclosed body") << "v_sh600000=\"1~2~3" << QStringList{};
        QTest::newRow("none match between entries")
            << entry("sh600000", "A", "1") + "v_pv_none_match=\"1\";" +
                   entry("bj920001", "B", "2", "0", "0", 87)
            << QStringList{"sh600000", "bj920001"};
        QTest::newRow("entries on one line")
            << QString(entry("sh600000", "A", "1") + entry("sz000002", "B", "2")).remove('\n')
            << QStringList{"sh600000", "sz000002"};
    }
    void skips_what_does_not_fit_the_entry_pattern() {
        QFETCH(QString, reply);
        QFETCH(QStringList, codes);
        QCOMPARE(parse_quotes(reply).codes(), codes);
    }

    void a_body_may_span_a_line_break() {
        QString reply = entry("sh600000", "A", "1");
        reply.replace("~0~0~", "~0\n~0~");
        QCOMPARE(parse_quotes(reply).codes(), QStringList{"sh600000"});
    }

    void a_repeated_code_takes_the_later_values_at_the_first_place() {
        const QString reply = entry("sh600000", "Old", "1") + entry("sz000001", "B", "2") +
                              entry("sh600000", "New", "3");
        const QuoteSnapshot quotes = parse_quotes(reply);
        QCOMPARE(quotes.codes(), QStringList({"sh600000", "sz000001"}));
        QCOMPARE(quotes.find("sh600000")->name, QString("New"));
    }

    void values_are_trimmed_texts() {
        const QuoteSnapshot quotes = parse_quotes(entry("sh600000", " 浦发银行 ", " 10.500 "));
        QCOMPARE(quotes.find("sh600000")->name, QString("浦发银行"));
        QCOMPARE(quotes.find("sh600000")->price, QString("10.500"));
    }

    void display_texts_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("change_pct");
        QTest::addColumn<QString>("change_text");
        QTest::addColumn<QString>("change_pct_text");
        QTest::newRow("positive") << "0.12"
                                  << "1.23"
                                  << "+0.12"
                                  << "+1.23%";
        QTest::newRow("negative") << "-0.12"
                                  << "-0.50"
                                  << "-0.12"
                                  << "-0.50%";
        QTest::newRow("zero has no sign") << "0.00"
                                          << "0.00"
                                          << "0.00"
                                          << "0.00%";
        QTest::newRow("empty") << ""
                               << ""
                               << "--"
                               << "--%";
        QTest::newRow("blank") << "  "
                               << " "
                               << "--"
                               << "--%";
        QTest::newRow("negative zero") << "-0.00"
                                       << "-0"
                                       << "-0.00"
                                       << "-0%";
        QTest::newRow("tiny and bare point") << "0.001"
                                             << "5."
                                             << "+0.001"
                                             << "+5.%";
        QTest::newRow("other number forms") << "1e2"
                                            << "-1e-2"
                                            << "+1e2"
                                            << "-1e-2%";
        QTest::newRow("points only") << "."
                                     << "1.2.3"
                                     << "."
                                     << "1.2.3%";
        QTest::newRow("not a number") << "abc"
                                      << "n/a"
                                      << "abc"
                                      << "n/a%";
    }
    void display_texts() {
        QFETCH(QString, change);
        QFETCH(QString, change_pct);
        QFETCH(QString, change_text);
        QFETCH(QString, change_pct_text);
        const Quote quote = quote_with(change, change_pct);
        QCOMPARE(quote.field(u"change"), change_text);
        QCOMPARE(quote.field(u"change_pct"), change_pct_text);
    }

    void code_and_price_display() {
        Quote quote = quote_with("0", "0");
        quote.price = "10.500";
        QCOMPARE(quote.field(u"code"), QString("600577"));
        QCOMPARE(quote.field(u"price"), QString("10.500"));
        QCOMPARE(quote.field(u"volume"), QString());
    }

    void field_order_and_labels() {
        QCOMPARE(FIELD_ORDER, QStringList({"name", "code", "price", "change", "change_pct"}));
        QStringList labels;
        for (const QString& name : FIELD_ORDER) {
            labels.append(field_label(name));
        }
        QCOMPARE(labels, QStringList({"股票名称", "股票代码", "现价", "涨跌额", "涨跌幅"}));
    }

    void snapshot_remove_keeps_the_order() {
        QuoteSnapshot quotes =
            parse_quotes(entry("sh600000", "A", "1") + entry("sz000001", "B", "2") +
                         entry("bj920001", "C", "3", "0", "0", 87));
        quotes.remove("sz000001");
        QCOMPARE(quotes.codes(), QStringList({"sh600000", "bj920001"}));
        QCOMPARE(quotes.find("bj920001")->name, QString("C"));
        QVERIFY(!quotes.contains("sz000001"));
    }
};

QTEST_GUILESS_MAIN(TestQuote)
#include "test_quote.moc"
