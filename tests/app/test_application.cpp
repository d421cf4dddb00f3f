#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/application.h"
#include "config/window_state.h"
#include "market/monitor.h"
#include "market/quote_fetcher.h"
#include "platform/hotkey.h"
#include "quote_sim.h"
#include "support/files.h"
#include "support/kept_start_entry.h"
#include "support/scoped_env.h"
#include "support/window_rig.h"
#include "ui/floating/float_manager.h"
#include "ui/floating/float_window.h"
#include "ui/main_window.h"
#include "ui/tray_icon.h"

namespace {

// A configuration file in a temporary folder, the simulator as the provider, and the
// start-at-login entry kept out of the real home folder.
struct Setup {
    explicit Setup(const QByteArray& document) {
        QVERIFY(sim.listen());
        endpoint = std::make_unique<ScopedEnv>(QUOTE_ENDPOINT_ENV, sim.endpoint().toUtf8());
        path = dir.filePath(QStringLiteral("config.json"));
        QVERIFY(write_file(path, document));
    }
    QByteArray saved() const { return read_file(path); }

    QTemporaryDir dir;
    QString path;
    QuoteSimServer sim;
    std::unique_ptr<ScopedEnv> endpoint;
    KeptStartEntry start_entry{dir.filePath("xdg")};
};

}  // namespace

class TestApplication final : public QObject {
    Q_OBJECT

private slots:
    void start_shows_the_window_and_tells_whether_the_boss_key_works();
    void start_minimized_without_tray_shows_the_window();
    void start_reopens_windows_and_fetches_at_once();
    void shutdown_saves_only_a_change();
    void tray_quit_stops_saves_releases_and_ends_the_loop();
    void closing_the_window_without_tray_quits();
    void a_run_that_uses_no_alias_or_alert_leaves_the_file_unchanged();
    void an_alias_shows_from_the_start();
    void a_reply_ends_alike_whichever_takes_it_first_data();
    void a_reply_ends_alike_whichever_takes_it_first();
    void the_previous_days_close_fires_no_alert();
    void a_us_stock_is_judged_by_new_yorks_day();
    void the_schedule_follows_the_stored_interval();
    void the_end_of_the_session_saves_what_the_disk_lacks_and_the_quit_adds_nothing();
    void a_kept_window_place_is_used_only_where_it_can_be_reached_data();
    void a_kept_window_place_is_used_only_where_it_can_be_reached();
};

void TestApplication::start_shows_the_window_and_tells_whether_the_boss_key_works() {
    Setup setup("{}");
    Application program(*qApp, setup.path);
    QCOMPARE(QApplication::windowIcon().cacheKey(), program.window->windowIcon().cacheKey());
    program.start();
    QVERIFY(program.window->isVisible());
    const QString message = program.window->statusBar()->currentMessage();
#ifdef Q_OS_WIN
    // Windows gives every program system-wide keys: the boss key is taken, nothing to report.
    QVERIFY(program.hotkey->registered());
    QCOMPARE(message, QStringLiteral("就绪"));
#else
    // This platform offers no system-wide keys, so the boss key cannot be registered.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^老板键 Alt\\+` 未生效：.+。请在“悬浮窗设置”里更换$"))
            .match(message)
            .hasMatch(),
        qPrintable(message));
#endif
    QVERIFY(setup.sim.requests().isEmpty());  // an empty watch list asks for nothing
}

void TestApplication::start_minimized_without_tray_shows_the_window() {
#ifdef Q_OS_WIN
    QSKIP("A Windows desktop always has a notification area");
#endif
    // Hidden with no tray icon, the program could not be reached at all.
    Setup setup(R"({"start_minimized": true})");
    Application program(*qApp, setup.path);
    QVERIFY(!program.tray->visible());
    program.start();
    QVERIFY(program.window->isVisible());
    program.shutdown();
}

void TestApplication::start_reopens_windows_and_fetches_at_once() {
    Setup setup(R"({"stocks": ["sh600519", "sz300750"],
                    "windows": {"sh600519|price": {"open": true, "x": 50, "y": 60},
                                "sz300750|name": {"open": false}}})");
    Application program(*qApp, setup.path);
    program.start();
    QVERIFY(program.manager->is_open({"sh600519", "price"}));
    QVERIFY(!program.manager->is_open({"sz300750", "name"}));
    QTRY_COMPARE_WITH_TIMEOUT(setup.sim.requests().size(), 1, 5000);
    QCOMPARE(setup.sim.requests().first().codes(), (QStringList{"sh600519", "sz300750"}));
    QTRY_VERIFY_WITH_TIMEOUT(program.monitor->quotes().size() == 2, 5000);
    program.shutdown();
}

void TestApplication::shutdown_saves_only_a_change() {
    const QByteArray written_by_hand = R"({"stocks": ["sh600519"]})";
    Setup setup(written_by_hand);
    Application program(*qApp, setup.path);
    program.shutdown();
    QCOMPARE(setup.saved(), written_by_hand);

    program.config.data()["interval"] = 2;
    program.shutdown();
    QByteArray start("{\n  \"stocks\": [\n    \"sh600519\"\n  ],");
#ifdef Q_OS_WIN
    start.replace("\n", "\r\n");  // a text file of Windows
#endif
    QVERIFY2(setup.saved().startsWith(start), setup.saved().constData());
}

void TestApplication::tray_quit_stops_saves_releases_and_ends_the_loop() {
    Setup setup(R"({"stocks": ["sh600519"], "interval": 1})");
    Application program(*qApp, setup.path);
    auto* icon = program.tray->findChild<QSystemTrayIcon*>();
    icon->show();  // stands in for a tray host, which this platform lacks
    program.start();
    QTRY_VERIFY_WITH_TIMEOUT(!setup.sim.requests().isEmpty(), 5000);
    // Until the first reply is in: one still on its way at the quit would arm the next refresh
    // again, which the wait below would run (in the program the event loop has ended by then).
    QTRY_VERIFY_WITH_TIMEOUT(program.monitor->armed_delay_ms().has_value(), 5000);
    program.config.data()["interval"] = 2;  // changed in memory only: the quit must save it

    QAction* quit = icon->contextMenu()->actions().constLast();
    QCOMPARE(quit->text(), QStringLiteral("退出"));
    QTimer::singleShot(0, quit, &QAction::trigger);
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);

    QVERIFY(program.quitting());
    QVERIFY(!icon->isVisible());
    QVERIFY(!program.hotkey->registered());
    QVERIFY(read_json(setup.path)["interval"] == 2);
    // The refresh is stopped: no request follows within several intervals.
    const auto requests = setup.sim.requests().size();
    QTest::qWait(2500);
    QCOMPARE(setup.sim.requests().size(), requests);
}

void TestApplication::closing_the_window_without_tray_quits() {
#ifdef Q_OS_WIN
    QSKIP("A Windows desktop always has a notification area");
#endif
    Setup setup("{}");
    Application program(*qApp, setup.path);
    program.start();
    QTimer::singleShot(0, program.window.get(), [&] { program.window->close(); });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(program.quitting());
}

void TestApplication::a_run_that_uses_no_alias_or_alert_leaves_the_file_unchanged() {
    Setup setup("{}");
    {
        // The file as the program writes it, with a window to reopen and a key of a later version.
        ConfigStore writer(setup.path);
        writer.load();
        writer.data()["stocks"] = {"sh600519"};
        writer.data()["windows"]["sh600519|price"] = {{"open", true}, {"x", 50}, {"y", 60}};
        writer.data()["later"] = {{"kept", true}};
        QVERIFY(writer.save());
    }
    const QByteArray before = setup.saved();
    Application program(*qApp, setup.path);
    program.start();
    QTRY_VERIFY_WITH_TIMEOUT(program.monitor->quotes().size() == 1, 5000);
    program.shutdown();
    QCOMPARE(setup.saved(), before);
}

void TestApplication::an_alias_shows_from_the_start() {
    Setup setup(R"({"stocks": ["sh600519"], "aliases": {"sh600519": "甲"},
                    "windows": {"sh600519|name": {"open": true}}})");
    Application program(*qApp, setup.path);
    program.start();
    QTRY_VERIFY_WITH_TIMEOUT(program.monitor->quotes().size() == 1, 5000);
    auto* table = program.window->findChild<QTableWidget*>(QStringLiteral("quote_table"));
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("甲"));
    FloatWindow* name_window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<FloatWindow*>(widget); window && window->isVisible()) {
            name_window = window;
        }
    }
    QVERIFY(name_window);
    QCOMPARE(name_window->text(), QStringLiteral("甲"));
    program.shutdown();
}

// In the open's first minutes the provider still sends the previous day's close until a stock
// first trades: a level that close is beyond fires only once today's price reaches it.
void TestApplication::the_previous_days_close_fires_no_alert() {
    WindowRig rig(Json{{"stocks", {"sh600519"}}, {"alerts", {{"sh600519", {{"above", 1000}}}}}});
    rig.clock.set(china_date_time(QDate(2024, 1, 8), QTime(9, 16)));
    Quote quote = make_quote("sh600519", QStringLiteral("贵州茅台"), "1309.88");
    quote.time = QStringLiteral("20240105150000");  // Friday's close
    rig.reply(snapshot_of({quote}));
    QVERIFY2(!rig.status().contains(QStringLiteral("高于")), qPrintable(rig.status()));

    quote.time = QStringLiteral("20240108091600");
    rig.reply(snapshot_of({quote}));
    QCOMPARE(rig.status(), QStringLiteral("\u2068贵州茅台\u2069 现价 1309.88，高于 1000.00"));
}

void TestApplication::a_us_stock_is_judged_by_new_yorks_day() {
    WindowRig rig(Json{{"stocks", {"usAAPL"}}, {"alerts", {{"usAAPL", {{"above", 100}}}}}});
    // Monday 09:40 in New York, 22:40 in China: Friday's close is still all there is.
    rig.clock.set(china_date_time(QDate(2024, 1, 8), QTime(22, 40)));
    Quote quote = make_quote("usAAPL", QStringLiteral("苹果"), "185.14");
    quote.time = QStringLiteral("2024-01-05 16:00:00");
    rig.reply(snapshot_of({quote}));
    QVERIFY2(!rig.status().contains(QStringLiteral("高于")), qPrintable(rig.status()));

    // Past midnight in China the session runs on, still Monday in New York.
    rig.clock.set(china_date_time(QDate(2024, 1, 9), QTime(0, 30)));
    quote.time = QStringLiteral("2024-01-08 11:30:00");
    rig.reply(snapshot_of({quote}));
    QCOMPARE(rig.status(), QStringLiteral("\u2068苹果\u2069 现价 185.14，高于 100.00"));
}

void TestApplication::a_reply_ends_alike_whichever_takes_it_first_data() {
    QTest::addColumn<bool>("windows_first");
    QTest::newRow("table first, as in the program") << false;
    QTest::newRow("floating windows first") << true;
}

// The table and the floating windows take each reply through connections of their own: what
// either shows, with aliases, alerts, open marks and stale values, must not hang on their order.
void TestApplication::a_reply_ends_alike_whichever_takes_it_first() {
    QFETCH(bool, windows_first);
    WindowRig rig(
        Json{{"stocks", {"sh600519", "sz000001"}},
             {"aliases", {{"sh600519", "甲"}}},
             {"alerts", {{"sh600519", {{"above", 1000}}}}}},
        windows_first ? WindowRig::QuoteOrder::WindowsFirst : WindowRig::QuoteOrder::TableFirst);
    rig.window->show();
    const WindowKey name{"sh600519", "name"};
    const WindowKey price{"sh600519", "price"};
    rig.manager->open(name);
    rig.manager->open(price);
    QTableWidget* table = rig.table();

    rig.reply(snapshot_of({make_quote("sh600519", QStringLiteral("贵州茅台"), "1309.88"),
                           make_quote("sz000001", QStringLiteral("平安银行"), "10.50")}));
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("甲"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("1309.88"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("平安银行"));
    QCOMPARE(rig.floating(name)->text(), QStringLiteral("甲"));
    QCOMPARE(rig.floating(price)->text(), QStringLiteral("1309.88"));
    QCOMPARE(rig.floating(price)->detail(),
             QStringLiteral("\u2068甲\u2069  600519  1309.88  +1.25%  +0.50"));
    QCOMPARE(rig.status(), QStringLiteral("\u2068甲\u2069 现价 1309.88，高于 1000.00"));
    QVERIFY(rig.floating(name)->flashing() && rig.floating(price)->flashing());
    QTRY_COMPARE(table->item(0, 2)->background().color(), OPEN_MARK_COLOR);
    QCOMPARE(table->item(1, 2)->background().style(), Qt::NoBrush);

    // An hour of failed requests, then a reply again.
    rig.clock.set(china_date_time(QDate(2024, 1, 8), QTime(11, 0)));
    emit rig.fetcher->failed(QStringLiteral("超时"));
    rig.monitor->stop();
    QCOMPARE(table->item(0, 2)->foreground().color(), STALE_VALUE_COLOR);
    QVERIFY(rig.floating(price)->detail().contains(QStringLiteral(" · 停在 ")));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("1309.88"));
    rig.reply(snapshot_of({make_quote("sh600519", QStringLiteral("贵州茅台"), "1310.00")}));
    QCOMPARE(table->item(0, 2)->foreground().style(), Qt::NoBrush);
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("1310.00"));
    QCOMPARE(rig.floating(price)->detail(),
             QStringLiteral("\u2068甲\u2069  600519  1310.00  +1.25%  +0.50"));
}

void TestApplication::the_schedule_follows_the_stored_interval() {
    Setup setup(R"({"interval": 3})");
    Application program(*qApp, setup.path);
    QCOMPARE(program.monitor->interval_sec(), 3);
    program.config.set(settings::interval, 9);
    QCOMPARE(program.monitor->interval_sec(), 9);
}

// Windows asks every program to save when the user logs off or shuts down, and the end may still
// be called off by another program; if it goes ahead, the loop ends after aboutToQuit and the
// process is gone without the tray's quit.
void TestApplication::the_end_of_the_session_saves_what_the_disk_lacks_and_the_quit_adds_nothing() {
    Setup setup(R"({"stocks": ["sh600519"]})");
    const QString window_state = setup.dir.filePath(WINDOW_STATE_FILE_NAME);
    Application program(*qApp, setup.path);
    program.start();
    QTRY_VERIFY_WITH_TIMEOUT(program.monitor->armed_delay_ms().has_value(), 5000);
    program.config.data()["interval"] = 2;  // a change the disk lacks, as after a failed save

    // The handler of commitDataRequest, which only the session manager can emit.
    program.save_for_session_end();
    QVERIFY(read_json(setup.path)["interval"] == 2);
    QCOMPARE(read_main_window_place(window_state), std::optional(program.window->place()));
    QVERIFY(program.monitor->armed_delay_ms().has_value());  // the program goes on meanwhile
    QVERIFY(QObject::disconnect(qApp, &QGuiApplication::commitDataRequest, nullptr, nullptr));

    // Written once: the end of the loop finds nothing new to write, and stops the refresh.
    QVERIFY(QFile::remove(window_state));
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!program.monitor->armed_delay_ms().has_value());
    QVERIFY(!QFile::exists(window_state));
}

void TestApplication::a_kept_window_place_is_used_only_where_it_can_be_reached_data() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::addColumn<QRect>("kept");
    QTest::addColumn<bool>("used");
    QTest::newRow("on the screen")
        << QRect(screen.topLeft() + QPoint(20, 30), QSize(600, 400)) << true;
    QTest::newRow("a million pixels tall")
        << QRect(screen.topLeft() + QPoint(20, 30), QSize(800, 1000000)) << false;
    QTest::newRow("a sliver above the bottom edge")
        << QRect(screen.left() + 20, screen.bottom() - 4, 600, 400) << false;
}

// Elsewhere the window comes up in the middle of the screen at the size of a first run.
void TestApplication::a_kept_window_place_is_used_only_where_it_can_be_reached() {
    QFETCH(QRect, kept);
    QFETCH(bool, used);
    Setup setup("{}");
    QCOMPARE(write_main_window_place(setup.dir.filePath(WINDOW_STATE_FILE_NAME), kept),
             std::nullopt);
    Application program(*qApp, setup.path);
    const QSize first_run_size = program.window->size();
    program.start();
    QRect expected(QPoint(), first_run_size);
    expected.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
    QCOMPARE(program.window->place(), used ? kept : expected);
    program.shutdown();
}

QTEST_MAIN(TestApplication)
#include "test_application.moc"
