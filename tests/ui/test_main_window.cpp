/*
 * Plays a user at the main window and checks what comes of it: the texts of table, status bar,
 * tray and floating windows, and the configuration file on disk. Each test builds its own rig,
 * feeds it by mouse, keys, dialogs, settings or quote replies, then reads the results. Replies
 * come either from the simulated quote source over requests, which have to be waited for, or from
 * signals the test sends itself. The clock is set by hand where it matters, since alerts and stale
 * marks depend on the trading session.
 */
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include "config/store.h"
#include "market/monitor.h"
#include "market/quote_fetcher.h"
#include "model/quote_table_model.h"
#include "support/files.h"
#include "support/window_rig.h"
#include "ui/dialogs/holding_dialog.h"
#include "ui/dialogs/price_alert_dialog.h"
#include "ui/floating/float_manager.h"
#include "ui/floating/float_window.h"
#include "ui/main_window.h"
#include "ui/notifier.h"
#include "ui/quote_table.h"
#include "ui/tray_icon.h"

namespace {

// The window as the application builds it, with the watch list's own steps.
struct Rig : WindowRig {
    using WindowRig::WindowRig;

    QLabel* result() const { return find<QLabel>("query_result"); }
    QPushButton* add_button() const { return find<QPushButton>("add_button"); }

    // Goes in by the Enter key and returns without waiting. The answer may still be on its way, so
    // a caller that reads the label has to wait for it first.
    void look_up(const QString& input) {
        auto* code_input = find<QLineEdit>("code_input");
        code_input->setText(input);
        QTest::keyClick(code_input, Qt::Key_Return);
    }
    // Looks up a number and waits for the label to leave "查询中…".
    void look_up_and_wait(const QString& input) {
        // The wait ends on whatever text replaces the one shown during the request, a failure as
        // well as a price, so callers still have to check the outcome. A timeout leaves this
        // helper alone: the macro returns from the function it stands in, and the calling test
        // runs on, already marked as failed.
        look_up(input);
        QTRY_VERIFY_WITH_TIMEOUT(result()->text() != QStringLiteral("查询中…"), 5000);
    }
    void add(const QString& number) {
        // Needs a number that the simulator knows and that is not yet in the list, as the button
        // stays disabled otherwise. What is added is the choice selected in the look-up, so 000001
        // typed bare becomes sz000001, while sh000001 keeps its market.
        look_up_and_wait(number);
        QVERIFY(add_button()->isEnabled());
        QTest::mouseClick(add_button(), Qt::LeftButton);
    }
};

// What a look-up of 600519 shows when found: the name inside an isolate, so that no name can move
// the price beside it.
const QString FOUND_600519 =
    QStringLiteral("^\u2068贵州茅台\u2069\u3000600519\u3000现价 \\d+\\.\\d\\d$");

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is called first to
// fill a table, and the slot without that ending then runs once per row, reading its values by
// QFETCH under the column names given there.
class TestMainWindow final : public QObject {
    Q_OBJECT

private slots:
    void builds_title_toolbar_and_table();
    void look_up_texts_data();
    void look_up_texts();
    void look_up_of_a_listed_code_cannot_be_added();
    void look_up_offers_every_market_that_answers();
    void look_up_asks_the_sources_the_user_allows_data();
    void look_up_asks_the_sources_the_user_allows();
    void adds_an_index_and_stocks_abroad();
    void second_click_while_looking_up_sends_nothing();
    void add_and_remove_save_and_drop_window_records();
    void a_removal_leaves_no_row_selected();
    void remove_without_selection_says_so();
    void updates_keep_selection_and_marks();
    void window_out_of_sight_catches_up_when_shown();
    void close_hides_into_tray();
    void close_without_tray_asks_to_quit();
    void alias_from_the_row_menu_shows_everywhere_at_once();
    void table_and_windows_follow_aliases_however_written();
    void price_alert_fires_once_and_is_set_from_the_row_menu();
    void a_holding_from_the_row_menu_adds_profits_totals_and_their_windows();
    void several_alerts_of_one_reply_make_one_message();
    void an_alert_dialog_confirmed_unchanged_writes_nothing();
    void a_hand_edit_of_the_file_is_followed_by_table_and_windows();
    void stale_values_turn_grey_and_dim_until_a_good_reply();
    void stale_marker_follows_each_stocks_market();
    void removing_a_stock_drops_its_alias_and_alerts();
    void a_removal_is_undone_with_its_place_name_levels_holding_and_windows_data();
    void a_removal_is_undone_with_its_place_name_levels_holding_and_windows();
    void the_undo_is_offered_for_ten_seconds();
    void values_kept_from_the_last_run_show_marked_until_a_reply();
    void place_is_kept_and_dialogs_centre_where_the_window_was();
    void entries_that_are_no_market_code_are_neither_requested_nor_shown();
    void a_mainland_watch_list_is_written_back_byte_for_byte();
    void outside_texts_are_plain_and_cut_for_display();
    void a_failed_save_is_told_in_the_status_bar();
};

void TestMainWindow::builds_title_toolbar_and_table() {
    // No window is shown and no request is sent here: the texts checked are those present right
    // after construction, with two stocks listed and no quote known for either.
    Rig rig(Json{{"stocks", {"sh600519", "sz300750"}}});
    QCOMPARE(rig.window->windowTitle(), QStringLiteral("Lanmoor 1.0.0"));
    QCOMPARE(rig.window->size(), QSize(780, 440));
    QVERIFY(!rig.window->windowIcon().isNull());
    QCOMPARE(rig.status(), QStringLiteral("就绪"));

    QStringList texts;
    for (QAction* action : rig.find<QWidget>("main_toolbar")->actions()) {
        texts << action->text();
    }
    // Compares texts and order together, so a new, renamed or moved action has to be entered here
    // as well. Other tests find these actions by the same texts.
    QCOMPARE(texts, (QStringList{"悬浮窗设置", "程序设置", "隐藏所有悬浮窗", "关闭所有悬浮窗",
                                 "立即刷新", "删除自选"}));
    QCOMPARE(rig.toolbar_action(QStringLiteral("删除自选"))->shortcut(),
             QKeySequence(QKeySequence::Delete));

    QStringList tray_texts;
    for (QAction* action : rig.tray_icon()->contextMenu()->actions()) {
        // Separators have no text of their own; the dash makes their places part of the
        // comparison, so that a group cannot lose its divider unnoticed.
        tray_texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    QCOMPARE(tray_texts, (QStringList{"显示主窗口", "显示所有悬浮窗", "隐藏所有悬浮窗", "-",
                                      "悬浮窗设置\u2026", "程序设置\u2026", "-", "退出"}));
    QCOMPARE(rig.tray_icon()->toolTip(), QStringLiteral("Lanmoor（单击显示/隐藏）"));

    QCOMPARE(rig.rows(), 2);
    QCOMPARE(rig.captions(), (QStringList{"股票名称", "股票代码", "现价", "涨跌额", "涨跌幅"}));
    // No quote yet: the bare digits in the code column, placeholders elsewhere.
    QCOMPARE(rig.text(1, 1), QStringLiteral("300750"));
    QCOMPARE(rig.text(1, 0), QStringLiteral("--"));
    QCOMPARE(rig.text(1, 4), QStringLiteral("--"));
    QCOMPARE(rig.cell(1, 2).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));
    // Selected by whole rows, one at a time, never edited; the names fit their column, the
    // other columns share the rest.
    QuoteTable* table = rig.table();
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(table->alternatingRowColors());
    QVERIFY(table->verticalHeader()->isHidden());
    QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::ResizeToContents);
    // Starts at 1 because column 0 is sized by its contents. The count comes from the table, so
    // the loop covers whatever columns are present, five without holdings.
    for (int column = 1; column < rig.columns(); ++column) {
        QCOMPARE(table->horizontalHeader()->sectionResizeMode(column), QHeaderView::Stretch);
    }
}

void TestMainWindow::look_up_texts_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("can_add");
    // The patterns leave the digits of the price open but fix the number of decimals: two for
    // mainland and US stocks, three for the Hong Kong one. The anchors at both ends make sure that
    // no notice is appended to the text.
    QTest::newRow("six digits") << "600519" << FOUND_600519 << true;
    QTest::newRow("blanks around") << "  600519 " << FOUND_600519 << true;
    QTest::newRow("market prefix") << "sh600519" << FOUND_600519 << true;
    QTest::newRow("seven digits look up the first six") << "6005191" << FOUND_600519 << true;
    QTest::newRow("typed prefix of the index")
        << "sh000001"
        << QStringLiteral("^\u2068上证指数\u2069\u3000000001\u3000现价 \\d+\\.\\d\\d$") << true;
    QTest::newRow("five digits are Hong Kong")
        << "00700" << QStringLiteral("^\u2068腾讯控股\u2069\u300000700\u3000现价 \\d+\\.\\d{3}$")
        << true;
    QTest::newRow("ticker in lower case")
        << "aapl" << QStringLiteral("^\u2068苹果\u2069\u3000AAPL\u3000现价 \\d+\\.\\d\\d$") << true;
    QTest::newRow("nothing typed")
        << "  " << QStringLiteral("^请输入股票代码、名称或拼音$") << false;
    // The text shown repeats the input, here with a plus sign, which is escaped because the column
    // holds a regular expression and not a plain text.
    QTest::newRow("no code and no name")
        << "+-" << QStringLiteral("^未查询到 \\+- 的行情，不能添加$") << false;
    QTest::newRow("unknown number")
        << "999999" << QStringLiteral("^未查询到 999999 的行情，不能添加$") << false;
}

void TestMainWindow::look_up_texts() {
    QFETCH(QString, input);
    QFETCH(QString, pattern);
    QFETCH(bool, can_add);
    // An empty watch list, so that no row can fail to be added for being listed already; can_add
    // then depends on the look-up alone.
    Rig rig;
    rig.look_up(input);
    // A text that is no code goes to the suggestions, which find nothing.
    QTRY_VERIFY2_WITH_TIMEOUT(QRegularExpression(pattern).match(rig.result()->text()).hasMatch(),
                              qPrintable(rig.result()->text()), 5000);
    QCOMPARE(rig.add_button()->isEnabled(), can_add);
}

void TestMainWindow::look_up_of_a_listed_code_cannot_be_added() {
    Rig rig(Json{{"stocks", {"sh600519"}}});
    rig.look_up_and_wait(QStringLiteral("600519"));
    // The number is found and its quote shown as usual; the notice is appended at the end, and the
    // listed code is what keeps the button disabled.
    QVERIFY2(rig.result()->text().endsWith(QStringLiteral(" · 已在自选股中")),
             qPrintable(rig.result()->text()));
    QVERIFY(!rig.add_button()->isEnabled());
}

void TestMainWindow::look_up_offers_every_market_that_answers() {
    Rig rig(Json{{"stocks", {"sh600519"}}});
    rig.look_up_and_wait(QStringLiteral("000001"));
    // The window holds this fetcher as its child and uses it for look-ups; the refresh of the
    // table is fed through the rig's monitor instead. Sending its signal replaces the simulator's
    // answer with one made up here.
    auto* fetcher = rig.window->findChild<QuoteFetcher*>();
    auto* choices = rig.find<QComboBox>("lookup_choices");
    QVERIFY(fetcher && choices);

    // The same number on three markets: each answer is offered, the preferred one chosen.
    QuoteSnapshot reply;
    // Put in as Shanghai, Beijing, Shenzhen, while the list below has to read Shenzhen, Shanghai,
    // Beijing. The order of the choices therefore does not follow the order in which the answers
    // were inserted.
    reply.insert(make_quote("sh000001", QStringLiteral("上证指数"), QStringLiteral("3000.00")));
    reply.insert(make_quote("bj000001", QStringLiteral("北证某股"), QStringLiteral("5.00")));
    reply.insert(make_quote("sz000001", QStringLiteral("平安银行"), QStringLiteral("10.50")));
    emit fetcher->fetched(reply);
    QVERIFY(!choices->isHidden());
    QStringList offered;
    for (int i = 0; i < choices->count(); ++i) {
        offered << choices->itemText(i);
    }
    QCOMPARE(offered, (QStringList{"\u2068平安银行\u2069\u3000000001\u3000深圳",
                                   "\u2068上证指数\u2069\u3000000001\u3000上海",
                                   "\u2068北证某股\u2069\u3000000001\u3000北京"}));
    // For a bare 000001 the first choice is Shenzhen, so the price shown is 10.50 and the add
    // button works without the user having picked anything.
    QCOMPARE(choices->currentIndex(), 0);
    QCOMPARE(rig.result()->text(), QStringLiteral("\u2068平安银行\u2069\u3000000001\u3000现价 "
                                                  "10.50（3 个市场有此代码，可在列表中另选）"));
    QVERIFY(rig.add_button()->isEnabled());

    // Another pick is what the add button adds.
    choices->setCurrentIndex(1);
    QCOMPARE(rig.result()->text(), QStringLiteral("\u2068上证指数\u2069\u3000000001\u3000现价 "
                                                  "3000.00（3 个市场有此代码，可在列表中另选）"));
    QTest::mouseClick(rig.add_button(), Qt::LeftButton);
    // The second entry was picked, so sh000001 is saved and not the preselected sz000001. New
    // stocks go to the end of the list.
    QCOMPARE(rig.saved_stocks(), (QStringList{"sh600519", "sh000001"}));

    // One answer needs no list; a reply without any code asked for cannot be added.
    rig.look_up_and_wait(QStringLiteral("600519"));
    QVERIFY(choices->isHidden());
    QuoteSnapshot other;
    // The reply is a good one but for 600000, while 600519 was asked for. It has to count as not
    // found; taking any quote that arrives would add a stock the user never typed.
    other.insert(make_quote("sh600000", QStringLiteral("浦发银行"), QStringLiteral("10.00")));
    emit fetcher->fetched(other);
    QCOMPARE(rig.result()->text(), QStringLiteral("未查询到 600519 的行情，不能添加"));
    QVERIFY(!rig.add_button()->isEnabled());
}

void TestMainWindow::look_up_asks_the_sources_the_user_allows_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("first_fails");
    // The forms of the requests sent, in order: q for the first source, l for the second.
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("pattern");
    // The letters give the whole exchange. With automatic choice and a failing first source, "ql"
    // means one request to the first and then one to the second. With the first source alone, the
    // same failure must end at "q" and show the error.
    QTest::newRow("automatic, first answers") << "auto" << false << "q" << FOUND_600519;
    QTest::newRow("automatic, first fails") << "auto" << true << "ql" << FOUND_600519;
    QTest::newRow("first only, it fails")
        << "primary" << true << "q" << QStringLiteral("^查询失败：.+ · 主行情源，不能添加$");
    QTest::newRow("second only") << "secondary" << false << "l" << FOUND_600519;
}

void TestMainWindow::look_up_asks_the_sources_the_user_allows() {
    QFETCH(QString, choice);
    QFETCH(bool, first_fails);
    QFETCH(QString, asked);
    QFETCH(QString, pattern);
    Rig rig(Json{{"quote_source", choice.toStdString()}});
    if (first_fails) {
        // Set before the look-up, so that the very first request already fails. The second form
        // goes on answering, which is what the automatic choice falls back on.
        rig.sim.options().failing_form = SimForm::First;
    }
    rig.look_up_and_wait(QStringLiteral("600519"));
    QVERIFY2(QRegularExpression(pattern).match(rig.result()->text()).hasMatch(),
             qPrintable(rig.result()->text()));
    QString forms;
    // The simulator keeps every request in the order of arrival. The monitor was not started by
    // this test, so the ones counted here stem from the look-up. A target starting with /list=
    // marks the second source, whatever else is put down as the first.
    for (const SimRequest& request : rig.sim.requests()) {
        forms += request.target.startsWith("/list=") ? u'l' : u'q';
    }
    QCOMPARE(forms, asked);
}

// An index, a Hong Kong and a US stock come in through the input field under the provider's
// codes, and show as users know them.
void TestMainWindow::adds_an_index_and_stocks_abroad() {
    Rig rig;
    rig.add(QStringLiteral("sh000001"));
    rig.add(QStringLiteral("700"));
    rig.add(QStringLiteral("aapl"));
    // Each input is completed to a full code before it is saved: sh000001 stays as typed, 700 is
    // padded to five digits and becomes hk00700, and aapl is put in upper case as usAAPL.
    QCOMPARE(rig.saved_stocks(), (QStringList{"sh000001", "hk00700", "usAAPL"}));
    QCOMPARE(rig.status(), QStringLiteral("已加入自选：AAPL"));
    // One request for all three, under the names the provider knows.
    rig.window->show();
    // Starting the monitor sends a real request to the simulator. It is stopped again before the
    // requests are read, so that the last one cannot change between the checks.
    rig.monitor->start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.text(2, 0), QStringLiteral("苹果"), 5000);
    rig.monitor->stop();
    // The saved code and the requested one differ for Hong Kong: hk00700 in the file is asked for
    // as r_hk00700, while the index and the US stock go out under their saved codes.
    QCOMPARE(rig.sim.requests().last().codes(), (QStringList{"sh000001", "r_hk00700", "usAAPL"}));
    QStringList shown;
    for (int row = 0; row < 3; ++row) {
        shown << rig.text(row, 0) + ' ' + rig.text(row, 1);
    }
    QCOMPARE(shown, (QStringList{"上证指数 000001", "腾讯控股 00700", "苹果 AAPL"}));
}

void TestMainWindow::second_click_while_looking_up_sends_nothing() {
    Rig rig;
    // Holds the answer back for 300 ms, so that the second click surely falls within the running
    // look-up. An immediate answer could end it in between, and a second request would then be
    // quite correct.
    rig.sim.options().delay_ms = 300;
    rig.find<QLineEdit>("code_input")->setText(QStringLiteral("600519"));
    QTest::mouseClick(rig.find<QPushButton>("query_button"), Qt::LeftButton);
    QCOMPARE(rig.result()->text(), QStringLiteral("查询中…"));
    QTest::mouseClick(rig.find<QPushButton>("query_button"), Qt::LeftButton);
    // The enabled button shows that the answer has come. Counting the requests before that could
    // miss a second one still on its way.
    QTRY_VERIFY_WITH_TIMEOUT(rig.add_button()->isEnabled(), 5000);
    QCOMPARE(rig.sim.requests().size(), 1);
    // All candidate markets of the number go out in that one request.
    QVERIFY(rig.sim.requests().first().codes().contains(QStringLiteral("sh600519")));
}

void TestMainWindow::add_and_remove_save_and_drop_window_records() {
    // The file starts with a record for a window of 600519, although that stock is not in the list
    // yet. The record is closed, so its later disappearance shows that a removal takes closed
    // records along with those of open windows.
    Rig rig(Json{{"stocks", {"sz300750"}},
                 {"windows",
                  {{"sz300750|price", {{"open", false}, {"x", 10}, {"y", 20}}},
                   {"sh600519|name", {{"open", false}, {"x", 30}, {"y", 40}}}}}});
    rig.add(QStringLiteral("600519"));
    QCOMPARE(rig.status(), QStringLiteral("已加入自选：600519"));
    QVERIFY(!rig.add_button()->isEnabled());
    QCOMPARE(rig.saved_stocks(), (QStringList{"sz300750", "sh600519"}));
    QCOMPARE(rig.rows(), 2);
    QCOMPARE(rig.text(1, 1), QStringLiteral("600519"));

    // Open two of its windows, then remove the stock.
    rig.window->show();
    // Columns 2 and 4 are the price and the change in percent. Opening these two windows creates
    // further records, so the stock has three of them when it is removed.
    rig.double_click(1, 2);
    rig.double_click(1, 4);
    QVERIFY(rig.manager->is_open({"sh600519", "price"}));
    rig.table()->selectRow(1);
    rig.toolbar_action(QStringLiteral("删除自选"))->trigger();

    QCOMPARE(rig.find<QLabel>("undo_text")->text(), QStringLiteral("已删除 600519"));
    QCOMPARE(rig.saved_stocks(), QStringList{"sz300750"});
    QCOMPARE(rig.rows(), 1);
    QVERIFY(rig.manager->open_keys().isEmpty());
    const Json windows = rig.saved_document()["windows"];
    // The whole section is compared: the three records of 600519 are gone, and that of 300750 is
    // untouched down to its position.
    QVERIFY2(windows == Json({{"sz300750|price", {{"open", false}, {"x", 10}, {"y", 20}}}}),
             windows.dump().c_str());
}

void TestMainWindow::a_removal_leaves_no_row_selected() {
    // Otherwise each further Delete would take the next stock without a word.
    Rig rig(Json{{"stocks", {"sh600519", "sz300750", "sh601318"}}});
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    // Key presses reach the table and its Delete shortcut reliably once the window is active and
    // has the focus, hence the wait above and this call.
    rig.table()->setFocus();
    rig.table()->selectRow(0);
    QTest::keyClick(rig.table(), Qt::Key_Delete);
    QCOMPARE(rig.saved_stocks(), (QStringList{"sz300750", "sh601318"}));
    // Checked before the second key press, because the view could otherwise have moved the
    // selection to the row that slid into the gap, sz300750 here.
    QVERIFY(rig.table()->selectionModel()->selectedIndexes().isEmpty());
    QTest::keyClick(rig.table(), Qt::Key_Delete);
    QCOMPARE(rig.status(), QStringLiteral("请先选中要删除的自选股"));
    QCOMPARE(rig.saved_stocks(), (QStringList{"sz300750", "sh601318"}));
}

void TestMainWindow::remove_without_selection_says_so() {
    Rig rig;
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    QTest::keyClick(rig.table(), Qt::Key_Delete);
    QCOMPARE(rig.status(), QStringLiteral("请先选中要删除的自选股"));
}

void TestMainWindow::updates_keep_selection_and_marks() {
    Rig rig(Json{{"stocks", {"sh600519", "sz300750"}}});
    rig.window->show();
    rig.table()->selectRow(1);
    rig.double_click(1, 2);
    QCOMPARE(rig.status(), QStringLiteral("已开启悬浮窗：300750 现价"));
    // The status text changes at once, the colour mark is polled for, as it may follow a little
    // later.
    QTRY_COMPARE(rig.background(1, 2).color(), OPEN_MARK_COLOR);

    QuoteSnapshot quotes;
    quotes.insert(make_quote("sz300750", QStringLiteral("宁德时代"), QStringLiteral("268.50")));
    // The index is not in the watch list. A snapshot may hold more than the table shows, and such
    // a quote must neither add a row nor disturb the others. The first stock has no quote in it at
    // all and keeps its placeholder.
    quotes.insert(make_quote("sh000001", QStringLiteral("上证指数"), QStringLiteral("3000.00")));
    // Counts model resets, since a reset drops the selection of the view. An update has to
    // announce changed cells instead, or the row the user picked would be lost with every refresh.
    QSignalSpy resets(rig.table()->model(), &QAbstractItemModel::modelReset);
    emit rig.monitor->quotes_updated(quotes);

    QCOMPARE(resets.size(), 0);
    QCOMPARE(rig.text(1, 2), QStringLiteral("268.50"));
    QCOMPARE(rig.text(1, 4), QStringLiteral("+1.25%"));
    QCOMPARE(rig.text(0, 2), QStringLiteral("--"));
    QCOMPARE(rig.rows(), 2);
    QCOMPARE(rig.table()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(rig.table()->selectionModel()->selectedRows().first().row(), 1);
    QCOMPARE(rig.background(1, 2).color(), OPEN_MARK_COLOR);
    // The mark belongs to the one cell whose window is open; the code cell beside it in the same
    // row stays plain.
    QCOMPARE(rig.background(1, 1).style(), Qt::NoBrush);

    rig.double_click(1, 2);
    QCOMPARE(rig.status(), QStringLiteral("已关闭悬浮窗：300750 现价"));
    QTRY_COMPARE(rig.background(1, 2).style(), Qt::NoBrush);
}

// Out of sight the table does nothing with the replies; shown again, it shows the newest and
// fits the names that came meanwhile.
void TestMainWindow::window_out_of_sight_catches_up_when_shown() {
    Rig rig(Json{{"stocks", {"sz300750"}}});
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    QuoteSnapshot quotes;
    quotes.insert(make_quote("sz300750", QStringLiteral("宁德时代"), QStringLiteral("268.50")));
    emit rig.monitor->quotes_updated(quotes);
    QCOMPARE(rig.text(0, 2), QStringLiteral("268.50"));

    rig.window->hide();
    const QString long_name = QStringLiteral("宁德时代新能源科技股份有限公司");
    // Two replies come while the window is hidden, 271.20 and then 271.30. After show() the table
    // must hold the second without waiting for another reply, as the next one may be long in
    // coming.
    quotes.insert(make_quote("sz300750", long_name, QStringLiteral("271.20")));
    emit rig.monitor->quotes_updated(quotes);
    quotes.insert(make_quote("sz300750", long_name, QStringLiteral("271.30")));
    emit rig.monitor->quotes_updated(quotes);
    rig.window->show();
    QCOMPARE(rig.text(0, 2), QStringLiteral("271.30"));
    const auto fits = [&rig](const QString& name) {
        // Strictly wider than the bare text, because the cell also needs its margins; a column of
        // exactly the text's width would cut the name short.
        return rig.table()->columnWidth(0) > rig.table()->fontMetrics().horizontalAdvance(name);
    };
    QTRY_VERIFY(fits(long_name));
    // In sight, the column follows a name as it comes.
    const QString longer_name = long_name + QStringLiteral("（深圳证券交易所创业板）");
    quotes.insert(make_quote("sz300750", longer_name, QStringLiteral("271.40")));
    emit rig.monitor->quotes_updated(quotes);
    QTRY_VERIFY(fits(longer_name));
}

void TestMainWindow::close_hides_into_tray() {
    // The balloon shown on the first close is seen under a real tray host (whole-program test).
    Rig rig;
    rig.tray_icon()->show();  // stands in for a tray host, which this platform lacks
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    // The table: focus and hover may differ between two shows, the table does not.
    const auto on_screen = [&rig] {
        // Screen grabs cover the whole window, so the table's corner is mapped to window
        // coordinates and that part cut out.
        const QRect table(rig.table()->mapTo(rig.window.get(), QPoint()), rig.table()->size());
        return rig.window->screen()->grabWindow(rig.window->winId()).toImage().copy(table);
    };
    QTRY_VERIFY(!on_screen().isNull());
    const QImage shown = on_screen();
    // close() returns false because the window refuses the close event and hides instead. The
    // program goes on running in the tray.
    QVERIFY(!rig.window->close());
    QVERIFY(!rig.window->isVisible());
    // A window in the tray keeps no pixels; shown again, it is painted again in full.
    QTRY_VERIFY(rig.window->backingStore()->size().width() <= 1);
    rig.tray_entry(QStringLiteral("显示主窗口"))->trigger();
    QVERIFY(rig.window->isVisible());
    // The store must be back at the window's full size before the pixels are compared. Both checks
    // are polled, since painting happens later in the event loop.
    QTRY_COMPARE(rig.window->backingStore()->size(), rig.window->size());
    QTRY_COMPARE(on_screen(), shown);
    QVERIFY(!rig.window->close());
    QVERIFY(!rig.window->isVisible());
}

void TestMainWindow::close_without_tray_asks_to_quit() {
#ifdef Q_OS_WIN
    // Ends the test here on that platform and reports it as skipped, so nothing below runs there.
    QSKIP("A Windows desktop always has a notification area");
#endif
    // Hidden without a tray icon, nothing could bring the window back.
    Rig rig;
    QVERIFY(!rig.tray_icon()->isVisible());
    QSignalSpy quit(rig.window.get(), &MainWindow::quit_requested);
    rig.window->show();
    // The counterpart of the tray case: the close is accepted, so close() returns true, and the
    // wish to quit goes out exactly once. The window does not end the program itself; it sends
    // quit_requested and leaves the rest to the receiver.
    QVERIFY(rig.window->close());
    QCOMPARE(quit.size(), 1);
}

void TestMainWindow::alias_from_the_row_menu_shows_everywhere_at_once() {
    Rig rig(Json{{"stocks", {"sh600519", "sz000001"}}, {"aliases", {{"sh600519", "甲"}}}});
    rig.window->show();
    // The reply brings the provider's names after the alias was read from the file. The alias must
    // win in row 0 and in its window, while row 1, which has none, shows the provider's name.
    rig.reply(snapshot_of({make_quote("sh600519", QStringLiteral("贵州茅台"), "1309.88"),
                           make_quote("sz000001", QStringLiteral("平安银行"), "10.50")}));
    rig.manager->open({"sh600519", "name"});
    QCOMPARE(rig.text(0, 0), QStringLiteral("甲"));
    QCOMPARE(rig.floating({"sh600519", "name"})->text(), QStringLiteral("甲"));
    QCOMPARE(rig.text(1, 0), QStringLiteral("平安银行"));

    QCOMPARE(rig.use_row_menu<QInputDialog>(
                 0, QStringLiteral("设置别名…"),
                 [](QInputDialog* dialog) {
                     QCOMPARE(dialog->windowTitle(), QStringLiteral("设置别名"));
                     QCOMPARE(dialog->labelText(),
                              QStringLiteral("\u2068贵州茅台\u2069（600519）的显示名称，"
                                             "留空恢复原名："));
                     QCOMPARE(dialog->textValue(), QStringLiteral("甲"));
                     // The blanks around the name are typed on purpose. Status, table, window and
                     // file must all show it trimmed; a name of blanks kept as typed would look
                     // like an empty cell.
                     dialog->setTextValue(QStringLiteral(" 乙 "));
                     dialog->accept();
                 }),
             1);
    QCOMPARE(rig.status(), QStringLiteral("已将 600519 显示为「\u2068乙\u2069」"));
    QCOMPARE(rig.text(0, 0), QStringLiteral("乙"));
    QCOMPARE(rig.floating({"sh600519", "name"})->text(), QStringLiteral("乙"));
    QVERIFY(rig.saved_document()["aliases"] == (Json{{"sh600519", "乙"}}));

    // Cancel changes nothing; an empty name brings the provider's back and empties the file.
    rig.use_row_menu<QInputDialog>(0, QStringLiteral("设置别名…"),
                                   [](QInputDialog* dialog) { dialog->reject(); });
    QCOMPARE(rig.text(0, 0), QStringLiteral("乙"));
    rig.use_row_menu<QInputDialog>(0, QStringLiteral("设置别名…"), [](QInputDialog* dialog) {
        dialog->setTextValue(QString());
        dialog->accept();
    });
    QCOMPARE(rig.status(), QStringLiteral("已恢复 600519 的原名"));
    QCOMPARE(rig.text(0, 0), QStringLiteral("贵州茅台"));
    QCOMPARE(rig.floating({"sh600519", "name"})->text(), QStringLiteral("贵州茅台"));
    // With the last alias gone the section itself leaves the file, instead of staying as an empty
    // object. Alerts and holdings are handled alike.
    QVERIFY(!rig.saved_document().contains("aliases"));
}

void TestMainWindow::table_and_windows_follow_aliases_however_written() {
    Rig rig(Json{{"stocks", {"sh600519", "sz000001"}}});
    rig.window->show();
    rig.reply(snapshot_of({make_quote("sh600519", QStringLiteral("贵州茅台"), "1309.88"),
                           make_quote("sz000001", QStringLiteral("平安银行"), "10.50")}));
    rig.manager->open({"sz000001", "name"});
    // Goes straight to the settings, with no dialog and no new reply. Table and window have to
    // follow the change of the settings themselves; if the dialog's code did the updating, an
    // alias set in another way would stay unseen.
    rig.config->set_alias("sz000001", QStringLiteral("丙"));
    QCOMPARE(rig.text(1, 0), QStringLiteral("丙"));
    QCOMPARE(rig.floating({"sz000001", "name"})->text(), QStringLiteral("丙"));
    QCOMPARE(rig.text(0, 0), QStringLiteral("贵州茅台"));

    rig.config->remove_alias("sz000001");
    QCOMPARE(rig.text(1, 0), QStringLiteral("平安银行"));
    QCOMPARE(rig.floating({"sz000001", "name"})->text(), QStringLiteral("平安银行"));
}

void TestMainWindow::price_alert_fires_once_and_is_set_from_the_row_menu() {
    Rig rig(Json{{"stocks", {"sh600519"}},
                 {"aliases", {{"sh600519", "甲"}}},
                 {"alerts", {{"sh600519", {{"above", 1000}}}}}});
    rig.window->show();
    rig.manager->open({"sh600519", "price"});
    // Collects every message, since the status bar shows the newest alone. Counting the same text
    // in this list tells whether an alert fired twice, which the last message could not show.
    QStringList messages;
    QObject::connect(rig.window->statusBar(), &QStatusBar::messageChanged,
                     [&messages](const QString& text) { messages << text; });
    const QuoteSnapshot quotes =
        snapshot_of({make_quote("sh600519", QStringLiteral("贵州茅台"), "1309.88")});

    rig.reply(quotes);
    const QString fired = QStringLiteral("\u2068甲\u2069 现价 1309.88，高于 1000.00");
    QCOMPARE(rig.status(), fired);
    QVERIFY(rig.floating({"sh600519", "price"})->flashing());
    // The price stays at 1309.88, above 1000, in both further replies. An alert that has fired
    // must stay quiet while the price remains beyond its level, or each refresh would repeat it.
    rig.reply(quotes);
    rig.reply(quotes);
    QCOMPARE(messages.count(fired), 1);

    rig.use_row_menu<PriceAlertDialog>(
        0, QStringLiteral("价格提醒…"), [](PriceAlertDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("价格提醒"));
            auto* above = dialog->findChild<QCheckBox*>("above_check");
            auto* below = dialog->findChild<QCheckBox*>("below_check");
            auto* below_value = dialog->findChild<QDoubleSpinBox*>("below_value");
            QCOMPARE(above->text(), QStringLiteral("高于"));
            QVERIFY(above->isChecked());
            QCOMPARE(dialog->findChild<QDoubleSpinBox*>("above_value")->value(), 1000.0);
            QCOMPARE(below->text(), QStringLiteral("低于"));
            QVERIFY(!below->isChecked());
            QVERIFY(!below_value->isEnabled());
            QCOMPARE(below_value->value(), 1309.88);  // an unset level starts at the price
            below->setChecked(true);
            // Lies above the current price of 1309.88, so the condition "below 1400" holds already
            // and will fire with the next reply during a session. Together with "above 1000" this
            // gives two alerts for one reply.
            below_value->setValue(1400);
            dialog->accept();
        });
    QCOMPARE(rig.status(), QStringLiteral("已设置 600519 的价格提醒"));
    QVERIFY(rig.saved_document()["alerts"] ==
            (Json{{"sh600519", {{"above", 1000}, {"below", 1400}}}}));
    // Both levels armed again; outside a session nothing fires.
    rig.clock.set(china_date_time(QDate(2024, 1, 8), QTime(20, 0)));
    // At 20:00 both levels are met, yet nothing may fire. The levels must stay armed through this,
    // because the same quotes have to set off both the next morning at 10:00.
    rig.reply(quotes);
    QCOMPARE(messages.count(fired), 1);
    rig.clock.set(china_date_time(QDate(2024, 1, 9), QTime(10, 0)));
    rig.reply(quotes);
    // Both at once: one message.
    QCOMPARE(rig.status(), QStringLiteral("2 条价格提醒：  ") + fired +
                               QStringLiteral("  \u2068甲\u2069 现价 1309.88，低于 1400.00"));

    rig.use_row_menu<PriceAlertDialog>(
        0, QStringLiteral("价格提醒…"), [](PriceAlertDialog* dialog) {
            dialog->findChild<QCheckBox*>("above_check")->setChecked(false);
            dialog->findChild<QCheckBox*>("below_check")->setChecked(false);
            dialog->accept();
        });
    QCOMPARE(rig.status(), QStringLiteral("已取消 600519 的价格提醒"));
    QVERIFY(!rig.saved_document().contains("alerts"));
}

namespace {

// Types the holding into the dialog of a row's menu and confirms it.
void set_holding(Rig& rig, int row, int shares, const QString& cost) {
    // Goes through the row menu and the dialog, so it covers the user's whole way. An empty cost
    // means that none is known, and 0 shares clear the holding. As with the rig's helpers, a
    // failed check returns from here and not from the calling test.
    QCOMPARE(rig.use_row_menu<HoldingDialog>(
                 row, QStringLiteral("设置持仓…"),
                 [&](HoldingDialog* dialog) {
                     dialog->findChild<QSpinBox*>("shares")->setValue(shares);
                     dialog->findChild<QLineEdit*>("cost")->setText(cost);
                     dialog->accept();
                 }),
             1);
}

Quote quote_with_change(const QString& code, const QString& price, const QString& change) {
    // The code doubles as the name, which these tests do not look at. The change per share is set
    // by hand because today's profit is that change times the shares held.
    Quote quote = make_quote(code, code, price);
    quote.change = change;
    return quote;
}

}  // namespace

void TestMainWindow::a_holding_from_the_row_menu_adds_profits_totals_and_their_windows() {
    Rig rig(Json{{"stocks", {"sh600519", "sz000001", "usAAPL"}}});
    rig.window->show();
    const QuoteSnapshot quotes = snapshot_of({quote_with_change("sh600519", "1465.02", "25.00"),
                                              quote_with_change("sz000001", "10.50", "-0.28"),
                                              quote_with_change("usAAPL", "149.50", "-1.25")});
    rig.reply(quotes);
    const QStringList five = {"股票名称", "股票代码", "现价", "涨跌额", "涨跌幅"};
    // The table starts without the two profit columns and without a row of totals; both depend on
    // there being a holding.
    QCOMPARE(rig.captions(), five);

    // Cancel changes nothing.
    rig.use_row_menu<HoldingDialog>(0, QStringLiteral("设置持仓…"), [](HoldingDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("设置持仓"));
        dialog->findChild<QSpinBox*>("shares")->setValue(200);
        dialog->reject();
    });
    QCOMPARE(rig.captions(), five);
    QCOMPARE(rig.rows(), 3);

    set_holding(rig, 0, 200, QStringLiteral("1450.5"));
    QCOMPARE(rig.status(), QStringLiteral("已设置 600519 的持仓"));
    QCOMPARE(rig.captions(), five + QStringList({"今日盈亏", "持仓盈亏"}));
    QCOMPARE(rig.table()->horizontalHeader()->sectionResizeMode(6), QHeaderView::Stretch);
    QCOMPARE(rig.rows(), 4);
    // Today's profit is 25.00 × 200 = 5,000.00. The profit of the position is (1465.02 − 1450.50)
    // × 200 = 14.52 × 200 = 2,904.00. Stocks that are not held leave both cells empty.
    QCOMPARE(rig.row_texts(0).mid(5), QStringList({"+5,000.00", "+2,904.00"}));
    QCOMPARE(rig.row_texts(1).mid(5), QStringList({"", ""}));
    QCOMPARE(rig.row_texts(3),
             QStringList({"合计", "", "", "", "", "CNY +5,000.00", "CNY +2,904.00"}));
    QVERIFY(rig.saved_document()["holdings"] ==
            (Json{{"sh600519", {{"shares", 200}, {"cost", 1450.5}}}}));
    // The empty cells of a stock that is not held open nothing.
    rig.double_click(1, 5);
    QVERIFY(rig.manager->open_keys().isEmpty());

    // A second holding without a cost, and one in another currency: one row of totals each.
    set_holding(rig, 1, 100, QString());
    set_holding(rig, 2, 10, QStringLiteral("150"));
    QCOMPARE(rig.row_texts(1).mid(5), QStringList({"-28.00", "--"}));
    // The CNY total for today is 5,000.00 − 28.00 = 4,972.00. The holding without a cost shows
    // dashes for its position and adds nothing to that total, which stays at 2,904.00. The US
    // stock gets its own row: 10 × −1.25 = −12.50 and 10 × (149.50 − 150) = −5.00.
    QCOMPARE(rig.row_texts(3).mid(5), QStringList({"CNY +4,972.00", "CNY +2,904.00"}));
    QCOMPARE(rig.row_texts(4), QStringList({"合计", "", "", "", "", "USD -12.50", "USD -5.00"}));

    // Every new cell opens its window by double click; empty cells open none.
    rig.double_click(0, 5);
    rig.double_click(0, 6);
    rig.double_click(3, 5);
    QCOMPARE(rig.status(), QStringLiteral("已开启悬浮窗：合计 CNY 今日盈亏"));
    // Column 1 of a totals row is empty and column 0 holds just its label. Neither stands for a
    // value, so the count of open windows stays at the three opened above.
    rig.double_click(3, 1);
    rig.double_click(3, 0);
    QCOMPARE(rig.manager->open_keys().size(), 3);
    QCOMPARE(rig.floating({"sh600519", "today_pl"})->text(), QStringLiteral("+5,000.00"));
    QCOMPARE(rig.floating({"sh600519", "position_pl"})->text(), QStringLiteral("+2,904.00"));
    FloatWindow* total = rig.floating({"total:CNY", "today_pl"});
    QCOMPARE(total->text(), QStringLiteral("CNY +4,972.00"));
    // Counts the holdings in this currency: the two mainland stocks, but not the US one, which is
    // summed in a row of its own.
    QCOMPARE(total->detail(), QStringLiteral("今日盈亏 · 2 只持仓"));
    QTRY_COMPARE(rig.background(3, 5).color(), OPEN_MARK_COLOR);
    QVERIFY(rig.config->window_record("total:CNY|today_pl").open);

    // The windows follow the quotes; a holding set to 0 goes, and with the last one the
    // table is back to its five columns.
    rig.reply(snapshot_of({quote_with_change("sh600519", "1470.02", "30.00"),
                           quote_with_change("sz000001", "10.50", "-0.28"),
                           quote_with_change("usAAPL", "149.50", "-1.25")}));
    // With the price at 1470.02 the position gives 19.52 × 200 = 3,904.00. The total for today
    // becomes 30.00 × 200 − 28.00 = 5,972.00, both without reopening the windows.
    QCOMPARE(rig.floating({"sh600519", "position_pl"})->text(), QStringLiteral("+3,904.00"));
    QCOMPARE(total->text(), QStringLiteral("CNY +5,972.00"));
    set_holding(rig, 0, 0, QString());
    QCOMPARE(rig.status(), QStringLiteral("已清除 600519 的持仓"));
    // The total's window stays open while one holding in its currency is left, and shows what
    // remains: 100 × −0.28 = −28.00.
    QCOMPARE(total->text(), QStringLiteral("CNY -28.00"));
    set_holding(rig, 1, 0, QString());
    set_holding(rig, 2, 0, QString());
    QCOMPARE(rig.captions(), five);
    QCOMPARE(rig.rows(), 3);
    QVERIFY(!rig.saved_document().contains("holdings"));
}

void TestMainWindow::several_alerts_of_one_reply_make_one_message() {
    // The second alias carries a direction override and a line break. Either could garble the
    // message, which joins several names on one line, so the texts below expect the bare name.
    Rig rig(Json{{"stocks", {"sh600519", "sz000001"}},
                 {"aliases", {{"sz000001", "\u202e乙\r\n"}}},
                 {"alerts", {{"sh600519", {{"above", 1000}}}, {"sz000001", {{"below", 11}}}}}});
    rig.window->show();
    QStringList messages;
    QObject::connect(rig.window->statusBar(), &QStatusBar::messageChanged,
                     [&messages](const QString& text) { messages << text; });
    rig.reply(snapshot_of({make_quote("sh600519", QStringLiteral("贵州茅台"), "1309.88"),
                           make_quote("sz000001", QStringLiteral("平安银行"), "10.50")}));
    const QStringList lines = {
        QStringLiteral("\u2068贵州茅台\u2069 现价 1309.88，高于 1000.00"),
        QStringLiteral("\u2068乙\u2069 现价 10.50，低于 11.00"),
    };
    // The balloon holds one line each; the status bar the same on one line.
    QCOMPARE(messages.filter(QStringLiteral("条价格提醒")),
             QStringList{QStringLiteral("2 条价格提醒：  ") + lines.join(QStringLiteral("  "))});
    QCOMPARE(rig.text(1, 0), QStringLiteral("乙"));
}

void TestMainWindow::an_alert_dialog_confirmed_unchanged_writes_nothing() {
    // Levels that are no price read as unset and stay in the file; the others are kept to the
    // last digit however the dialog shows them.
    Rig rig(Json{
        {"stocks", {"sh600519", "sh510300"}},
        {"alerts",
         {{"sh600519", {{"above", 1e308}, {"below", -5}}}, {"sh510300", {{"above", 10.005}}}}}});
    rig.window->show();
    // Taken as bytes and not as parsed JSON, so that even a rewrite with the same contents in
    // another layout or number format would be noticed.
    const QByteArray before = read_file(rig.path);
    const QString status = rig.status();
    const auto accept_unchanged = [](PriceAlertDialog* dialog) { dialog->accept(); };
    QCOMPARE(rig.use_row_menu<PriceAlertDialog>(0, QStringLiteral("价格提醒…"), accept_unchanged),
             1);
    QCOMPARE(rig.use_row_menu<PriceAlertDialog>(1, QStringLiteral("价格提醒…"), accept_unchanged),
             1);
    // Checked before the file is compared: a write that is merely pending would leave the bytes
    // equal for now and let the next check pass.
    QVERIFY(!rig.config->save_pending());
    QCOMPARE(read_file(rig.path), before);
    QCOMPARE(rig.status(), status);

    // A fund's level takes three decimals; the dialog goes up to ten million.
    rig.use_row_menu<PriceAlertDialog>(
        1, QStringLiteral("价格提醒…"), [](PriceAlertDialog* dialog) {
            auto* above = dialog->findChild<QDoubleSpinBox*>("above_value");
            QCOMPARE(above->value(), 10.005);
            QCOMPARE(above->maximum(), 1e7);
            // Three decimals on purpose. A field with two would round 4.125, and the exact
            // comparison with the saved value would fail.
            above->setValue(4.125);
            dialog->accept();
        });
    QCOMPARE(rig.status(), QStringLiteral("已设置 510300 的价格提醒"));
    const Json saved = rig.saved_document()["alerts"];
    QVERIFY(saved["sh510300"] == (Json{{"above", 4.125}}));
    // This write concerned 510300, yet the section is saved as a whole. The levels of 600519,
    // which the program cannot use, must pass through it unchanged instead of being dropped.
    QVERIFY(saved["sh600519"] == (Json{{"above", 1e308}, {"below", -5}}));
}

void TestMainWindow::a_hand_edit_of_the_file_is_followed_by_table_and_windows() {
    Rig rig(Json{{"stocks", {"sh600519"}}, {"flash_new_window", false}});
    rig.window->show();
    rig.manager->open({"sh600519", "price"});
    // Saves first, so that there is a current file to edit; watching starts after that, with
    // nothing of the program's own left to write.
    QVERIFY(rig.config->save());
    rig.config->follow_external_edits();

    Json edited = read_json(rig.path);
    edited["stocks"] = {"sz000001", "sh600036"};
    // The edit still marks the window of 600519 as open, although the stock has left the list. The
    // list decides: that record must not keep the window, while the one for sz000001 opens a
    // window that was not there before.
    edited["windows"] = {{"sh600519|price", {{"open", true}}},
                         {"sz000001|name", {{"open", true}, {"x", 40}, {"y", 50}}}};
    QVERIFY(write_json(rig.path, edited));
    // The change is noticed some time after the file is written, so the first check polls. Once
    // the new rows are there, the remaining texts and windows are read directly.
    QTRY_COMPARE_WITH_TIMEOUT(rig.rows(), 2, 5000);
    QCOMPARE(rig.text(0, 1), QStringLiteral("000001"));
    QCOMPARE(rig.text(1, 1), QStringLiteral("600036"));
    // The window of the stock that left the list is closed; the one added is open.
    QCOMPARE(rig.manager->open_keys(), (QList<WindowKey>{{"sz000001", "name"}}));
    QCOMPARE(rig.floating({"sz000001", "name"})->pos(), QPoint(40, 50));
}

void TestMainWindow::stale_values_turn_grey_and_dim_until_a_good_reply() {
    Rig rig(Json{{"stocks", {"sh600519"}}, {"holdings", {{"sh600519", {{"shares", 100}}}}}});
    rig.window->show();
    rig.manager->open({"sh600519", "price"});
    rig.manager->open({"total:CNY", "today_pl"});
    const QuoteSnapshot quotes =
        snapshot_of({make_quote("sh600519", QStringLiteral("贵州茅台"), "1309.88")});
    rig.reply(quotes);

    // An hour of failed requests.
    rig.clock.set(china_date_time(QDate(2024, 1, 8), QTime(11, 0)));
    // The clock is moved first, since the age of the values is judged at the time of the failure.
    // Stopping the monitor afterwards keeps requests of its own from bringing a reply that would
    // end the state under test.
    emit rig.fetcher->failed(QStringLiteral("超时"));
    rig.monitor->stop();
    // Name and code in columns 0 and 1 do not age and keep their normal colour. The price and all
    // columns after it, the two profits included, turn grey.
    for (int column = 0; column < FIELD_ORDER.size(); ++column) {
        const bool value = column >= 2;
        QCOMPARE(rig.foreground(0, column).style() != Qt::NoBrush, value);
        if (value) {
            QCOMPARE(rig.foreground(0, column).color(), STALE_VALUE_COLOR);
        }
    }
    FloatWindow* window = rig.floating({"sh600519", "price"});
    // The computer's own time of the last good reply.
    const QString stopped =
        china_date_time(QDate(2024, 1, 8), QTime(10, 0)).toLocalTime().toString("HH:mm:ss");
    QVERIFY(window->detail().endsWith(QStringLiteral(" · 停在 ") + stopped));
    // A stale price makes its profit stale, and the totals that sum it.
    for (const auto& [row, column] : {std::pair{0, 5}, std::pair{0, 6}, std::pair{1, 5}}) {
        QCOMPARE(rig.foreground(row, column).color(), STALE_VALUE_COLOR);
    }
    FloatWindow* total = rig.floating({"total:CNY", "today_pl"});
    // The total's window repeats the time of the last good reply, 10:00, and not that of the
    // failure at 11:00, so the user sees how old the sum is.
    QCOMPARE(total->detail(), QStringLiteral("今日盈亏 · 1 只持仓 · 停在 ") + stopped);

    rig.clock.set(china_date_time(QDate(2024, 1, 8), QTime(11, 0, 4)));
    rig.reply(quotes);
    // A good reply four seconds after the failure is enough: the grey goes from the cells and from
    // the totals, and the time goes from both windows, although the values themselves are the
    // same.
    QCOMPARE(rig.foreground(0, 2).style(), Qt::NoBrush);
    QCOMPARE(rig.foreground(1, 5).style(), Qt::NoBrush);
    QVERIFY(!window->detail().contains(QStringLiteral("停在")));
    QCOMPARE(total->detail(), QStringLiteral("今日盈亏 · 1 只持仓"));
}

void TestMainWindow::stale_marker_follows_each_stocks_market() {
    Rig rig(Json{{"stocks", {"sh600519", "usAAPL"}}});
    rig.window->show();
    rig.manager->open({"sh600519", "price"});
    rig.manager->open({"usAAPL", "price"});
    const QuoteSnapshot quotes =
        snapshot_of({make_quote("sh600519", QStringLiteral("贵州茅台"), "1309.88"),
                     make_quote("usAAPL", QStringLiteral("苹果"), "271.42")});
    rig.reply(quotes);
    const auto grey = [&](int row) { return rig.foreground(row, 2).style() != Qt::NoBrush; };
    const auto stopped = [&](const QString& code) {
        // Looks for the marker's words in the window's detail line. Used beside the colour test
        // above, it makes sure that table and window agree on each stock.
        return rig.floating({code, "price"})->detail().contains(QStringLiteral("停在"));
    };

    const auto fail_at = [&](QTime time) {
        // Times are Chinese ones on 8 January 2024, when New York is 13 hours behind. So 11:00 is
        // 22:00 the evening before, 18:00 is 05:00, and 22:45 is 09:45, a quarter of an hour after
        // the opening there.
        rig.clock.set(china_date_time(QDate(2024, 1, 8), time));
        emit rig.fetcher->failed(QStringLiteral("超时"));
        rig.monitor->stop();
    };

    // Failed requests through the mainland's morning, New York's night.
    fail_at(QTime(11, 0));
    QVERIFY(grey(0) && stopped("sh600519"));
    QVERIFY(!grey(1) && !stopped("usAAPL"));

    // Between the sessions the values are the last close, stale nowhere.
    fail_at(QTime(18, 0));
    QVERIFY(!grey(0) && !grey(1) && !stopped("sh600519") && !stopped("usAAPL"));

    // New York's session, still failing: only the US stock is marked.
    fail_at(QTime(22, 45));
    fail_at(QTime(22, 46));
    QVERIFY(!grey(0) && !stopped("sh600519"));
    QVERIFY(grey(1) && stopped("usAAPL"));
}

void TestMainWindow::removing_a_stock_drops_its_alias_and_alerts() {
    Rig rig(Json{{"stocks", {"sh600519", "sz000001"}},
                 {"aliases", {{"sh600519", "甲"}, {"sz000001", "乙"}}},
                 {"alerts", {{"sh600519", {{"above", 1000}}}}}});
    rig.window->show();
    rig.table()->selectRow(0);
    rig.toolbar_action(QStringLiteral("删除自选"))->trigger();
    const Json saved = rig.saved_document();
    // The alias of the stock that stays must survive. The alerts belonged to the removed stock
    // alone, so that section disappears from the file.
    QVERIFY(saved["aliases"] == (Json{{"sz000001", "乙"}}));
    QVERIFY(!saved.contains("alerts"));
}

void TestMainWindow::a_removal_is_undone_with_its_place_name_levels_holding_and_windows_data() {
    QTest::addColumn<bool>("by_key");
    QTest::newRow("撤销") << false;
    QTest::newRow("Ctrl+Z") << true;
}

void TestMainWindow::a_removal_is_undone_with_its_place_name_levels_holding_and_windows() {
    QFETCH(bool, by_key);
    // The middle one of three stocks is removed, so that putting it back at the end would show. It
    // has something in every section: a name, a level, a holding, two open windows and a closed
    // one. The window of sh601318 is there to show that others are left alone.
    const Json document{{"stocks", {"sh600519", "sz000001", "sh601318"}},
                        {"aliases", {{"sz000001", "乙"}}},
                        {"alerts", {{"sz000001", {{"above", 12.5}}}}},
                        {"holdings", {{"sz000001", {{"shares", 100}, {"cost", 9.5}}}}},
                        {"windows",
                         {{"sz000001|price", {{"open", true}, {"x", 300}, {"y", 200}}},
                          {"sz000001|today_pl", {{"open", true}, {"x", 300}, {"y", 240}}},
                          {"sz000001|name", {{"open", false}, {"x", 40}, {"y", 50}}},
                          {"sh601318|price", {{"open", true}, {"x", 500}, {"y", 100}}}}}};
    Rig rig(document);
    // Opens the windows recorded as open, as at a start of the program. Without it the removal
    // would have no windows to close.
    rig.manager->restore();
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    rig.table()->selectRow(1);
    rig.toolbar_action(QStringLiteral("删除自选"))->trigger();

    auto* offer = rig.find<QWidget>("undo_offer");
    QVERIFY(offer->isVisible());
    QCOMPARE(rig.find<QLabel>("undo_text")->text(), QStringLiteral("已删除 乙"));
    QCOMPARE(rig.saved_stocks(), (QStringList{"sh600519", "sh601318"}));
    QVERIFY(!rig.manager->is_open({"sz000001", "price"}));
    QVERIFY(!rig.saved_document().contains("alerts"));
    QVERIFY(!rig.saved_document().contains("holdings"));
    QVERIFY(!rig.manager->is_open({"sz000001", "today_pl"}));
    // The removed stock was the one holding, so the profit columns go with it. After the undo the
    // table is back at seven columns.
    QCOMPARE(rig.columns(), 5);

    if (by_key) {
        QTest::keyClick(rig.window.get(), Qt::Key_Z, Qt::ControlModifier);
    } else {
        QTest::mouseClick(offer->findChild<QAbstractButton*>(), Qt::LeftButton);
    }
    QVERIFY(!offer->isVisible());
    QCOMPARE(rig.saved_stocks(), (QStringList{"sh600519", "sz000001", "sh601318"}));
    QCOMPARE(rig.text(1, 1), QStringLiteral("000001"));
    const Json saved = rig.saved_document();
    QVERIFY(saved["aliases"] == document["aliases"]);
    QVERIFY(saved["alerts"] == document["alerts"]);
    QVERIFY(saved["holdings"] == document["holdings"]);
    QCOMPARE(rig.columns(), 7);
    // Runs through all four records, the closed one and that of the other stock included. The
    // saved document is the yardstick, so state and position must match what was there before the
    // removal.
    for (const auto& [key_text, record] : document["windows"].items()) {
        const WindowRecord restored = rig.config->window_record(QString::fromStdString(key_text));
        QCOMPARE(restored.open, record["open"].get<bool>());
        QCOMPARE(restored.position, QPoint(record["x"].get<int>(), record["y"].get<int>()));
    }
    QVERIFY(rig.manager->is_open({"sz000001", "price"}));
    QVERIFY(rig.manager->is_open({"sz000001", "today_pl"}));
    QCOMPARE(rig.floating({"sz000001", "price"})->pos(), QPoint(300, 200));

    // Once undone, nothing is left to undo.
    QTest::keyClick(rig.window.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rig.saved_stocks(), (QStringList{"sh600519", "sz000001", "sh601318"}));
}

void TestMainWindow::the_undo_is_offered_for_ten_seconds() {
    Rig rig(Json{{"stocks", {"sh600519", "sz000001"}}});
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    rig.table()->selectRow(0);
    rig.toolbar_action(QStringLiteral("删除自选"))->trigger();
    auto* offer = rig.find<QWidget>("undo_offer");
    auto* expiry = offer->findChild<QTimer*>();
    // Reads the interval instead of waiting ten seconds, then lets the timer run out by hand
    // further down.
    QCOMPARE(expiry->interval(), 10000);
    QVERIFY(expiry->isActive());
    // Refresh messages come and go meanwhile; the offer stays.
    rig.notifier->status(QStringLiteral("已更新 1 只"), Notifier::UNTIL_NEXT_MESSAGE);
    QVERIFY(offer->isVisible());

    // Sends the timer's signal by name, because timeout is private to QTimer and cannot be emitted
    // from outside. What hangs on it runs as if the time were over: the offer goes, and Ctrl+Z
    // brings nothing back.
    QMetaObject::invokeMethod(expiry, "timeout");
    QVERIFY(!offer->isVisible());
    QTest::keyClick(rig.window.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rig.saved_stocks(), QStringList{"sz000001"});
}

void TestMainWindow::values_kept_from_the_last_run_show_marked_until_a_reply() {
    Rig rig(Json{{"stocks", {"sh600519"}}, {"windows", {{"sh600519|price", {{"open", true}}}}}});
    rig.manager->restore();
    rig.window->show();
    // A Friday just after the close, while the rig's clock stands on the following Monday. Values
    // from an earlier day need the date in their marker; the time alone, as used for a failure on
    // the same day, would suggest that they are from today.
    const QDateTime kept = china_date_time(QDate(2024, 1, 5), QTime(15, 0, 3));
    rig.monitor->show_cached(
        snapshot_of({make_quote("sh600519", QStringLiteral("贵州茅台"), "1309.88")}), kept);

    const QString marker =
        QStringLiteral("停在 ") + rig.clock.local_time(kept).toString("yyyy-MM-dd HH:mm:ss");
    QCOMPARE(rig.text(0, 0), QStringLiteral("贵州茅台"));
    QCOMPARE(rig.text(0, 2), QStringLiteral("1309.88"));
    QCOMPARE(rig.foreground(0, 2).color(), STALE_VALUE_COLOR);
    // The table has no detail line, so the time is given in the tool tip of the value. The window
    // shows the same marker at the end of its detail line.
    QCOMPARE(rig.cell(0, 2).data(Qt::ToolTipRole).toString(), marker);
    QVERIFY(rig.floating({"sh600519", "price"})->detail().endsWith(QStringLiteral(" · ") + marker));

    // A failed request keeps them; the first good reply replaces them, unmarked.
    emit rig.fetcher->failed(QStringLiteral("超时"));
    rig.monitor->stop();
    QCOMPARE(rig.text(0, 2), QStringLiteral("1309.88"));
    QCOMPARE(rig.cell(0, 2).data(Qt::ToolTipRole).toString(), marker);
    rig.reply(snapshot_of({make_quote("sh600519", QStringLiteral("贵州茅台"), "1310.00")}));
    // The new price differs from the kept one, 1310.00 against 1309.88, so the check shows that
    // the value was replaced and not merely stripped of its mark.
    QCOMPARE(rig.text(0, 2), QStringLiteral("1310.00"));
    QCOMPARE(rig.foreground(0, 2).style(), Qt::NoBrush);
    QVERIFY(!rig.floating({"sh600519", "price"})->detail().contains(QStringLiteral("停在")));
}

void TestMainWindow::place_is_kept_and_dialogs_centre_where_the_window_was() {
    Rig rig;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Set relative to the screen's free area, so that the place lies on the screen wherever its
    // corner is.
    const QRect place(screen.left() + 30, screen.top() + 40, 500, 300);
    rig.window->set_place(place);
    rig.window->show();
    QCOMPARE(rig.window->place(), place);
    rig.window->hide();
    // The place must still be known while the window is hidden, or it would be lost when the
    // program is ended from the tray.
    QCOMPARE(rig.window->place(), place);

    QDialog dialog(rig.window.get());
    dialog.resize(200, 100);
    rig.window->centre_while_hidden(dialog);
    // A hidden window offers the toolkit nothing visible to centre on, so the dialog is moved
    // explicitly; its frame, title bar included, is compared with the middle of the screen's free
    // area.
    QCOMPARE(dialog.frameGeometry().center(), screen.center());

    // Shown, the window is there for the dialog to centre on: left to the toolkit.
    rig.window->show();
    QDialog other(rig.window.get());
    rig.window->centre_while_hidden(other);
    // Qt sets this attribute once a widget has been given an explicit position. Unset, it shows
    // that the call left the dialog alone and Qt will place it over its parent.
    QVERIFY(!other.testAttribute(Qt::WA_Moved));
}

void TestMainWindow::entries_that_are_no_market_code_are_neither_requested_nor_shown() {
    // Two of the seven entries are usable. The others are a word, a number, a text of 100,000
    // digits, a code in capitals and one with a digit too many. None of them may stop the list
    // from loading or reach the provider.
    const Json stocks =
        Json::array({"sh600519", "nobar", 5, QString(100000, QLatin1Char('9')).toStdString(),
                     "SH600000", "sz3007501", "sz300750"});
    Rig rig(Json{{"stocks", stocks}});
    QCOMPARE(rig.rows(), 2);
    QCOMPARE(rig.text(1, 1), QStringLiteral("300750"));
    rig.monitor->start();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.sim.requests().isEmpty(), 5000);
    QCOMPARE(rig.sim.requests().first().codes(), (QStringList{"sh600519", "sz300750"}));

    // They stay in the file when the list is written again.
    rig.add(QStringLiteral("000001"));
    // The usable codes come first, with the new one at their end. The five others follow in their
    // old order, so the file ends up with eight entries.
    Json expected = Json::array({"sh600519", "sz300750", "sz000001"});
    for (const Json& entry : stocks) {
        if (!entry.is_string() || (entry != "sh600519" && entry != "sz300750")) {
            expected.push_back(entry);
        }
    }
    QVERIFY(rig.saved_document()["stocks"] == expected);
}

void TestMainWindow::a_mainland_watch_list_is_written_back_byte_for_byte() {
    Rig rig(Json{{"stocks", {"sh600519", "sz000001", "bj920118"}},
                 {"windows", {{"sz000001|price", {{"open", false}, {"x", 1}, {"y", 2}}}}}});
    // Lets the program write the file once in its own layout, so that the comparison at the end is
    // between two of its own writes.
    QVERIFY(rig.config->save());
    const QByteArray before = read_file(rig.path);

    rig.window->show();
    rig.add(QStringLiteral("600000"));
    // Row 3 is the stock just added behind the three from the file. Adding and removing it must
    // cancel out completely, leaving no trace in the list or in the window records.
    rig.table()->selectRow(3);
    rig.toolbar_action(QStringLiteral("删除自选"))->trigger();
    // Saving may still be under way when the action returns; reading the file before it is done
    // could show the state in between.
    QVERIFY(wait_for_saves(*rig.config));
    QCOMPARE(read_file(rig.path), before);
}

void TestMainWindow::outside_texts_are_plain_and_cut_for_display() {
    Rig rig;
    rig.look_up_and_wait(QStringLiteral("600519"));
    // As plain text the label shows the characters of a tag as they are. With automatic detection
    // a name starting with <b> would be taken for markup.
    QCOMPARE(rig.result()->textFormat(), Qt::PlainText);
    auto* fetcher = rig.window->findChild<QuoteFetcher*>();
    QuoteSnapshot reply;
    const QString long_name = QStringLiteral("<b>") + QString(3000, QChar(0x80A1));
    reply.insert(make_quote("sh600519", long_name, QStringLiteral("1.00")));
    emit fetcher->fetched(reply);
    // Of the 3,003 characters 63 are kept and an ellipsis is added, 64 in all. The isolate marks
    // are put around the shortened name, so the closing one cannot be cut off and the price after
    // it keeps its place.
    const QString shown = long_name.left(63) + QChar(0x2026);
    QCOMPARE(rig.result()->text(),
             QChar(0x2068) + shown + QChar(0x2069) + QStringLiteral("\u3000600519\u3000现价 1.00"));

    // The table cuts the same way.
    QTest::mouseClick(rig.add_button(), Qt::LeftButton);
    rig.window->show();
    emit rig.monitor->quotes_updated(reply);
    QCOMPARE(rig.text(0, 0), shown);
}

void TestMainWindow::a_failed_save_is_told_in_the_status_bar() {
    Rig rig(Json{{"stocks", {"sh600519"}}});
    // Puts a directory where the save needs a file of that name. The entry inside keeps it from
    // being replaced or removed as an empty one, so saving fails without any change to access
    // rights.
    QVERIFY(QDir().mkpath(rig.dir.filePath("config.json.tmp/blocker")));
    rig.table()->setCurrentIndex(rig.cell(0, 2));
    // Opening a window changes its record, which is what sets off the save that has to fail.
    rig.double_click(0, 2);
    QVERIFY(wait_for_saves(*rig.config));
    QVERIFY2(rig.status().startsWith(QStringLiteral("设置未能保存：")), qPrintable(rig.status()));
    QVERIFY(rig.status().endsWith(rig.config->last_save_error()));

    // Writable again: the next save writes the layout.
    QVERIFY(QDir(rig.dir.filePath("config.json.tmp")).removeRecursively());
    rig.double_click(0, 2);
    // The second double click closes the window, so the record reads false. The failure before
    // must not have stopped later saves, and the value written is the present state, not the one
    // that could not be saved.
    QVERIFY(rig.saved_document()["windows"]["sh600519|price"]["open"] == false);
}

// Supplies main() with a QApplication, which the widgets need. The include below brings in the
// code that moc generates for the test class, as a class with Q_OBJECT in a source file has no
// header for it.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
