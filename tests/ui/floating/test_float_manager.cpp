/*
 * Checks the floating windows' manager on two offscreen screens, with a real configuration store,
 * monitor and table model but a fake clock. No quotes are requested: the fixture emits the
 * fetcher's or the monitor's signals itself, and the values travel through the model to the
 * manager and its windows. Tests then look at the windows, at the records under `windows` in the
 * configuration, and at whether a save was pending at each `changed`. Several checks read
 * underscore members of the manager and the windows directly, so renaming those means changing the
 * tests too.
 */
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "config/store.h"
#include "market/aliases.h"
#include "market/monitor.h"
#include "market/quote_fetcher.h"
#include "model/quote_table_model.h"
#include "model/watch_list.h"
#include "support/fake_clock.h"
#include "support/files.h"
#include "support/offscreen_screens.h"
#include "support/paint_counter.h"
#include "support/quotes.h"
#include "ui/floating/float_manager.h"
#include "ui/floating/float_window.h"

namespace {

// Two screens side by side, the second one shorter: (1500, 700) lies on neither.
const QRect LEFT_SCREEN(0, 0, 1000, 800);
// Covers x 1000 to 1799 and y 0 to 599, so a saved place of (1700, 500) lies on it.
const QRect RIGHT_SCREEN(1000, 0, 800, 600);

// PRICE and CHANGE belong to one stock and NAME to another, which lets a test tell what goes by
// stock from what goes by window.
const WindowKey PRICE{"sh600577", "price"};
const WindowKey CHANGE{"sh600577", "change_pct"};
const WindowKey NAME{"sz000001", "name"};

// A configuration in a folder of its own watching sh600577 and sz000001, the table's model over
// a schedule on a clock in a Monday's session, the manager, and a record of every save: at each
// `changed` the fixture notes whether that operation asked for a save and writes it at once,
// so that the next operation starts with none pending.
struct Fixture {
    // The members stand in order of dependence. They are destroyed in reverse, so the manager goes
    // before the model, the model before the monitor and the store, and the folder last.
    QTemporaryDir dir;
    FakeClock clock{china_date_time(QDate(2024, 1, 8), QTime(10, 0, 5))};
    std::unique_ptr<ConfigStore> config;
    // Asks for nothing: its signals stand in for the replies.
    QuoteFetcher fetcher;
    std::unique_ptr<QuoteMonitor> monitor;
    std::unique_ptr<WatchList> watch_list;
    std::unique_ptr<QuoteTableModel> model;
    std::unique_ptr<FloatManager> manager;
    // Its length counts the signals and each entry tells whether a save was pending, so comparing
    // it with {true, true} checks both that two operations reported and that each asked for a
    // save.
    std::vector<bool> saved_at_changed;

    explicit Fixture(const Json& windows = Json::object(), const Json& style = DEFAULT_STYLE) {
        // The time expected in the stale marker, 10:00:05, is the clock's starting time in this
        // zone.
        clock.set_zone(QTimeZone("Asia/Shanghai"));
        config = std::make_unique<ConfigStore>(dir.filePath("config.json"));
        config->load();
        // Filled in after the load and before the objects below are built on the store, so that
        // they start from these values. Nothing listens to `changed` yet, so none of this is
        // recorded as a save.
        config->data()["stocks"] = {"sh600577", "sz000001"};
        config->data()["windows"] = windows;
        config->data()["style"] = style;
        monitor = std::make_unique<QuoteMonitor>(&fetcher, 4, nullptr, &clock);
        watch_list = std::make_unique<WatchList>(*config);
        // Handed over once: the fixture connects nothing that would pass later changes of the
        // watch list on to the monitor.
        monitor->set_codes(watch_list->codes());
        model = std::make_unique<QuoteTableModel>(*config, *watch_list, *monitor);
        manager = std::make_unique<FloatManager>(*config, *model);
        QObject::connect(manager.get(), &FloatManager::changed, [this] {
            // The flag has to be read first, since the save below leaves nothing pending. Slots
            // run in the order they were connected, so this one comes before one that a test
            // connects to `changed`.
            saved_at_changed.push_back(config->save_pending());
            QVERIFY(config->save());
        });
    }

    // The snapshot every display shows becomes this one.
    void show(const QuoteSnapshot& quotes) { emit monitor->quotes_updated(quotes); }
    // A good reply, now.
    void reply(const QuoteSnapshot& quotes) {
        // Goes in through the fetcher, so the monitor itself takes the reply, at the clock's
        // present time. `show` skips that step by emitting the monitor's own signal, so tests
        // about stale values use this one.
        emit fetcher.fetched(quotes);
        monitor->stop();
    }
    void fail() {
        emit fetcher.failed(QStringLiteral("超时"));
        monitor->stop();
    }
    // An hour of failed requests after the last reply: the values stopped at that reply.
    void fail_for_an_hour() {
        // The clock moves before the failure arrives. With the last reply at 10:00:05 the failure
        // comes at 11:00:05, still inside the morning session, so the age of the values counts.
        clock.set(clock.now().addSecs(3600));
        fail();
    }

    QString path() const { return config->path(); }
    bool saved() const { return wait_for_saves(*config) && QFile::exists(path()); }
    // With the file gone, `saved` can turn true only through a write that comes after this.
    void forget_saves() { QFile::remove(path()); }

    const Json& record(const WindowKey& key) {
        // The record as it stands in memory, so a check on it need not wait for the file.
        return json_member(config->data()["windows"], key_to_config(key).toStdString());
    }

    Json saved_document() const { return wait_for_saves(*config) ? read_json(path()) : Json(); }
};

// The place of the first window without a place of its own.
QPoint first_default_position() {
    // QRect::right() is the last pixel inside, so with the whole left screen available it is 999
    // and the place is (819, 60).
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    return {area.right() - 180, area.top() + 60};
}

// The next cascaded place: below the previous window with a gap, at least 22 px down.
QPoint below(const QWidget* previous) {
    // A window 30 px high puts the next one 34 px down; one only 10 px high would give 14, so the
    // minimum of 22 applies.
    return previous->pos() + QPoint(0, std::max(22, previous->height() + 4));
}

// Delivers the press straight to the window, and the handler has finished when this returns. The
// local point is the global one minus pos(), which fits a window without a frame. `button` is
// passed twice: as the one that caused the event and as the one now held.
void send_press(QWidget& window, QPoint global, Qt::MouseButton button) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(global - window.pos()), QPointF(global),
                      button, button, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
}

void send_release(QWidget& window, QPoint global, Qt::MouseButton button) {
    // On release the set of held buttons is empty, since it describes the state after the event.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(global - window.pos()), QPointF(global),
                        button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &release);
}

void run_deferred_deletes() {
    // Objects given to deleteLater() wait for the event loop, which a test slot does not return to
    // while it runs. Sending these events by hand lets a test check that the window is really
    // gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

// Qt Test runs each private slot as a test, and takes the rows for it from the slot of the same
// name ending in `_data`. Tests that need a fixture build their own, so no windows or records
// carry over from one test to the next.
class FloatManagerTest final : public QObject {
    Q_OBJECT

    static FloatWindow* window_of(const FloatManager& manager, const WindowKey& key) {
        // Null when the manager has no entry for the key, so a closed window that still awaits
        // deletion is not returned.
        const FloatManager::OpenWindow* open = manager._find(key);
        return open ? open->window.get() : nullptr;
    }
    static int shown_alpha(const FloatWindow& window) {
        // The color holds its opacity as a fraction with limited precision; rounding to whole
        // percents lets something like 0.30001 compare equal to a style's 30.
        return qRound(window._color.alphaF() * 100);
    }

private slots:
    void key_text_splits_at_the_first_bar() {
        QCOMPARE(key_to_config(PRICE), QString("sh600577|price"));
        // Whatever follows the first bar belongs to the field, a second bar included. Without a
        // bar the whole text is the code and the field stays empty.
        const WindowKey bars = key_from_config("sh600577|change|pct");
        QCOMPARE(bars.code, QString("sh600577"));
        QCOMPARE(bars.field, QString("change|pct"));
        const WindowKey bare = key_from_config("sh600577");
        QCOMPARE(bare.code, QString("sh600577"));
        QCOMPARE(bare.field, QString());
    }

    void toggle_opens_with_a_flash_then_closes_recording_the_place() {
        Fixture fixture;
        FloatManager& manager = *fixture.manager;

        // `toggle` returns whether the window is open afterwards: true here, false at the second
        // call.
        QVERIFY(manager.toggle(PRICE));
        // A QPointer turns null by itself when the window is destroyed, which the checks after the
        // close rely on.
        QPointer<FloatWindow> window = window_of(manager, PRICE);
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(window->flashing());
        QCOMPARE(window->pos(), first_default_position());
        QCOMPARE(json_bool(json_member(fixture.record(PRICE), "open"), false), true);
        // A window at a default place records no coordinates; they appear once it has been closed
        // or clicked.
        QVERIFY(!fixture.record(PRICE).contains("x"));
        QCOMPARE(fixture.saved_at_changed, std::vector<bool>{true});

        window->move(400, 300);
        QVERIFY(!manager.toggle(PRICE));
        QVERIFY(!manager.is_open(PRICE));
        // Closing hides the window at once but leaves its deletion to the event loop, so a close
        // that starts in the window's own handler does not destroy it in the middle of the call.
        QVERIFY(window && !window->isVisible());
        run_deferred_deletes();
        QVERIFY(!window);
        QVERIFY(fixture.record(PRICE) == (Json{{"open", false}, {"x", 400}, {"y", 300}}));
        QCOMPARE(fixture.saved_at_changed, (std::vector<bool>{true, true}));

        // Open again: back where it was closed.
        manager.toggle(PRICE);
        QCOMPARE(window_of(manager, PRICE)->pos(), QPoint(400, 300));
    }

    void windows_carry_a_small_copy_of_the_application_icon() {
        // The icon goes to the window system with each window made; thousands of windows
        // open at once at a start.
        QPixmap large(256, 256);
        large.fill(Qt::blue);
        const QIcon application_icon = QGuiApplication::windowIcon();
        QGuiApplication::setWindowIcon(QIcon(large));
        Fixture fixture;
        fixture.manager->open(PRICE);
        fixture.manager->open(CHANGE);
        // Put back before the checks, because a failed check returns from the test and would leave
        // the blue icon to the tests after it.
        QGuiApplication::setWindowIcon(application_icon);

        const QIcon price_icon = window_of(*fixture.manager, PRICE)->windowIcon();
        // A single size of 32 px shows that the windows got a scaled copy and not the 256 px
        // original.
        QCOMPARE(price_icon.availableSizes(), QList<QSize>{QSize(32, 32)});
        QCOMPARE(price_icon.pixmap(32).toImage().pixelColor(16, 16), QColor(Qt::blue));
        // Equal cache keys mean that both windows share one icon instead of scaling a copy each.
        QCOMPARE(window_of(*fixture.manager, CHANGE)->windowIcon().cacheKey(),
                 price_icon.cacheKey());
    }

    void flash_follows_the_setting_and_the_style_data() {
        QTest::addColumn<bool>("flash_new_window");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<bool>("flashing");
        QTest::newRow("faint window") << true << 60 << true;
        QTest::newRow("switched off") << false << 60 << false;
        // The setting is on, yet a window at 85 percent is already easy to see and gets no flash.
        QTest::newRow("bright enough") << true << 85 << false;
    }

    void flash_follows_the_setting_and_the_style() {
        QFETCH(bool, flash_new_window);
        QFETCH(int, alpha);
        QFETCH(bool, flashing);
        Json style = DEFAULT_STYLE;
        style["alpha"] = alpha;
        Fixture fixture(Json::object(), style);
        fixture.config->set(settings::flash_new_window, flash_new_window);
        fixture.manager->toggle(PRICE);
        QCOMPARE(window_of(*fixture.manager, PRICE)->flashing(), flashing);
        // `open` without its second argument does not flash, whatever the setting and the style;
        // `toggle` asks for the flash.
        fixture.manager->open(CHANGE);
        QVERIFY(!window_of(*fixture.manager, CHANGE)->flashing());
    }

    void windows_without_a_place_cascade_downwards() {
        Fixture fixture;
        FloatManager& manager = *fixture.manager;
        manager.open(PRICE);
        manager.open(CHANGE);
        manager.open(NAME);
        QCOMPARE(window_of(manager, PRICE)->pos(), first_default_position());
        QCOMPARE(window_of(manager, CHANGE)->pos(), below(window_of(manager, PRICE)));
        QCOMPARE(window_of(manager, NAME)->pos(), below(window_of(manager, CHANGE)));
        // At the default size a window is taller than 22 px: no two overlap.
        QVERIFY(window_of(manager, PRICE)->height() + 4 > 22);
        // Adjoining windows would overlap if the step were the bare minimum, so this also shows
        // that the height decides it.
        QVERIFY(!window_of(manager, PRICE)
                     ->geometry()
                     .intersects(window_of(manager, CHANGE)->geometry()));
        QCOMPARE(manager.open_keys(), (QList<WindowKey>{PRICE, CHANGE, NAME}));
        QVERIFY(!fixture.record(NAME).contains("x"));

        // A closed window frees its step for the next one.
        manager.close(CHANGE);
        manager.open(WindowKey{"sh600000", "price"});
        const auto step = [](const QWidget* window) { return below(window).y() - window->y(); };
        // The expected place adds up the steps of the windows still open, PRICE and NAME, from the
        // first place. CHANGE no longer counts, and each step follows that window's own height.
        QCOMPARE(window_of(manager, WindowKey{"sh600000", "price"})->pos(),
                 first_default_position() +
                     QPoint(0, step(window_of(manager, PRICE)) + step(window_of(manager, NAME))));
    }

    // Windows that would run off the bottom of the area start a new column to the left.
    void a_full_column_starts_another_to_the_left() {
        Fixture fixture;
        FloatManager& manager = *fixture.manager;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint first = first_default_position();
        QList<FloatWindow*> windows;
        // Opens one window after another until one lands at a different x, which makes it the
        // first of the second column.
        for (int stock = 0; windows.isEmpty() || windows.constLast()->x() == first.x(); ++stock) {
            // Ends the loop if no new column ever starts. At 22 px or more a step, fewer than 40
            // windows fit below y 60 on an 800 px screen, so 200 is out of reach otherwise.
            QVERIFY(stock < 200);
            // The number is padded to five digits, so stock 7 becomes sh600007, a code of the
            // usual length.
            const WindowKey key{QStringLiteral("sh6%1").arg(stock, 5, 10, QLatin1Char('0')),
                                "price"};
            manager.open(key);
            windows.append(window_of(manager, key));
        }
        // The last window opened the new column, so the one before it is the lowest of the full
        // one.
        FloatWindow* last_of_column = windows.at(windows.size() - 2);
        QVERIFY(last_of_column->geometry().bottom() <= area.bottom());
        // Had the last window gone below instead, its bottom row would lie outside the area. The
        // -1 is there because a window's bottom row is y + height - 1.
        QVERIFY(below(last_of_column).y() + windows.constLast()->height() - 1 > area.bottom());
        QCOMPARE(windows.constLast()->pos(), QPoint(first.x() - 180, first.y()));
    }

    void saved_place_is_used_only_when_on_a_screen_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QPoint>("place");
        QTest::newRow("on the first screen")
            << QByteArray("{\"x\": 30, \"y\": 40}") << QPoint(30, 40);
        QTest::newRow("on the second screen")
            << QByteArray("{\"x\": 1700, \"y\": 500}") << QPoint(1700, 500);
        QTest::newRow("below the shorter screen")
            << QByteArray("{\"x\": 1500, \"y\": 700}") << first_default_position();
        QTest::newRow("far away") << QByteArray("{\"x\": -5000, \"y\": 40}")
                                  << first_default_position();
        // Coordinates have to be whole numbers: texts are not converted, and in the next row 30.5
        // is not rounded. One unusable coordinate is enough to drop the place.
        QTest::newRow("texts") << QByteArray("{\"x\": \"30\", \"y\": \"40\"}")
                               << first_default_position();
        QTest::newRow("fractions")
            << QByteArray("{\"x\": 30.5, \"y\": 40}") << first_default_position();
        QTest::newRow("only x") << QByteArray("{\"x\": 30}") << first_default_position();
        // 4294967326 is 2^32 + 30. Cut down to 32 bits it would become 30 and pass for a place on
        // the first screen, so the range has to be checked before narrowing.
        QTest::newRow("out of range")
            << QByteArray("{\"x\": 4294967326, \"y\": 40}") << first_default_position();
        QTest::newRow("record of another type") << QByteArray("7") << first_default_position();
    }

    void saved_place_is_used_only_when_on_a_screen() {
        QFETCH(QByteArray, record);
        QFETCH(QPoint, place);
        const Json stored = Json::parse(record.toStdString());
        Fixture fixture(Json{{key_to_config(PRICE).toStdString(), stored}});
        fixture.manager->open(PRICE);
        QCOMPARE(window_of(*fixture.manager, PRICE)->pos(), place);
        // The stored values stay until the next move or close.
        Json expected = stored.is_object() ? stored : Json::object();
        expected["open"] = true;
        QVERIFY(fixture.record(PRICE) == expected);
    }

    void restore_reopens_open_records_in_document_order() {
        const Json windows = {
            {"sz000001|name", {{"open", true}, {"x", 10}, {"y", 20}}},
            {"sh600577|price", {{"open", false}, {"x", 30}, {"y", 40}}},
            {"sh600000|change", 5},
            {"sh600001|code", {{"open", "yes"}}},
            {"sh600577|change_pct", {{"open", true}}},
        };
        Fixture fixture(windows);
        FloatManager& manager = *fixture.manager;
        manager.restore();

        // sz000001 stands first in the document although it would sort after sh600577, so this
        // order shows that the keys are not sorted. An `open` of false, a record that is a number
        // and the text "yes" do not count as open.
        QCOMPARE(manager.open_keys(), (QList<WindowKey>{NAME, CHANGE}));
        // `restore` reports each window it opens by itself, each time with a save pending.
        QCOMPARE(fixture.saved_at_changed, (std::vector<bool>{true, true}));
        for (const WindowKey& key : manager.open_keys()) {
            QVERIFY(!window_of(manager, key)->flashing());
            QVERIFY(window_of(manager, key)->isVisible());
        }
        QCOMPARE(window_of(manager, NAME)->pos(), QPoint(10, 20));
    }

    // Hand-made keys name no window: not opened, and their records stay exactly as they are.
    void restore_leaves_keys_that_name_no_window_alone() {
        // Each of the first six keys has one thing wrong: no bar, an empty field, a field that no
        // window shows, capitals in the code, a digit too few, and a second bar, which makes the
        // field "price|x". The last key is good and shows that the bad ones do not stop the
        // restore.
        const Json windows = {
            {"nobar", {{"open", true}}},           {"bj430047|", {{"open", true}}},
            {"sh600577|volume", {{"open", true}}}, {"SH600577|price", {{"open", true}}},
            {"sh60057|price", {{"open", true}}},   {"sh600577|price|x", {{"open", true}}},
            {"sz000001|name", {{"open", true}}},
        };
        Fixture fixture(windows);
        fixture.manager->restore();
        QCOMPARE(fixture.manager->open_keys(), QList<WindowKey>{NAME});
        Json expected = windows;
        // The same as before: opening sets `open` to the value it had and adds no coordinates.
        expected["sz000001|name"] = {{"open", true}};
        QVERIFY(fixture.config->data()["windows"] == expected);
    }

    void opening_while_hidden_records_without_showing() {
        Fixture fixture;
        FloatManager& manager = *fixture.manager;
        manager.open(PRICE);
        QSignalSpy hidden_spy(&manager, &FloatManager::hidden_changed);
        manager.hide_all();
        QVERIFY(!window_of(manager, PRICE)->isVisible());

        QVERIFY(manager.toggle(CHANGE));
        FloatWindow* window = window_of(manager, CHANGE);
        QVERIFY(!window->isVisible());
        // A toggle would normally flash at the default style, but not while the windows are
        // hidden.
        QVERIFY(!window->flashing());
        QCOMPARE(json_bool(json_member(fixture.record(CHANGE), "open"), false), true);
        // The two entries come from opening PRICE and CHANGE. Hiding emits no `changed`, so it
        // adds none.
        QCOMPARE(fixture.saved_at_changed, (std::vector<bool>{true, true}));

        manager.restore_all();
        QVERIFY(window_of(manager, PRICE)->isVisible());
        QVERIFY(window->isVisible());
        // The place was worked out while both windows were hidden, so hidden windows take part in
        // the cascade too.
        QCOMPARE(window->pos(), below(window_of(manager, PRICE)));
        QCOMPARE(hidden_spy.size(), 2);
        // The signal carries the new state: true from `hide_all`, false from `restore_all`.
        QCOMPARE(hidden_spy[1][0].toBool(), false);
        QVERIFY(!manager.hidden());
    }

    void hide_and_restore_always_run_in_full() {
        Fixture fixture;
        FloatManager& manager = *fixture.manager;
        QSignalSpy hidden_spy(&manager, &FloatManager::hidden_changed);
        for (int round = 0; round < 2; ++round) {
            manager.hide_all();
            QVERIFY(manager.hidden());
        }
        // The second `hide_all` changes nothing but is still announced, so listeners hear of each
        // call and not just of each change.
        QCOMPARE(hidden_spy.size(), 2);
        QCOMPARE(hidden_spy[1][0].toBool(), true);

        // Returns whether the windows are hidden afterwards. They are hidden at this point, so the
        // first call brings them back and gives false, and the second hides them and gives true.
        QVERIFY(!manager.toggle_visibility());
        QVERIFY(manager.toggle_visibility());
        QCOMPARE(hidden_spy.size(), 4);
        QVERIFY(fixture.saved_at_changed.empty());
    }

    void preview_raises_the_opacity_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("previewed");
        // The preview sets a floor of 70 and not a fixed value: 40 is raised to it, while 80 is
        // above it and stays.
        QTest::newRow("faint") << 40 << 70;
        QTest::newRow("bright") << 80 << 80;
    }

    void preview_raises_the_opacity() {
        QFETCH(int, stored);
        QFETCH(int, previewed);
        Json style = DEFAULT_STYLE;
        style["alpha"] = stored;
        Fixture fixture(Json::object(), style);
        FloatManager& manager = *fixture.manager;
        manager.open(PRICE);
        // Hides PRICE and makes CHANGE open hidden, so the checks below show that the preview
        // reaches windows that are not on the screen.
        manager.hide_all();
        manager.open(CHANGE);

        manager.set_preview(true);
        QVERIFY(manager.preview());
        QCOMPARE(shown_alpha(*window_of(manager, PRICE)), previewed);
        QCOMPARE(shown_alpha(*window_of(manager, CHANGE)), previewed);
        manager.open(NAME);
        QCOMPARE(shown_alpha(*window_of(manager, NAME)), previewed);
        // The preview changes what is shown and leaves the stored style alone, so switching it off
        // has the old value to go back to.
        QCOMPARE(fixture.config->style().alpha, stored);

        manager.set_preview(false);
        QCOMPARE(shown_alpha(*window_of(manager, PRICE)), stored);
        QCOMPARE(shown_alpha(*window_of(manager, NAME)), stored);
    }

    // Whoever writes the style, every window shows it at once, hidden ones too, with the dimming
    // of stale values and the preview's floor still on top of it.
    void windows_restyle_when_the_stored_style_changes() {
        Fixture fixture;
        FloatManager& manager = *fixture.manager;
        manager.open(PRICE);
        manager.hide_all();
        manager.open(CHANGE);
        FloatStyle style = fixture.config->style();
        style.font_size = 18;
        style.alpha = 30;
        // The manager is not called: the windows have to follow the store's own notice of the
        // change.
        fixture.config->set_style(style);
        for (const WindowKey& key : {PRICE, CHANGE}) {
            QCOMPARE(window_of(manager, key)->font().pointSize(), 18);
            QCOMPARE(shown_alpha(*window_of(manager, key)), 30);
        }

        fixture.reply(snapshot_of({quote_of("sh600577", "name", "12.34", "0.15", "1.23")}));
        fixture.fail_for_an_hour();
        style.alpha = 80;
        fixture.config->set_style(style);
        // Stale values are shown at half the style's opacity, so 80 becomes 40.
        QCOMPARE(shown_alpha(*window_of(manager, PRICE)), 40);
        manager.set_preview(true);
        style.alpha = 20;
        fixture.config->set_style(style);
        // The floor comes after the dimming. A style of 20 is halved to 10 and then raised to the
        // preview's value; in the other order the window would end up at half the floor.
        QCOMPARE(shown_alpha(*window_of(manager, PRICE)), FloatManager::PREVIEW_ALPHA);
    }

    void quotes_give_text_and_detail() {
        Fixture fixture;
        FloatManager& manager = *fixture.manager;
        manager.open(PRICE);
        manager.open(CHANGE);
        FloatWindow* price = window_of(manager, PRICE);
        QCOMPARE(price->text(), QString("--"));
        const QPoint place = price->pos();

        fixture.show(snapshot_of({quote_of("sh600577", "name", "12.34", "0.15", "1.23"),
                                  quote_of("sz000001", "other", "9.00", "-0.10", "-1.10")}));
        QCOMPARE(price->text(), QString("12.34"));
        QCOMPARE(window_of(manager, CHANGE)->text(), QString("+1.23%"));
        // U+2068 and U+2069 isolate the name's text direction, so that a name written from right
        // to left cannot reorder the figures beside it.
        QCOMPARE(price->_detail, QString("\u2068name\u2069  600577  12.34  +1.23%  +0.15"));
        // The text grew from "--" to "12.34" and a detail was added, yet the window's corner has
        // to stay where the user sees it.
        QCOMPARE(price->pos(), place);

        // Empty texts are left out of the detail.
        fixture.show(snapshot_of({quote_of("sh600577", "", "12.34", "0.15", "1.23")}));
        // The isolating marks and the spacing go along with the empty name.
        QCOMPARE(price->_detail, QString("600577  12.34  +1.23%  +0.15"));
    }

    void an_alias_replaces_the_name_in_name_windows_and_every_detail() {
        Fixture fixture;
        FloatManager& manager = *fixture.manager;
        fixture.config->set_alias("sz000001", "乙");
        const WindowKey other_price{"sz000001", "price"};
        manager.open(NAME);
        manager.open(other_price);
        manager.open(PRICE);
        fixture.show(snapshot_of({quote_of("sh600577", "name", "12.34", "0.15", "1.23"),
                                  quote_of("sz000001", "平安银行", "9.00", "-0.10", "-1.10")}));
        QCOMPARE(window_of(manager, NAME)->text(), QString("乙"));
        QCOMPARE(window_of(manager, other_price)->_detail,
                 QString("\u2068乙\u2069  000001  9.00  -1.10%  -0.10"));
        QCOMPARE(window_of(manager, PRICE)->_detail,
                 QString("\u2068name\u2069  600577  12.34  +1.23%  +0.15"));

        // A new alias shows without waiting for quotes.
        StockAliases(*fixture.config).set("sh600577", "甲");
        // Without its alias the stock shows its own name again, taken from the last snapshot, as
        // no new quotes arrive here.
        StockAliases(*fixture.config).forget("sz000001");
        QCOMPARE(window_of(manager, NAME)->text(), QString("平安银行"));
        QCOMPARE(window_of(manager, PRICE)->_detail,
                 QString("\u2068甲\u2069  600577  12.34  +1.23%  +0.15"));
    }

    void stale_values_dim_every_window_and_say_where_they_stopped() {
        Fixture fixture;
        FloatManager& manager = *fixture.manager;
        manager.open(PRICE);
        manager.hide_all();
        manager.open(NAME);
        // sz000001 is left out on purpose: the NAME window then has no quote, dims with the others
        // and keeps an empty detail.
        const QuoteSnapshot quotes =
            snapshot_of({quote_of("sh600577", "name", "12.34", "0.15", "1.23")});
        fixture.reply(quotes);
        FloatWindow* price = window_of(manager, PRICE);

        fixture.fail_for_an_hour();
        // Half of the default 60. PRICE is hidden at this point and is dimmed all the same.
        QCOMPARE(shown_alpha(*price), 30);
        QCOMPARE(shown_alpha(*window_of(manager, NAME)), 30);
        // The marker gives the time of the last good reply, 10:00:05, not that of the failure an
        // hour later.
        QCOMPARE(price->_detail,
                 QString("\u2068name\u2069  600577  12.34  +1.23%  +0.15 · 停在 10:00:05"));
        // No quote, no detail: nothing to say where it stopped.
        QCOMPARE(window_of(manager, NAME)->_detail, QString());
        // Another refresh that failed keeps the marker in the detail.
        fixture.fail();
        QVERIFY(price->_detail.endsWith(QString(" · 停在 10:00:05")));
        // Opened while stale: dimmed from the start. The preview still lifts every window.
        manager.open(CHANGE);
        QCOMPARE(shown_alpha(*window_of(manager, CHANGE)), 30);
        manager.set_preview(true);
        QCOMPARE(shown_alpha(*price), 70);
        manager.set_preview(false);

        // One good reply ends the staleness: the opacity returns to 60 and the marker leaves the
        // detail.
        fixture.reply(quotes);
        QCOMPARE(shown_alpha(*price), 60);
        QCOMPARE(shown_alpha(*window_of(manager, CHANGE)), 60);
        QCOMPARE(price->_detail, QString("\u2068name\u2069  600577  12.34  +1.23%  +0.15"));
    }

    void an_alert_flashes_the_shown_windows_of_its_stock() {
        Fixture fixture;
        FloatManager& manager = *fixture.manager;
        // With the setting off the windows open without a flash, and the checks below also show
        // that an alert flashes them regardless of it.
        fixture.config->set(settings::flash_new_window, false);
        manager.open(PRICE);
        manager.open(CHANGE);
        manager.open(NAME);
        manager.flash_stock("sh600577");
        QVERIFY(window_of(manager, PRICE)->flashing());
        QVERIFY(window_of(manager, CHANGE)->flashing());
        QVERIFY(!window_of(manager, NAME)->flashing());

        // Hidden by the boss key: nothing lights up.
        window_of(manager, PRICE)->stop_flash();
        manager.hide_all();
        manager.flash_stock("sh600577");
        QVERIFY(!window_of(manager, PRICE)->flashing());
    }

    // A reply after stale values undims the windows and may fire an alert that flashes them;
    // the two come through connections of their own, in no order to rely on.
    void an_alert_and_the_end_of_staleness_end_alike_in_either_order_data() {
        QTest::addColumn<int>("alpha");
        QTest::addColumn<bool>("flash_first");
        QTest::addColumn<bool>("flashing");
        QTest::newRow("faint, flash first") << 60 << true << true;
        QTest::newRow("faint, undimmed first") << 60 << false << true;
        // While stale, 90 is shown at 45, faint enough to flash. The reply brings the window back
        // to 90, where no flash is wanted, so one that began before it has to end. In the other
        // order the window is already bright and no flash begins.
        QTest::newRow("bright, flash first") << 90 << true << false;
        QTest::newRow("bright, undimmed first") << 90 << false << false;
    }

    void an_alert_and_the_end_of_staleness_end_alike_in_either_order() {
        QFETCH(int, alpha);
        QFETCH(bool, flash_first);
        QFETCH(bool, flashing);
        Json style = DEFAULT_STYLE;
        style["alpha"] = alpha;
        Fixture fixture(Json::object(), style);
        FloatManager& manager = *fixture.manager;
        manager.open(PRICE);
        const QuoteSnapshot quotes =
            snapshot_of({quote_of("sh600577", "name", "12.34", "0.15", "1.23")});
        fixture.reply(quotes);
        // The values have to be stale before the two steps, or the reply would have no dimming to
        // end and the order would make no difference.
        fixture.fail_for_an_hour();
        if (flash_first) {
            manager.flash_stock("sh600577");
            fixture.reply(quotes);
        } else {
            fixture.reply(quotes);
            manager.flash_stock("sh600577");
        }
        FloatWindow* window = window_of(manager, PRICE);
        QCOMPARE(window->flashing(), flashing);
        // No events are processed after the two steps, so a running flash is still at its peak and
        // has not begun to fade.
        QCOMPARE(shown_alpha(*window), flashing ? FloatWindow::FLASH_PEAK_ALPHA : alpha);
    }

    void a_stock_leaving_the_snapshot_collapses_its_detail() {
        Fixture fixture;
        FloatManager& manager = *fixture.manager;
        manager.open(PRICE);
        FloatWindow* window = window_of(manager, PRICE);
        fixture.show(snapshot_of({quote_of("sh600577", "name", "12.34", "0.15", "1.23")}));
        // Measured before the detail opens, as the height the window has to return to.
        const int one_row = window->height();
        window->_show_detail();
        QVERIFY(window->height() > one_row);

        // A snapshot replaces the one before it whole, so a stock it lacks has no quote any more.
        // The text falls back to "--", and the opened detail has to fold up, since it has nothing
        // left to show.
        fixture.show(snapshot_of({quote_of("sz000001", "other", "9.00", "0", "0")}));
        QCOMPARE(window->text(), QString("--"));
        QCOMPARE(window->_detail, QString());
        QCOMPARE(window->height(), one_row);
    }

    void an_unchanged_refresh_repaints_nothing() {
        Fixture fixture;
        FloatManager& manager = *fixture.manager;
        manager.open(PRICE);
        manager.open(CHANGE);
        const QuoteSnapshot first =
            snapshot_of({quote_of("sh600577", "name", "12.34", "0.15", "1.23")});
        fixture.show(first);
        PaintCounter counter;
        for (const WindowKey& key : manager.open_keys()) {
            FloatWindow* window = window_of(manager, key);
            QVERIFY(QTest::qWaitForWindowExposed(window));
            // A running flash repaints by itself and would spoil the count.
            window->stop_flash();
            window->installEventFilter(&counter);
        }
        // Lets the paints still outstanding from opening and from the first snapshot run, so that
        // the count starts from zero with nothing on its way.
        QCoreApplication::processEvents();
        counter.paints = 0;

        fixture.show(first);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);

        fixture.show(snapshot_of({quote_of("sh600577", "name", "12.40", "0.21", "1.72")}));
        QCoreApplication::processEvents();
        // One paint for each window. Text and detail both change in each, but the updates asked
        // for before the event loop runs are merged into one.
        QCOMPARE(counter.paints, 2);
    }

    void right_press_closes_the_window_from_its_own_handler() {
        Fixture fixture;
        FloatManager& manager = *fixture.manager;
        fixture.show(snapshot_of({quote_of("sh600577", "name", "12.34", "0.15", "1.23")}));
        // The second argument asks for the flash, so the close below comes while the window is
        // still flashing.
        manager.open(PRICE, true);
        QPointer<FloatWindow> window = window_of(manager, PRICE);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->flashing());

        // Near the right edge the expanded detail pushes the window left; the record keeps
        // where the value stood.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Leaves about 40 px to the screen's edge: the detail does not fit there and the window
        // has to shift.
        const QPoint collapsed(area.right() - 40, 200);
        window->move(collapsed);
        window->_show_detail();
        QVERIFY(window->x() < collapsed.x());

        // The manager closes the window while its handler is still running, so the handler returns
        // into an object that must not have been deleted yet.
        send_press(*window, window->pos() + QPoint(3, 3), Qt::RightButton);
        QVERIFY(!manager.is_open(PRICE));
        QVERIFY(window && !window->isVisible());
        run_deferred_deletes();
        QVERIFY(!window);
        QVERIFY(fixture.record(PRICE) ==
                (Json{{"open", false}, {"x", collapsed.x()}, {"y", collapsed.y()}}));
        // One entry for opening and one for closing. Moving the window and showing the detail
        // report nothing.
        QCOMPARE(fixture.saved_at_changed, (std::vector<bool>{true, true}));
    }

    void left_click_records_the_position() {
        Fixture fixture;
        FloatManager& manager = *fixture.manager;
        manager.open(PRICE);
        FloatWindow* window = window_of(manager, PRICE);
        window->move(250, 260);
        fixture.forget_saves();

        send_press(*window, QPoint(255, 265), Qt::LeftButton);
        // Released where it was pressed, so a click without a drag is enough to store the place.
        // The point is 5 px inside the window at (250, 260).
        send_release(*window, QPoint(255, 265), Qt::LeftButton);
        QVERIFY(fixture.saved());
        QVERIFY(fixture.record(PRICE) == (Json{{"open", true}, {"x", 250}, {"y", 260}}));
        // The one entry is from opening. The click asks for a save without emitting `changed`, so
        // the fixture does not write it, and the test waits for the file instead.
        QCOMPARE(fixture.saved_at_changed, std::vector<bool>{true});
    }

    void close_all_closes_in_opening_order() {
        Fixture fixture;
        FloatManager& manager = *fixture.manager;
        manager.open(NAME);
        manager.open(PRICE);
        manager.open(CHANGE);
        // Drops the three entries from opening, so that what follows counts the closes alone.
        fixture.saved_at_changed.clear();
        std::vector<QList<WindowKey>> left_open;
        connect(&manager, &FloatManager::changed,
                [&] { left_open.push_back(manager.open_keys()); });

        manager.close_all();
        QCOMPARE(fixture.saved_at_changed, (std::vector<bool>{true, true, true}));
        // At each signal the closed window has already left the list: NAME goes first and leaves
        // PRICE and CHANGE, then CHANGE alone, then nothing.
        QCOMPARE(left_open, (std::vector<QList<WindowKey>>{{PRICE, CHANGE}, {CHANGE}, {}}));
        for (const WindowKey& key : {NAME, PRICE, CHANGE}) {
            // The fallback is true, the opposite of what is expected, so a record without `open`
            // fails the check instead of passing for closed.
            QCOMPARE(json_bool(json_member(fixture.record(key), "open"), true), false);
        }
        // PRICE is closed already, so this does nothing: no fourth signal and no save.
        manager.close(PRICE);
        QCOMPARE(fixture.saved_at_changed.size(), size_t(3));
    }
};

int main(int argc, char** argv) {
    // Has to come before the QApplication, which sets up the platform and its screens when it is
    // constructed.
    use_offscreen_screens({LEFT_SCREEN, RIGHT_SCREEN});
    QApplication app(argc, argv);
    FloatManagerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_float_manager.moc"
