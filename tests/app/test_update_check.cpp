/*
 * Starts the whole program against a loopback server and checks when a release record leads to an
 * update notice, what it shows and what its buttons do. Setup seeds the configuration and points
 * the program at the server, serve() sets the record, and start() runs the program while a
 * ModalAnswer reads the box and clicks a button. A version is announced when it is newer than the
 * running 1.0.0 and its text differs from dismissed_version, which is stored before the box
 * appears. Setup has to outlive the Application, since a slot connected to the status bar writes
 * into it.
 */
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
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
#include "ui/dialogs/update_notice_box.h"
#include "ui/floating/float_manager.h"
#include "ui/main_window.h"
#include "ui/tray_icon.h"
#include "update/release_check.h"

namespace {

// What the update notice showed, and the configuration on disk at that moment.
struct Shown {
    QString title;
    // Starts true and is turned off by the first label with another text format.
    bool all_plain_text = true;
    // The box's texts, a blank line apart.
    QString text;
    // Sorted by role: buttons with the accept role go into the second list, the others into this
    // one.
    QStringList action_buttons;
    QStringList accept_buttons;
    // Taken as raw bytes while the box is still open, which is what lets a test prove that the
    // version was stored before the user answered.
    QByteArray saved_meanwhile;
};

// Copies everything out of the box, because the box may be gone by the time the test compares.
Shown shown_in(UpdateNoticeBox* box, const QByteArray& saved) {
    Shown seen{box->windowTitle(), true, {}, {}, {}, saved};
    QStringList texts;
    for (const QLabel* label : box->findChildren<QLabel*>()) {
        // A label with a pixmap is an icon, not text, and would add an empty paragraph.
        if (label->pixmap().isNull()) {
            seen.all_plain_text = seen.all_plain_text && label->textFormat() == Qt::PlainText;
            texts.append(label->text());
        }
    }
    // Heading and note are separate labels, so the join puts a blank line between them; the
    // replacement takes it out again and the expected texts can be written with a single line
    // break.
    seen.text = texts.join(QStringLiteral("\n\n"))
                    .replace(QStringLiteral("更新说明：\n\n"), QStringLiteral("更新说明：\n"));
    const auto* buttons = box->findChild<QDialogButtonBox*>();
    for (QAbstractButton* button : buttons->buttons()) {
        (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole ? seen.accept_buttons
                                                                     : seen.action_buttons)
            .append(button->text());
    }
    return seen;
}

// A program whose release record comes from a loopback server.
struct Setup {
    explicit Setup(const Json& document) {
        // The server must be listening before its address is asked for, as the port is known only
        // then. That is also why the two environment values are held by pointers and set here
        // instead of at their declaration.
        QVERIFY(server.listen());
        path = dir.filePath(QStringLiteral("config.json"));
        QVERIFY(write_json(path, document));
        release = std::make_unique<ScopedEnv>(RELEASE_URL_ENV,
                                              server.url("/release.json").toString().toUtf8());
        // Quotes are sent to a loopback address, so a test does not depend on an outside service.
        endpoint = std::make_unique<ScopedEnv>(QUOTE_ENDPOINT_ENV, "http://127.0.0.1:9");
    }
    QByteArray saved() const { return read_file(path); }
    Json saved_json() const { return read_json(path); }
    // Call it before start(), which fetches the record.
    void serve(const QByteArray& record) { server.set_reply("/release.json", {200, record}); }

    // Starts the program and answers the notice, if one comes, with the button of that text.
    std::optional<Shown> start(Application& program, const QString& button_text) {
        std::optional<Shown> shown;
        // A Setup may start several programs; the messages are those of the latest one.
        status_messages.clear();
        // Connected before program.start(), so that messages shown while starting are kept too.
        QObject::connect(program.window->statusBar(), &QStatusBar::messageChanged,
                         program.window->statusBar(),
                         [this](const QString& text) { status_messages.append(text); });
        // The notice is answered from inside program.start(), which returns only after the box is
        // closed. An answer set up later would never get its turn.
        ModalAnswer<UpdateNoticeBox> answer([&](UpdateNoticeBox* box) {
            // Read before the click, since the click closes the box.
            shown = shown_in(box, saved());
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
                // Buttons are found by their visible text, so the text given must be one that the
                // box offers.
                if (button->text() == button_text) {
                    chosen = button;
                }
            }
            QVERIFY(chosen);
            chosen->click();
        });
        program.start();
        // Stays empty if no notice came, which is how the tests tell silence from a notice.
        return shown;
    }

    QTemporaryDir dir;
    QString path;
    QStringList status_messages;
    StaticHttpServer server;
    std::unique_ptr<ScopedEnv> release;
    std::unique_ptr<ScopedEnv> endpoint;
    // Members are destroyed from here upwards, so the start entry and the environment are put back
    // before the server and the folder go.
    KeptStartEntry start_entry{dir.filePath("xdg")};
};

// The tags in the note are there on purpose: shown as plain text they stay visible as typed.
const QByteArray RECORD =
    "{\"version\": \"1.2.0\", \"download_url\": \"https://example.com/lanmoor-1.2.0.zip\", "
    "\"note\": \"修复若干问题 <b>粗体</b>\"}";

// Reads the running program's configuration, while saved() and saved_json() read the file.
QString dismissed_of(Application& program) {
    return program.config.get(settings::dismissed_version);
}

}  // namespace

class TestUpdateCheck final : public QObject {
    Q_OBJECT

private slots:
    void notice_is_shown_once_and_copies_the_address() {
        // An earlier version was dismissed, which must not keep 1.2.0 quiet.
        Setup setup(Json{{"dismissed_version", "1.1.0"}});
        setup.serve(RECORD);
        // Emptied so that the address found there later can only come from the button.
        QGuiApplication::clipboard()->clear();
        {
            // The block ends this program before the second one starts on the same file.
            Application program(*qApp, setup.path);
            const auto shown = setup.start(program, "复制下载地址");
            QVERIFY(shown);
            QCOMPARE(shown->title, QStringLiteral("有新版本可用"));
            QVERIFY(shown->all_plain_text);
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
        // The second start asks the server again, hence two requests, but 1.2.0 is now the
        // dismissed version and no notice comes.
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
        // Newer than 1.0.0 by its last part. Without an address the notice still comes, just
        // without the button that opens a page.
        QTest::newRow("no address: no open button")
            << QByteArray("{\"version\": \"1.0.1\"}") << "" << true << false << "1.0.1";
        // The record is announced all the same; only opening is withheld, as the address is not a
        // web address. The copy button remains, as the test body checks.
        QTest::newRow("a local file is not offered to open")
            << QByteArray("{\"version\": \"2.0\", \"download_url\": \"file:///tmp/x.exe\"}") << ""
            << true << false << "2.0";
        QTest::newRow("numbers, not texts")
            << QByteArray("{\"version\": \"1.0.10\", \"download_url\": \"http://e.com/\"}") << ""
            << true << true << "1.0.10";
        // The dismissed version is compared as text: "v1.1" differs from "1.1", so it is announced
        // and then stored as written, with its letter.
        QTest::newRow("v1.1 after 1.1")
            << QByteArray("{\"version\": \"v1.1\"}") << "1.1" << true << false << "v1.1";
        // Older than the dismissed 1.2.0 but newer than the running 1.0.0, so it is announced.
        // Dismissing silences one version, not everything below it.
        QTest::newRow("back to 1.1.0 after 1.2.0")
            << QByteArray("{\"version\": \"1.1.0\", \"download_url\": \"https://e.com/\"}")
            << "1.2.0" << true << true << "1.1.0";
        QTest::newRow("same version")
            << QByteArray("{\"version\": \"1.2.0\"}") << "1.2.0" << false << false << "1.2.0";
        // The absent third part counts as zero: 1.0 equals the running 1.0.0, is not newer, and
        // nothing is stored.
        QTest::newRow("padded equal")
            << QByteArray("{\"version\": \"1.0\"}") << "" << false << false << "";
        // The text breaks off inside a string and cannot be parsed, so the start goes on without a
        // notice and the stored version stays as it was.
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
        // The copy button is part of the notice in each row, with or without an address, so one
        // button text serves them all.
        const auto notice = setup.start(program, "复制下载地址");
        QCOMPARE(notice.has_value(), shown);
        if (notice) {
            QCOMPARE(notice->action_buttons.contains("打开发布页"), open_offered);
            QVERIFY(notice->action_buttons.contains("复制下载地址"));
        }
        // Checked for silent rows too, where the seeded value has to survive.
        QCOMPARE(dismissed_of(program), stored);
        program.shutdown();
    }

    void copying_an_empty_address_only_closes_the_box() {
        Setup setup(Json::object());
        // An address of blanks counts as none: the box shows a placeholder text in its place.
        setup.serve("{\"version\": \"1.0.1\", \"download_url\": \"  \"}");
        // A known text, so that a copy of blanks or of the placeholder would be noticed.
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
        // Written before the program starts, as if an earlier start had left it beside the
        // configuration.
        QVERIFY(write_file(setup.dir.filePath(RELEASE_CACHE_FILE_NAME), RECORD));
        setup.server.set_reply("/release.json", {503, ""});
        Application program(*qApp, setup.path);
        const auto shown = setup.start(program, "稍后再说");
        QVERIFY(shown);
        QVERIFY(shown->text.startsWith(QStringLiteral("发现新版本 1.2.0（当前 1.0.0）。")));
        // A version from the kept record is stored as dismissed just like one from the server.
        QVERIFY(setup.saved_json()["dismissed_version"] == "1.2.0");
        program.shutdown();
    }

    // The notice waits for the user, the program's work does not: while it is open the boss
    // key is registered, the windows are back and quotes are asked for. The tray's quit then
    // closes it and ends the start; the loop is never entered.
    void the_notice_comes_after_the_start_and_quit_closes_it() {
        // A window is stored under stock and field joined by a bar, here one open price window
        // that the start has to bring back.
        Setup setup(
            Json{{"stocks", {"sh600519"}}, {"windows", {{"sh600519|price", {{"open", true}}}}}});
        setup.serve(RECORD);
        Application program(*qApp, setup.path);
        auto* icon = program.tray->findChild<QSystemTrayIcon*>();
        // Both this spy and the message list are connected before the start, because the signals
        // they wait for come before the notice does.
        QSignalSpy statuses(program.monitor.get(), &QuoteMonitor::status_changed);
        // This platform offers no system-wide keys under test: the attempt shows as its report.
        QStringList messages;
        QObject::connect(program.window->statusBar(), &QStatusBar::messageChanged,
                         [&messages](const QString& text) { messages.append(text); });
        // Set only while the notice is open, so it stays false if no notice appears.
        bool working = false;
        ModalAnswer<UpdateNoticeBox> answer([&](UpdateNoticeBox*) {
            // Either outcome proves the attempt: the key is registered, or the status bar has
            // reported that it did not take effect.
            const bool boss_key_tried =
                program.hotkey->registered() ||
                !messages.filter(QRegularExpression(QStringLiteral("^老板键 .* 未生效"))).isEmpty();
            working = boss_key_tried && program.manager->open_keys().size() == 1 &&
                      statuses.contains(QVariantList{QStringLiteral("正在刷新行情…")});
            // Quit is the last entry of the tray menu. Triggered while the box is modal, it has to
            // close the box and let program.start() return.
            icon->contextMenu()->actions().constLast()->trigger();  // "退出"
        });
        program.start();
        QCOMPARE(answer.seen(), 1);
        QVERIFY(working);
        // No shutdown() call is needed in this test: quitting from the tray has already released
        // the key and left no modal window.
        QVERIFY(program.quitting());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(!program.hotkey->registered());
    }

    // A note longer than the screen scrolls inside its area; the buttons stay in reach.
    void a_long_note_scrolls_in_an_area_of_at_most_400_pixels() {
        Setup setup(Json::object());
        QString long_note;
        // Three hundred lines are far more than the note area can show at once.
        for (int line = 0; line < 300; ++line) {
            long_note += QStringLiteral("第 %1 行\n").arg(line);
        }
        setup.serve(QByteArray::fromStdString(
            Json{{"version", "1.2.0"}, {"note", long_note.toStdString()}}.dump()));
        Application program(*qApp, setup.path);
        // Minus one marks a height that was never measured and fails the check for more than zero.
        int note_height = -1;
        int box_height = -1;
        ModalAnswer<UpdateNoticeBox> answer([&](UpdateNoticeBox* box) {
            // Measured while the box is open, when the layout has given the widgets their real
            // sizes.
            note_height = box->findChild<QScrollArea*>("note_area")->height();
            box_height = box->height();
            box->reject();
        });
        program.start();
        QCOMPARE(answer.seen(), 1);
        // The limit comes from the box's own constant, so the two cannot drift apart; the measured
        // height is printed if the check fails.
        QVERIFY2(note_height > 0 && note_height <= UpdateNoticeBox::NOTE_MAX_HEIGHT,
                 qPrintable(QString::number(note_height)));
        QVERIFY2(box_height < 700, qPrintable(QString::number(box_height)));
        program.shutdown();
    }

    void no_address_no_check() {
        Setup setup(Json::object());
        // A usable record is kept on disk, so silence here means that the kept record was left
        // unused as well, unlike after a failed request.
        QVERIFY(write_file(setup.dir.filePath(RELEASE_CACHE_FILE_NAME), RECORD));
        // Replaces the address that Setup put into the variable, and must do so before the
        // Application is built.
        ScopedEnv off(RELEASE_URL_ENV, "");
        Application program(*qApp, setup.path);
        QVERIFY(!setup.start(program, "稍后再说"));
        // No request at all reached the server, which tells a check that was skipped from one that
        // found nothing new.
        QVERIFY(setup.server.requests().isEmpty());
        QCOMPARE(dismissed_of(program), QString());
        program.shutdown();
    }
};

QTEST_MAIN(TestUpdateCheck)
#include "test_update_check.moc"
