/*
 * Checks how a quote turns its raw provider strings into the texts shown, and how a snapshot holds
 * several quotes. Values stay strings throughout: display adds a plus sign, a percent sign or a
 * placeholder, but does not round or reformat the digits. The remaining cases fix the order and
 * labels of the fields and what is left after a quote is removed.
 */
#include <QTest>

#include "market/quote.h"

namespace {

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
    void display_texts_data() {
        // The first two columns are the raw strings stored in the quote, the last two are what
        // field() makes of them.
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
        // A missing value becomes two dashes, and the percent sign is still added, giving "--%".
        // Blanks alone count as missing too.
        QTest::newRow("empty") << ""
                               << ""
                               << "--"
                               << "--%";
        QTest::newRow("blank") << "  "
                               << " "
                               << "--"
                               << "--%";
        // Negative zero keeps the minus it came with, because no sign is added or taken away for a
        // value equal to zero.
        QTest::newRow("negative zero") << "-0.00"
                                       << "-0"
                                       << "-0.00"
                                       << "-0%";
        // The sign follows the numeric value while the text is kept: 0.001 is above zero and gets
        // a plus, and "5." keeps its bare point.
        QTest::newRow("tiny and bare point") << "0.001"
                                             << "5."
                                             << "+0.001"
                                             << "+5.%";
        QTest::newRow("other number forms") << "1e2"
                                            << "-1e-2"
                                            << "+1e2"
                                            << "-1e-2%";
        // Text that does not parse as a number gets no plus and is passed through as it came, with
        // the percent sign still added in the second column.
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
        // The two letters of the market are dropped for display, so sh600577 shows as 600577.
        QCOMPARE(quote.field(u"code"), QString("600577"));
        QCOMPARE(quote.field(u"price"), QString("10.500"));
        // A name that is not a known field gives an empty text.
        QCOMPARE(quote.field(u"volume"), QString());
    }

    void field_order_and_labels() {
        // Labels are looked up by these names, so a change of order here also changes the order of
        // the labels compared below.
        QCOMPARE(FIELD_ORDER, QStringList({"name", "code", "price", "change", "change_pct"}));
        QStringList labels;
        for (const QString& name : FIELD_ORDER) {
            labels.append(field_label(name));
        }
        QCOMPARE(labels, QStringList({"股票名称", "股票代码", "现价", "涨跌额", "涨跌幅"}));
    }

    void snapshot_remove_keeps_the_order() {
        QuoteSnapshot quotes;
        for (const auto& [code, name] :
             {std::pair{"sh600000", "A"}, std::pair{"sz000001", "B"}, std::pair{"bj920001", "C"}}) {
            Quote quote;
            quote.code = code;
            quote.name = name;
            quotes.insert(quote);
        }
        // The middle entry is removed on purpose: bj920001 moves from position 2 to 1, so looking
        // it up afterwards would expose an index that was not adjusted.
        quotes.remove("sz000001");
        QCOMPARE(quotes.codes(), QStringList({"sh600000", "bj920001"}));
        QCOMPARE(quotes.find("bj920001")->name, QString("C"));
        QVERIFY(!quotes.contains("sz000001"));
    }
};

QTEST_GUILESS_MAIN(TestQuote)
#include "test_quote.moc"
