/*
 * Checks decode_gbk() against byte strings whose text is known: single bytes, pairs, four-byte
 * sequences and input that is broken or cut short. Table-driven cases run through one comparison
 * each, and cases that need the system's GB18030 table are kept apart so they can be skipped where
 * it is missing. Two sweeps follow, one over the whole two-byte range and one over the simulator's
 * stock names. The cases share no state, so their order does not matter.
 */
#include <QTest>

#include "market/gbk.h"
#include "sim_stocks.h"

namespace {

// Takes int values because bytes above 0x7F do not fit a signed char in a braced list. Appending
// one char at a time also keeps 0x00, where a C string would end.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray made;
    for (int value : values) {
        made.append(static_cast<char>(value));
    }
    return made;
}

}  // namespace

class TestGbk : public QObject {
    Q_OBJECT

private slots:
    void decodes_byte_strings_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty") << QByteArray() << QString();
        // The length 4 is needed because fromUtf16 without one stops at U+0000.
        QTest::newRow("ascii with control bytes")
            << bytes({0x41, 0x00, 0x7F, 0x7E}) << QString::fromUtf16(u"A\u0000\u007F~", 4);
        QTest::newRow("long ascii runs around a pair")
            << QByteArray("v_sh600577=\"1~\xBE\xAB~600577~6.12~\xD6")
            << QString::fromUtf16(u"v_sh600577=\"1~精~600577~6.12~\uFFFD");
        QTest::newRow("two-byte name")
            << bytes({0xBE, 0xAB, 0xB4, 0xEF}) << QString::fromUtf16(u"精达");
        QTest::newRow("full-width letter")
            << bytes({0xCD, 0xF2, 0xBF, 0xC6, 0xA3, 0xC1}) << QString::fromUtf16(u"万科Ａ");
        QTest::newRow("trail byte below 0x7F") << bytes({0x81, 0x40}) << QString::fromUtf16(u"丂");
        QTest::newRow("0x80 and 0xFF alone")
            << bytes({0x80, 0x41, 0xFF}) << QString::fromUtf16(u"\uFFFDA\uFFFD");
        // BE AB gives 精, FF and 80 give one U+FFFD each, 81 58 gives U+4E46, and the A1 left
        // without a trail gives the last U+FFFD.
        QTest::newRow("mixed valid and invalid")
            << bytes({0xBE, 0xAB, 0xFF, 0x80, 0x81, 0x58, 0xA1})
            << QString::fromUtf16(u"精\uFFFD\uFFFD\u4E46\uFFFD");
        QTest::newRow("lead cut off at the end")
            << bytes({0x41, 0xD6}) << QString::fromUtf16(u"A\uFFFD");
        // The closing quote of an entry must survive a broken lead before it.
        QTest::newRow("ascii trail is read again")
            << bytes({0xD6, 0x22, 0x3B}) << QString::fromUtf16(u"\uFFFD\";");
        QTest::newRow("0xFF trail goes with its lead")
            << bytes({0xD6, 0xFF, 0x41}) << QString::fromUtf16(u"\uFFFDA");
        QTest::newRow("four-byte, first supplementary")
            << bytes({0x90, 0x30, 0x81, 0x30}) << QString::fromUcs4(U"\U00010000");
        // From 90 30 81 30 on, a step in each byte counts 12600, 1260, 10 and 1: 5*12600 + 2*1260
        // + 1*10 + 6 = 65536, which added to U+10000 gives U+20000.
        QTest::newRow("four-byte, CJK extension B")
            << bytes({0x95, 0x32, 0x82, 0x36}) << QString::fromUcs4(U"\U00020000");
        QTest::newRow("four-byte, last code point")
            << bytes({0xE3, 0x32, 0x9A, 0x35}) << QString::fromUcs4(U"\U0010FFFF");
        QTest::newRow("four-byte, between the ranges")
            << bytes({0x84, 0x31, 0xA5, 0x30, 0x41}) << QString::fromUtf16(u"\uFFFDA");
        // One step past U+10FFFF: the four bytes are well formed but name no character, so they go
        // together as one U+FFFD.
        QTest::newRow("four-byte, past the last")
            << bytes({0xE3, 0x32, 0x9A, 0x36}) << QString::fromUtf16(u"\uFFFD");
        QTest::newRow("four-byte cut after two")
            << bytes({0x41, 0x81, 0x30}) << QString::fromUtf16(u"A\uFFFD");
        QTest::newRow("four-byte cut after three")
            << bytes({0x41, 0x81, 0x30, 0x81}) << QString::fromUtf16(u"A\uFFFD");
        // 0x41 cannot be a third byte, so only the lead is replaced and 0x30 is read again as the
        // digit 0. When the input ends early, as in the rows above, the 0x30 is lost with its
        // lead.
        QTest::newRow("four-byte with a bad third")
            << bytes({0x81, 0x30, 0x41}) << QString::fromUtf16(u"\uFFFD0A");
        QTest::newRow("four-byte with a bad fourth")
            << bytes({0x81, 0x30, 0x81, 0xFF}) << QString::fromUtf16(u"\uFFFD0\uFFFD");
    }
    void decodes_byte_strings() {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        QCOMPARE(decode_gbk(input), expected);
    }

    // These come from the system's GB18030 table, which GBK's lacks.
    void decodes_with_the_gb18030_table_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("euro as a pair") << bytes({0xA2, 0xE3}) << QString::fromUtf16(u"€");
        QTest::newRow("four-byte, first of the BMP")
            << bytes({0x81, 0x30, 0x81, 0x30}) << QString::fromUtf16(u"\u0080");
        QTest::newRow("four-byte, last of the BMP")
            << bytes({0x84, 0x31, 0xA4, 0x39}) << QString::fromUtf16(u"\uFFFF");
    }

    void decodes_with_the_gb18030_table() {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        if (!gbk_decodes_gb18030()) {
            QSKIP("this system has no GB18030 table (a Windows without code page 54936)");
        }
        QCOMPARE(decode_gbk(input), expected);
    }

    // Every valid pair is one character: no pair is split, merged or dropped.
    void every_pair_is_one_character() {
        QByteArray all;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail != 0x7F) {
                    all.append(static_cast<char>(lead)).append(static_cast<char>(trail));
                }
            }
        }
        const QString text = decode_gbk(all);
        // 126 leads times 190 trails (0x40 to 0xFE without 0x7F) make 23940. size() counts UTF-16
        // units, so a pair that decoded to a surrogate pair would also break the count.
        QCOMPARE(text.size(), 23940);
        QVERIFY(!text.contains(QChar(u'\uFFFD')));
    }

    // The simulator's names were encoded by hand; they must come back exactly.
    void decodes_the_simulators_names() {
        for (const SimStock& stock : sim_stocks()) {
            QCOMPARE(decode_gbk(stock.name_gbk), stock.name);
        }
    }
};

QTEST_GUILESS_MAIN(TestGbk)
#include "test_gbk.moc"
