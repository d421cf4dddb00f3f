/*
 * Checks that the logging categories are silent by default and that a failed save speaks once the
 * filter rules ask for it. Messages pass through a replaced Qt message handler into one shared
 * list, emptied before each test.
 */
#include <QDir>
#include <QLoggingCategory>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "base/logging.h"
#include "config/store.h"

namespace {

QStringList captured;

// Category and text are joined with a blank, so one startsWith check covers both. Qt takes a plain
// function here, which is why the list lives outside the class.
void capture(QtMsgType, const QMessageLogContext& context, const QString& message) {
    captured.append(QString::fromLatin1(context.category) + QLatin1Char(' ') + message);
}

}  // namespace

class TestLogging : public QObject {
    Q_OBJECT

private slots:
    void init() { captured.clear(); }

    void the_categories_are_quiet_by_default() {
        for (const QLoggingCategory* category :
             {&log_config(), &log_net(), &log_hotkey(), &log_autostart()}) {
            QVERIFY2(!category->isDebugEnabled() && !category->isInfoEnabled(),
                     category->categoryName());
        }
    }

    // A failure the user may never see is written only once the rules ask for it.
    void a_failed_save_is_logged_when_the_rules_ask() {
        QTemporaryDir dir;
        ConfigStore store(dir.filePath("config.json"));
        store.load();
        // A folder at the temporary name keeps the save from writing its file there.
        QVERIFY(QDir().mkpath(dir.filePath("config.json.tmp/blocker")));
        const QtMessageHandler previous = qInstallMessageHandler(capture);

        QVERIFY(!store.save());
        const QStringList quiet = captured;
        QLoggingCategory::setFilterRules(QStringLiteral("lanmoor.*=true"));
        QVERIFY(!store.save());
        // Rules and handler are process-wide, so they are put back before the checks below: a
        // failing QVERIFY returns at once.
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous);

        QVERIFY(quiet.isEmpty());
        QCOMPARE(captured.size(), 1);
        QVERIFY(captured[0].startsWith("lanmoor.config could not save"));
        QVERIFY(captured[0].contains(store.last_save_error()));
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "test_logging.moc"
