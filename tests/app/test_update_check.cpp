#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "app/application.h"
#include "market/monitor.h"
#include "market/quote_fetcher.h"
#include "platform/hotkey.h"
#include "support/files.h"
#include "support/kept_start_entry.h"
#include "support/modal.h"
#include "support/scoped_env.h"
#include "support/static_http_server.h"
#include "ui/floating/float_manager.h"
#include "ui/main_window.h"
#include "ui/tray_icon.h"
#include "update/release_check.h"

namespace {

// What the update notice showed, and the configuration on disk at that moment.
struct Shown {
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    QStringList action_buttons;
    QStringList accept_buttons;
    QByteArray saved_meanwhile;
};

// A program whose release record comes from a loopback server.
struct Setup {
    explicit Setup(const Json& document) {
        QVERIFY(server.listen());
        path = dir.filePath(QStringLiteral("config.json"));
        QVERIFY(write_json(path, document));
        release = std::make_unique<ScopedEnv>(RELEASE_URL_ENV,
                                              server.url("/release.json").toString().toUtf8());
        endpoint = std::make_unique<ScopedEnv>(QUOTE_ENDPOINT_ENV, "http://127.0.0.1:9");
    }
    QByteArray saved() const { return read_file(path); }
    Json saved_json() const { return read_json(path); }
    void serve(const QByteArray& record) { server.set_reply("/release.json", {200, record}); }

    // Starts the program and answers the notice, if one comes, with the button of that text.
    std::optional<Shown> start(Application& program, const QString& button_text) {
        std::optional<Shown> shown;
        status_messages.clear();
        QObject::connect(program.window->statusBar(), &QStatusBar::messageChanged,
                         program.window->statusBar(),
                         [this](const QString& text) { status_messages.append(text); });
        ModalAnswer<QMessageBox> answer([&](QMessageBox* box) {
            Shown seen{
                box->windowTitle(), box->icon(), box->textFormat(), box->text(), {}, {}, saved()};
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                const auto role = box->buttonRole(button);
                (role == QMessageBox::AcceptRole ? seen.accept_buttons : seen.action_buttons)
                    .append(button->text());
                if (button->text() == button_text) {
                    chosen = button;
                }
            }
            shown = seen;
            QVERIFY(chosen);
            chosen->click();
        });
        program.start();
        return shown;
    }

    QTemporaryDir dir;
    QString path;
    QStringList status_messages;
    StaticHttpServer server;
    std::unique_ptr<ScopedEnv> release;
    std::unique_ptr<ScopedEnv> endpoint;
    KeptStartEntry start_entry{dir.filePath("xdg")};
};

const QByteArray RECORD =
    "{\"version\": \"1.2.0\", \"download_url\": \"https://example.com/lanmoor-1.2.0.zip\", "
    "\"note\": \"修复若干问题 <b>粗体</b>\"}";

QString dismissed_of(Application& program) {
    return program.config.get(settings::dismissed_version);
}

}  // namespace

class TestUpdateCheck final : public QObject {
    Q_OBJECT

private slots:
    void notice_is_shown_once_and_copies_the_address() {
        Setup setup(Json{{"dismissed_version", "1.1.0"}});
        setup.serve(RECORD);
        QGuiApplication::clipboard()->clear();
        {
            Application program(*qApp, setup.path);
            const auto shown = setup.start(program, "复制下载地址");
            QVERIFY(shown);
            QCOMPARE(shown->title, QStringLiteral("有新版本可用"));
            QCOMPARE(shown->icon, QMessageBox::Information);
            QCOMPARE(shown->format, Qt::PlainText);
            QCOMPARE(shown->text,
                     QStringLiteral("发现新版本 1.2.0（当前 1.0.0）。\n\n"
                                    "更新说明：\n修复若干问题 <b>粗体</b>\n\n"
                                    "下载地址：\nhttps://example.com/lanmoor-1.2.0.zip"));
            QCOMPARE(shown->action_buttons, (QStringList{"复制下载地址", "打开发布页"}));
            QCOMPARE(shown->accept_buttons, QStringList{"稍后再说"});
            // Stored before the box was shown.
            QVERIFY(Json::parse(shown->saved_meanwhile.toStdString())["dismissed_version"] ==
                    "1.2.0");
            QCOMPARE(QGuiApplication::clipboard()->text(),
                     QStringLiteral("https://example.com/lanmoor-1.2.0.zip"));
            QVERIFY(setup.status_messages.contains(QStringLiteral("下载地址已复制")));
            program.shutdown();
        }
        Application again(*qApp, setup.path);
        QVERIFY(!setup.start(again, "稍后再说"));
        QCOMPARE(setup.server.requests().size(), 2);
        again.shutdown();
    }

    // Which records are announced through the whole program, and with which buttons.
    void notice_cases_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("dismissed");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("open_offered");
        QTest::addColumn<QString>("stored");
        QTest::newRow("no address: no open button")
            << QByteArray("{\"version\": \"1.0.1\"}") << "" << true << false << "1.0.1";
        QTest::newRow("a local file is not offered to open")
            << QByteArray("{\"version\": \"2.0\", \"download_url\": \"file:///tmp/x.exe\"}") << ""
            << true << false << "2.0";
        QTest::newRow("numbers, not texts")
            << QByteArray("{\"version\": \"1.0.10\", \"download_url\": \"http://e.com/\"}") << ""
            << true << true << "1.0.10";
        QTest::newRow("v1.1 after 1.1")
            << QByteArray("{\"version\": \"v1.1\"}") << "1.1" << true << false << "v1.1";
        QTest::newRow("back to 1.1.0 after 1.2.0")
            << QByteArray("{\"version\": \"1.1.0\", \"download_url\": \"https://e.com/\"}")
            << "1.2.0" << true << true << "1.1.0";
        QTest::newRow("same version")
            << QByteArray("{\"version\": \"1.2.0\"}") << "1.2.0" << false << false << "1.2.0";
        QTest::newRow("padded equal")
            << QByteArray("{\"version\": \"1.0\"}") << "" << false << false << "";
        QTest::newRow("damaged record")
            << QByteArray("{\"version\": \"9") << "" << false << false << "";
        QTest::newRow("not an object") << QByteArray("[\"9.0\"]") << "" << false << false << "";
    }
    void notice_cases() {
        QFETCH(QByteArray, record);
        QFETCH(QString, dismissed);
        QFETCH(bool, shown);
        QFETCH(bool, open_offered);
        QFETCH(QString, stored);
        Setup setup(Json{{"dismissed_version", dismissed.toStdString()}});
        setup.serve(record);
        Application program(*qApp, setup.path);
        const auto notice = setup.start(program, "复制下载地址");
        QCOMPARE(notice.has_value(), shown);
        if (notice) {
            QCOMPARE(notice->action_buttons.contains("打开发布页"), open_offered);
            QVERIFY(notice->action_buttons.contains("复制下载地址"));
        }
        QCOMPARE(dismissed_of(program), stored);
        program.shutdown();
    }

    void copying_an_empty_address_only_closes_the_box() {
        Setup setup(Json::object());
        setup.serve("{\"version\": \"1.0.1\", \"download_url\": \"  \"}");
        QGuiApplication::clipboard()->setText("untouched");
        Application program(*qApp, setup.path);
        const auto shown = setup.start(program, "复制下载地址");
        QVERIFY(shown);
        QVERIFY(shown->text.endsWith(QStringLiteral("下载地址：\n（管理员尚未设置）")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
        QVERIFY(!setup.status_messages.contains(QStringLiteral("下载地址已复制")));
        program.shutdown();
    }

    // Without the server, the record kept from the last start stands in for it.
    void kept_record_is_used_when_the_server_fails() {
        Setup setup(Json::object());
        QVERIFY(write_file(setup.dir.filePath(RELEASE_CACHE_FILE_NAME), RECORD));
        setup.server.set_reply("/release.json", {503, ""});
        Application program(*qApp, setup.path);
        const auto shown = setup.start(program, "稍后再说");
        QVERIFY(shown);
        QVERIFY(shown->text.startsWith(QStringLiteral("发现新版本 1.2.0（当前 1.0.0）。")));
        QVERIFY(setup.saved_json()["dismissed_version"] == "1.2.0");
        program.shutdown();
    }

    // The tray answers during the notice: the start ends there and the loop is never entered.
    void quit_while_the_notice_is_open_ends_the_start() {
        Setup setup(
            Json{{"stocks", {"sh600519"}}, {"windows", {{"sh600519|price", {{"open", true}}}}}});
        setup.serve(RECORD);
        Application program(*qApp, setup.path);
        auto* icon = program.tray->findChild<QSystemTrayIcon*>();
        QSignalSpy statuses(program.monitor.get(), &QuoteMonitor::status_changed);
        ModalAnswer<QMessageBox> answer([&](QMessageBox*) {
            icon->contextMenu()->actions().constLast()->trigger();  // "退出"
        });
        program.start();
        QCOMPARE(answer.seen(), 1);
        QVERIFY(program.quitting());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // Nothing of the rest of the start ran.
        QVERIFY(program.manager->open_keys().isEmpty());
        QVERIFY(!program.hotkey->registered());
        QTest::qWait(500);
        QCOMPARE(statuses.size(), 0);  // the refresh never started
    }

    void no_address_no_check() {
        Setup setup(Json::object());
        QVERIFY(write_file(setup.dir.filePath(RELEASE_CACHE_FILE_NAME), RECORD));
        ScopedEnv off(RELEASE_URL_ENV, "");
        Application program(*qApp, setup.path);
        QVERIFY(!setup.start(program, "稍后再说"));
        QVERIFY(setup.server.requests().isEmpty());
        QCOMPARE(dismissed_of(program), QString());
        program.shutdown();
    }
};

QTEST_MAIN(TestUpdateCheck)
#include "test_update_check.moc"
