/*
 * Checks when a release record leads to a notice and what that notice says. update_notice_for()
 * takes the record, the version text announced last time and the current version, and returns
 * either a notice or nothing. One table covers the version rules and another decides which
 * addresses may be opened; the remaining tests compare the notice's text. The tests share no
 * state, and several leave the current version to its default.
 */
#include <QTest>

#include "update/update_notice.h"

namespace {

// The defaults give a web address and no note, so a test names only the parts it is about.
ReleaseRecord record_of(const QString& version, const QString& url = "https://example.com/new.zip",
                        const QString& note = "") {
    return ReleaseRecord{version, url, note};
}

}  // namespace

class TestUpdateNotice : public QObject {
    Q_OBJECT

private slots:
    // Which records are announced, given what was announced last time.
    void announced_data() {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("dismissed");
        QTest::addColumn<bool>("announced");
        // Pieces compare as numbers: 10 is above 9, although "1.0.10" sorts before "1.0.9" as
        // text.
        QTest::newRow("numbers, not texts") << "1.0.10"
                                            << "1.0.9"
                                            << "" << true;
        // The shorter version is filled up with zeros, so 1.0 equals 1.0.0 and is not newer.
        QTest::newRow("padded equal") << "1.0"
                                      << "1.0.0"
                                      << "" << false;
        QTest::newRow("one more piece") << "1.0.0.1"
                                        << "1.0.0"
                                        << "" << true;
        QTest::newRow("zero") << "0"
                              << "1.0.0"
                              << "" << false;
        QTest::newRow("zeros") << "0.0"
                               << "1.0.0"
                               << "" << false;
        QTest::newRow("bare v") << "v"
                                << "1.0.0"
                                << "" << false;
        QTest::newRow("no version") << ""
                                    << "1.0.0"
                                    << "" << false;
        // Unlike semantic versioning, where a pre-release comes before its release, the suffix
        // makes this version newer than 1.0.0.
        QTest::newRow("beta counts as patch") << "1.0.0-beta2"
                                              << "1.0.0"
                                              << "" << true;
        // Newer than the current version, yet silent because the same text was announced before.
        QTest::newRow("same version again") << "1.1"
                                            << "1.0.0"
                                            << "1.1" << false;
        // The version announced last time is compared as text, so "v1.1" and "1.1" are different
        // even though their numbers agree.
        QTest::newRow("v1.1 after 1.1: the text differs") << "v1.1"
                                                          << "1.0.0"
                                                          << "1.1" << true;
        // The dismissed version is not a lower limit. 1.1.0 is below the dismissed 1.2.0 but still
        // above the current 1.0.0, so it is announced.
        QTest::newRow("back to 1.1.0 after 1.2.0") << "1.1.0"
                                                   << "1.0.0"
                                                   << "1.2.0" << true;
        // 6 characters, 57 zeros and a final 1 make exactly 64. The last piece has the value 1,
        // which puts the version above 1.0.0.
        QTest::newRow("64 characters are a version") << "1.0.0." + QString(57, u'0') + "1"
                                                     << "1.0.0"
                                                     << "" << true;
        // 2 + 63 = 65 characters. By its numbers it would be newer than 1.0.0, so only the length
        // rules it out.
        QTest::newRow("65 characters are none") << "2." + QString(63, u'0') << "1.0.0"
                                                << "" << false;
        // The blanks are dropped before the comparison with the dismissed text; otherwise " 1.1 "
        // would differ from "1.1" and be announced again.
        QTest::newRow("blanks around the remote version") << " 1.1 "
                                                          << "1.0.0"
                                                          << "1.1" << false;
    }
    void announced() {
        QFETCH(QString, remote);
        QFETCH(QString, current);
        QFETCH(QString, dismissed);
        QFETCH(bool, announced);
        // The dismissed version comes before the current one here, the reverse of the table's
        // columns. Both are texts, so swapping them would still compile.
        const auto notice = update_notice_for(record_of(remote), dismissed, current);
        QCOMPARE(notice.has_value(), announced);
        if (notice) {
            QCOMPARE(notice->remote_version, remote.trimmed());
        }
    }

    void no_record_no_notice() { QVERIFY(!update_notice_for(std::nullopt, "").has_value()); }

    void text_with_notes_and_address() {
        const auto notice = update_notice_for(
            record_of("1.2.0", "https://example.com/1.2.0.zip", "修复行情偶尔不刷新\n更快启动"), "",
            "1.0.0");
        QVERIFY(notice);
        // The blocks are separated by an empty line, and the line break inside the note is kept.
        QCOMPARE(notice->text(), QStringLiteral("发现新版本 1.2.0（当前 1.0.0）。\n\n"
                                                "更新说明：\n修复行情偶尔不刷新\n更快启动\n\n"
                                                "下载地址：\nhttps://example.com/1.2.0.zip"));
        QCOMPARE(notice->download_url, QStringLiteral("https://example.com/1.2.0.zip"));
        QVERIFY(notice->offer_open);
    }

    void empty_notes_leave_out_their_block() {
        // A note of blanks alone counts as empty and takes its heading with it. The expected text
        // below holds only while the default current version is 1.0.0.
        const auto notice = update_notice_for(record_of("1.2.0", "http://example.com/x", " "), "");
        QVERIFY(notice);
        QCOMPARE(notice->text(), QStringLiteral("发现新版本 1.2.0（当前 1.0.0）。\n\n"
                                                "下载地址：\nhttp://example.com/x"));
    }

    // The notice still appears without an address: a placeholder takes the address's place in the
    // text, and opening is not offered.
    void empty_address_is_named_and_not_opened() {
        const auto notice = update_notice_for(record_of("1.2.0", ""), "");
        QVERIFY(notice);
        QVERIFY(notice->text().endsWith(QStringLiteral("下载地址：\n（管理员尚未设置）")));
        QVERIFY(!notice->offer_open);
    }

    // A downloaded record must not make the desktop open a file or a custom handler.
    void only_web_addresses_are_opened_data() {
        // Opening needs both an http or https scheme, in either case, and a host.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("offer_open");
        QTest::newRow("https") << "https://example.com/a.zip" << true;
        QTest::newRow("http") << "http://example.com/a.zip" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://example.com/a.zip" << true;
        QTest::newRow("local file") << "file:///C:/Windows/system32/calc.exe" << false;
        QTest::newRow("custom handler") << "ms-settings:privacy" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        // The scheme is allowed, but the third slash starts the path at once and leaves the host
        // empty.
        QTest::newRow("no host") << "http:///a.zip" << false;
        QTest::newRow("plain path") << "C:\\setup.exe" << false;
        QTest::newRow("bare words") << "请到官网下载" << false;
    }
    void only_web_addresses_are_opened() {
        QFETCH(QString, address);
        QFETCH(bool, offer_open);
        // 9.0 has to stay above the default current version, or there would be no notice to look
        // at.
        const auto notice = update_notice_for(record_of("9.0", address), "");
        QVERIFY(notice);
        QCOMPARE(notice->offer_open, offer_open);
        // An address that may not be opened is still shown, unchanged, as the last line, so the
        // user can read it.
        QVERIFY(notice->text().endsWith(u'\n' + address));
    }
};

// No widgets are created here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestUpdateNotice)
#include "test_update_notice.moc"
