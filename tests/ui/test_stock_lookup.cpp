#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "support/files.h"
#include "support/modal.h"
#include "support/window_rig.h"
#include "ui/suggestion_list.h"

namespace {

// The main window, its look-up typed into key by key as a user does.
struct Rig : WindowRig {
    using WindowRig::WindowRig;

    QLineEdit* field() const { return find<QLineEdit>("code_input"); }
    QLabel* result() const { return find<QLabel>("query_result"); }
    QPushButton* add_button() const { return find<QPushButton>("add_button"); }
    QListWidget* list() const { return find<QListWidget>("suggestions"); }

    // Key by key, any character, as an input method delivers text.
    void type(const QString& text) {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(field(), &press);
        }
    }
    void key(Qt::Key key) { QTest::keyClick(field(), key); }
    // The typing pauses long enough, without waiting for it: the list opens with what the
    // suggestion sources found.
    void pause() {
        auto* timer = window->findChild<QTimer*>("suggestion_pause");
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 250);
        QMetaObject::invokeMethod(timer, "timeout");
        QTRY_VERIFY_WITH_TIMEOUT(list() && !list()->isHidden(), 5000);
    }
    QStringList lines() const {
        QStringList texts;
        for (int row = 0; row < list()->count(); ++row) {
            texts << list()->item(row)->text();
        }
        return texts;
    }
    void wait_for_look_up() {
        QTRY_VERIFY_WITH_TIMEOUT(result()->text() != QStringLiteral("查询中…"), 5000);
    }
    int suggestion_requests() const {
        int count = 0;
        for (const SimRequest& request : sim.requests()) {
            count += request.suggestion_text().isEmpty() ? 0 : 1;
        }
        return count;
    }
};

// A name inside its isolate, as the look-up and the list show it.
QString named(const QString& name) {
    return QChar(0x2068) + name + QChar(0x2069);
}

const QString GAP = QString(QChar(0x3000));

}  // namespace

class TestStockLookup : public QObject {
    Q_OBJECT

private slots:
    // A name or pinyin typed, the first suggestion picked with Return, added with another.
    void a_name_or_pinyin_is_picked_and_added_with_return_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("first_line");
        QTest::addColumn<QString>("code");
        QTest::newRow("pinyin gzmt") << "gzmt" << named("贵州茅台") + GAP + "600519" + GAP + "沪A"
                                     << "sh600519";
        QTest::newRow("name 茅台") << "茅台" << named("贵州茅台") + GAP + "600519" + GAP + "沪A"
                                   << "sh600519";
        QTest::newRow("pinyin txkg") << "txkg" << named("腾讯控股") + GAP + "00700" + GAP + "港股"
                                     << "hk00700";
        QTest::newRow("name 腾讯") << "腾讯" << named("腾讯控股") + GAP + "00700" + GAP + "港股"
                                   << "hk00700";
        QTest::newRow("ticker aapl") << "aapl" << named("苹果") + GAP + "AAPL" + GAP + "美股"
                                     << "usAAPL";
    }
    void a_name_or_pinyin_is_picked_and_added_with_return() {
        QFETCH(QString, typed);
        QFETCH(QString, first_line);
        QFETCH(QString, code);
        Rig rig(Json{{"stocks", {"sz000001"}}});
        rig.type(typed);
        rig.pause();
        QCOMPARE(rig.lines().value(0), first_line);
        QCOMPARE(rig.list()->currentRow(), 0);

        rig.key(Qt::Key_Return);
        QVERIFY(rig.list()->isHidden());
        rig.wait_for_look_up();
        QVERIFY2(rig.result()->text().contains(QStringLiteral("现价 ")),
                 qPrintable(rig.result()->text()));
        QCOMPARE(rig.field()->text(), typed);

        rig.key(Qt::Key_Return);
        QCOMPARE(rig.saved_stocks(), (QStringList{"sz000001", code}));
        QCOMPARE(rig.field()->text(), QString());
        const QString name_and_code = first_line.section(GAP, 0, 1);
        QCOMPARE(rig.result()->text(), QStringLiteral("已加入自选：") + name_and_code);
        QVERIFY(!rig.add_button()->isEnabled());
        // The next Return, on the empty field, adds nothing more.
        rig.key(Qt::Key_Return);
        QCOMPARE(rig.result()->text(), QStringLiteral("请输入股票代码、名称或拼音"));
        QCOMPARE(rig.saved_stocks().size(), 2);
    }

    void up_down_click_and_esc_work_the_list() {
        Rig rig;
        rig.type(QStringLiteral("600"));
        rig.pause();
        QVERIFY(rig.lines().size() > 3);
        // The typed text is in the codes, as users know them.
        QVERIFY(rig.lines().first().contains(GAP + QStringLiteral("600")));
        rig.key(Qt::Key_Up);
        QCOMPARE(rig.list()->currentRow(), 0);
        rig.key(Qt::Key_Down);
        rig.key(Qt::Key_Down);
        rig.key(Qt::Key_Up);
        QCOMPARE(rig.list()->currentRow(), 1);
        const QString second = rig.lines()[1].section(GAP, 0, 1);
        rig.key(Qt::Key_Return);
        rig.wait_for_look_up();
        QVERIFY2(rig.result()->text().startsWith(second), qPrintable(rig.result()->text()));

        // A click picks a line.
        rig.field()->clear();
        rig.type(QStringLiteral("600"));
        rig.pause();
        const QString third = rig.lines()[2].section(GAP, 0, 1);
        QTest::mouseClick(rig.list()->viewport(), Qt::LeftButton, {},
                          rig.list()->visualItemRect(rig.list()->item(2)).center());
        rig.wait_for_look_up();
        QVERIFY2(rig.result()->text().startsWith(third), qPrintable(rig.result()->text()));

        // Esc closes the list; Return then looks the text up as a code: 600 is Hong Kong's
        // 00600, which no source knows.
        rig.field()->clear();
        rig.type(QStringLiteral("600"));
        rig.pause();
        rig.key(Qt::Key_Escape);
        QVERIFY(rig.list()->isHidden());
        rig.key(Qt::Key_Return);
        rig.wait_for_look_up();
        QCOMPARE(rig.result()->text(), QStringLiteral("未查询到 600 的行情，不能添加"));
    }

    // A code typed whole and Return: looked up at once, nothing asked of the suggestion
    // sources; Return again adds it.
    void a_code_and_return_look_up_without_waiting() {
        Rig rig;
        rig.type(QStringLiteral("600519"));
        rig.key(Qt::Key_Return);
        QVERIFY(!rig.window->findChild<QTimer*>("suggestion_pause")->isActive());
        rig.wait_for_look_up();
        QCOMPARE(rig.suggestion_requests(), 0);
        QVERIFY(rig.add_button()->isEnabled());
        rig.key(Qt::Key_Return);
        QCOMPARE(rig.saved_stocks(), QStringList{"sh600519"});
        QCOMPARE(rig.field()->text(), QString());
    }

    // Once the text changes, Return is for the new text, not for the stock found before.
    void return_after_an_edit_looks_the_new_text_up() {
        Rig rig;
        rig.type(QStringLiteral("600519"));
        rig.key(Qt::Key_Return);
        rig.wait_for_look_up();
        rig.field()->selectAll();
        rig.type(QStringLiteral("300750"));
        rig.key(Qt::Key_Return);
        rig.wait_for_look_up();
        QVERIFY2(rig.result()->text().startsWith(named("宁德时代")),
                 qPrintable(rig.result()->text()));
        QVERIFY(rig.saved_stocks().isEmpty());
    }

    // With both suggestion sources down the list has one grey line; a code still adds its
    // stock, and no message box comes.
    void codes_still_work_while_the_suggestion_sources_are_down() {
        Rig rig;
        rig.sim.options().suggestions_down = true;
        ModalAnswer<QMessageBox> box([](QMessageBox* open) { open->reject(); });
        rig.type(QStringLiteral("600519"));
        rig.pause();
        QCOMPARE(rig.lines(), QStringList{SuggestionList::UNAVAILABLE_TEXT});
        QCOMPARE(rig.suggestion_requests(), 2);
        rig.key(Qt::Key_Return);
        rig.wait_for_look_up();
        rig.key(Qt::Key_Return);
        QCOMPARE(rig.saved_stocks(), QStringList{"sh600519"});
        QCOMPARE(box.seen(), 0);
    }

    // A name typed and Return before the pause: its suggestions at once.
    void return_on_a_name_asks_for_its_suggestions_at_once() {
        Rig rig;
        rig.type(QStringLiteral("茅台"));
        rig.key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.list()->isHidden(), 5000);
        QVERIFY(rig.lines().first().startsWith(named("贵州茅台")));
        rig.field()->clear();
        rig.type(QStringLiteral("茅苔"));
        rig.key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(rig.result()->text(),
                                  QStringLiteral("未查询到 茅苔 的行情，不能添加"), 5000);
        QVERIFY(rig.list()->isHidden());
    }

    // A code that no source knows is not found, which is no failure of a server; when both
    // sources fail, the text names both.
    void unknown_codes_and_failed_sources_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");
        const QString failed_503 = QStringLiteral("服务器返回错误（HTTP 503）");
        QTest::newRow("a number no market lists")
            << "123456"
            << "" << QStringLiteral("未查询到 123456 的行情，不能添加");
        QTest::newRow("a ticker nobody lists")
            << "USB"
            << "" << QStringLiteral("未查询到 USB 的行情，不能添加");
        QTest::newRow("unknown to the first, the second failing")
            << "123456"
            << "second fails" << QStringLiteral("未查询到 123456 的行情，不能添加");
        QTest::newRow("both fail")
            << "600519"
            << "both fail"
            << "查询失败：" + failed_503 + " · 主行情源；" + failed_503 + " · 备用行情源，不能添加";
        QTest::newRow("the first only, failing")
            << "600519"
            << "first only fails"
            << "查询失败：" + failed_503 + " · 主行情源，不能添加";
    }
    void unknown_codes_and_failed_sources() {
        QFETCH(QString, typed);
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        Rig rig(setup == "first only fails" ? Json{{"quote_source", "primary"}} : Json::object());
        if (setup == "second fails") {
            rig.sim.options().failing_form = SimForm::Second;
        } else if (setup == "both fail") {
            rig.sim.options().http_status = 503;
        } else if (setup == "first only fails") {
            rig.sim.options().failing_form = SimForm::First;
        }
        rig.type(typed);
        rig.key(Qt::Key_Return);
        rig.wait_for_look_up();
        QCOMPARE(rig.result()->text(), expected);
        QVERIFY(!rig.add_button()->isEnabled());
    }
};

QTEST_MAIN(TestStockLookup)
#include "test_stock_lookup.moc"
