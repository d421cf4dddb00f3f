/*
 * Checks that Qt's Chinese translation is found, installed and visible in a status a user reads.
 * The translator is installed once on the application object, and the later tests depend on it.
 * The last test runs a real monitor and fetcher against a closed local port.
 */
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include "base/qt_translation.h"
#include "market/monitor.h"
#include "market/quote_fetcher.h"
#include "support/scoped_env.h"

// Qt's own texts that a user meets: network errors in the status line, the recorder's prompt,
// the standard buttons.
class TestQtTranslation final : public QObject {
    Q_OBJECT

private slots:
    void a_folder_beside_the_program_comes_first() {
        const QStringList dirs = qt_translation_dirs();
        QCOMPARE(dirs.size(), 2);
        QCOMPARE(dirs.first(), QCoreApplication::applicationDirPath() + "/translations");
    }

    // QtTest runs initTestCase before the other tests wherever it is declared.
    void initTestCase() { QVERIFY(install_qt_translation(*QCoreApplication::instance())); }

    void qt_texts_read_in_chinese() {
        QCOMPARE(QCoreApplication::translate("QAbstractSocket", "Connection refused"),
                 QStringLiteral("连接被拒绝"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        // translate() returns the source text when it finds no translation, so a difference proves
        // that one exists.
        QVERIFY(QCoreApplication::translate("QKeySequenceEdit", "Press shortcut") !=
                QStringLiteral("Press shortcut"));
    }

    void a_stopped_provider_is_reported_in_chinese() {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        // The system picked this free port, so closing the server leaves an address that refuses
        // connections.
        const quint16 port = probe.serverPort();
        probe.close();  // nobody listens there any more
        ScopedEnv endpoint(QUOTE_ENDPOINT_ENV, "http://127.0.0.1:" + QByteArray::number(port));
        QuoteFetcher fetcher;
        // Declared after the fetcher it points to, so it is destroyed first.
        QuoteMonitor monitor(&fetcher, 4);
        monitor.set_codes({QStringLiteral("sh600519")});
        // Attached before start(), so that the first status is not missed.
        QSignalSpy statuses(&monitor, &QuoteMonitor::status_changed);
        monitor.start();
        // "正在刷新行情…" first, then the failure with Qt's reason.
        const auto last_status = [&statuses] {
            return statuses.isEmpty() ? QString() : statuses.constLast().first().toString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(last_status(),
                                  QStringLiteral("行情获取失败（第 1 次）：连接被拒绝"), 5000);
        monitor.stop();
    }
};

QTEST_GUILESS_MAIN(TestQtTranslation)
#include "test_qt_translation.moc"
