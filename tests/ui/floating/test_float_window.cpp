/*
 * Checks a floating price window against exact sizes, positions and opacities. A Fixture owns one
 * window and records what its callbacks report; the tests then set text and detail, send mouse and
 * hover events straight to the widget, or call its timer handlers by hand so that they need not
 * wait for the delays. Results are read from the window's underscore members as well as from its
 * public geometry. The expected positions rest on the two screens that main sets up before the
 * application object exists, and the expected opacities on the plain style's 40 and the
 * highlight's 85.
 */
#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "config/store.h"
#include "support/files.h"
#include "support/offscreen_screens.h"
#include "support/paint_counter.h"
#include "ui/floating/float_window.h"

namespace {

// Two screens side by side; the first is primary.
const QRect LEFT_SCREEN(0, 0, 1000, 800);
// Covers x from 1000 to 1799. Its left edge is not 0, so a shift that is wrongly limited to x = 0
// instead of the screen's own edge shows up in the second-screen cases.
const QRect RIGHT_SCREEN(1000, 0, 800, 600);

// Family, point size, colour, opacity in percent. The 40 is repeated as a literal in many
// expectations below as the resting opacity, and it has to stay under the highlight's 85 or the
// flash tests would see no flash.
const FloatStyle PLAIN_STYLE = {"", 10, "#8C8C8C", 40};

// Varies the opacity alone, so a difference in the result can come from nothing else.
FloatStyle style_with_alpha(int alpha) {
    FloatStyle style = PLAIN_STYLE;
    style.alpha = alpha;
    return style;
}

// The style as the configuration hands it over after reading it from a file.
FloatStyle style_read_from(const QByteArray& style_text) {
    // The directory is deleted when the function returns. The style is returned by value, so it
    // outlives the file it came from.
    QTemporaryDir dir;
    const QString path = dir.filePath("config.json");
    // The text is pasted in as raw JSON, so it must be a complete JSON value: `{}` becomes
    // `{"style": {}}`.
    if (!write_file(path, "{\"style\": " + style_text + "}")) {
        // QVERIFY cannot be used here because it returns without a value; aborting keeps a broken
        // setup from passing as a style of defaults.
        qFatal("the configuration could not be written");
    }
    ConfigStore config(path);
    config.load();
    return config.style();
}

// One position as handed to the window's move callback.
struct Moved {
    int x;
    int y;
};

// A window with its callbacks recorded.
struct Fixture {
    std::vector<Moved> moved;
    int close_requests = 0;
    // Declared last and therefore destroyed first: its callbacks write to the two members above,
    // which must still exist while the window goes away. The callbacks also capture `this`, so a
    // Fixture has to stay where it was built.
    std::unique_ptr<FloatWindow> window;

    explicit Fixture(const FloatStyle& style = PLAIN_STYLE) {
        window = std::make_unique<FloatWindow>(
            WindowKey{"sh600577", "price"},
            [this](const WindowKey&, int x, int y) {
                moved.push_back({x, y});
            },
            [this](const WindowKey&) { ++close_requests; });
        // Applied before a test touches the window, since every measured width and height depends
        // on the font of the style.
        window->apply_style(style);
    }

    // A price with a detail line, on screen at `place`; false when it never got exposed.
    bool show_with_detail_at(QPoint place) {
        // Text and detail are set before the window is shown, so the first exposure already has
        // its final contents. The detail is merely stored here; it appears on hover.
        window->set_text("12.34");
        window->set_detail("detail line");
        window->move(place);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
};

// `button` is the one that changed and `buttons` those still held afterwards, so a move passes
// NoButton for the first and a release NoButton for the second.
void send_mouse(QWidget& window, QEvent::Type type, QPoint global, Qt::MouseButton button,
                Qt::MouseButtons buttons) {
    // The local position is worked out from where the window is now, which keeps both coordinates
    // consistent while a drag moves it. With the window at (200, 150), a press at (210, 160) is
    // local (10, 10).
    QMouseEvent event(type, QPointF(global - window.pos()), QPointF(global), button, buttons,
                      Qt::NoModifier);
    // Delivered before the call returns, so a test can check the effect on its next line, and the
    // event may live on the stack.
    QApplication::sendEvent(&window, &event);
}

// Sends the event alone; the real pointer stays where it is. The point (2, 2) lies just inside the
// top-left corner, wherever the window stands.
void send_enter(QWidget& window) {
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(window.pos() + QPoint(2, 2)));
    QApplication::sendEvent(&window, &event);
}

void send_leave(QWidget& window) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&window, &event);
}

}  // namespace

// Each test builds its own Fixture, so no flash, hover or drag state carries over from one to the
// next. The static helpers measure with the window's own font, which keeps the expected sizes
// right whatever font the machine supplies.
class FloatWindowTest final : public QObject {
    Q_OBJECT

    static int shown_alpha(const FloatWindow& window) {
        // QColor stores the opacity as an integer, so 85 percent may come back slightly off. That
        // error is below half a percent, and rounding restores the whole number where cutting
        // could give 84.
        return qRound(window._color.alphaF() * 100);
    }
    static int line_height(const FloatWindow& window) {
        return QFontMetrics(window._font).height();
    }
    static int advance(const FloatWindow& window, const QString& text) {
        // The advance, not the bounding box of the ink: spaces count, which the expected width of
        // an empty window relies on.
        return QFontMetrics(window._font).horizontalAdvance(text);
    }

private slots:
    // The rows pin both the defaults of the configuration (size 10, grey, opacity 60) and its
    // limits. That default of 60 is not the 40 of PLAIN_STYLE. Expected colours are in lower case
    // because QColor::name() writes them so.
    void style_values_are_clamped_and_fall_back_data() {
        QTest::addColumn<QByteArray>("style");
        QTest::addColumn<int>("point_size");
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("alpha");

        QTest::newRow("as given")
            << QByteArray("{\"font_size\": 12, \"color\": \"#102030\", \"alpha\": 30}") << 12
            << "#102030" << 30;
        QTest::newRow("missing keys") << QByteArray("{}") << 10 << "#8c8c8c" << 60;
        // 3 is raised to the smallest size, 6, and 150 is lowered to 100. The missing colour still
        // falls back on its own, independent of the other two keys.
        QTest::newRow("small font, high alpha")
            << QByteArray("{\"font_size\": 3, \"alpha\": 150}") << 6 << "#8c8c8c" << 100;
        // 12.9 becomes 12, not 13: the fraction is dropped, not rounded.
        QTest::newRow("fraction cut, negative alpha")
            << QByteArray("{\"font_size\": 12.9, \"alpha\": -5}") << 12 << "#8c8c8c" << 0;
        // A number written as a string is not converted: "12" gives the default 10, not 12.
        QTest::newRow("values of the wrong type")
            << QByteArray("{\"font_size\": \"12\", \"color\": 7, \"alpha\": \"abc\"}") << 10
            << "#8c8c8c" << 60;
        QTest::newRow("unreadable colour")
            << QByteArray("{\"color\": \"not a colour\"}") << 10 << "#8c8c8c" << 60;
        QTest::newRow("named colour")
            << QByteArray("{\"color\": \"red\"}") << 10 << "#ff0000" << 60;
        // Qt reads eight digits as #AARRGGBB, so the leading 20 is an opacity. It is dropped and
        // the separate `alpha` key decides, giving plain red at 40.
        QTest::newRow("colour with its own alpha")
            << QByteArray("{\"color\": \"#20FF0000\", \"alpha\": 40}") << 10 << "#ff0000" << 40;
    }

    void style_values_are_clamped_and_fall_back() {
        QFETCH(QByteArray, style);
        QFETCH(int, point_size);
        QFETCH(QString, color);
        QFETCH(int, alpha);

        // The style passes through the file, the configuration and then the window, so the row
        // checks the result of the whole path, not which of them clamps.
        Fixture fixture(style_read_from(style));
        FloatWindow& window = *fixture.window;
        QCOMPARE(window._font.pointSize(), point_size);
        // The widget's own font must agree with the one the window measures with, hence the second
        // look at the same size.
        QCOMPARE(window.font().pointSize(), point_size);
        QCOMPARE(window._color.name(), color);
        // The stored percentage and the opacity in the colour are kept separately; with no hover
        // or flash going on they have to agree.
        QCOMPARE(window._alpha, alpha);
        QCOMPARE(shown_alpha(window), alpha);
    }

    // An empty family must lead to the application's default family rather than to a font that is
    // asked for under an empty name.
    void missing_family_gives_the_default_font() {
        Fixture fixture(style_read_from("{\"font_family\": \"\"}"));
        QCOMPARE(fixture.window->_font.family(), QFont().family());
    }

    void empty_text_is_one_space_wide_and_takes_clicks_everywhere() {
        Fixture fixture;
        FloatWindow& window = *fixture.window;
        // Without text the window is still as wide as one space plus padding on both sides, so
        // there is something to point at and to click.
        QCOMPARE(window.size(), QSize(advance(window, " ") + 2 * FloatWindow::PADDING,
                                      line_height(window) + 2 * FloatWindow::PADDING));

        const QImage empty = window.grab().toImage();
        // Two opposite corners and the centre. An opacity of 1 out of 255 cannot be seen, yet the
        // pixel is not fully transparent; Windows, for one, passes clicks on fully transparent
        // pixels of a layered window to whatever lies below.
        for (const QPoint point : {QPoint(0, 0), QPoint(empty.width() - 1, empty.height() - 1),
                                   QPoint(empty.width() / 2, empty.height() / 2)}) {
            QCOMPARE(qAlpha(empty.pixel(point)), 1);
        }

        window.set_text("12.34");
        const QImage drawn = window.grab().toImage();
        // Counts the pixels stronger than the background's 1, which can only come from the glyphs.
        // Their exact number depends on the font, so any number above zero will do.
        int strokes = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                strokes += qAlpha(drawn.pixel(x, y)) > 1 ? 1 : 0;
            }
        }
        QVERIFY(strokes > 0);
        // The corner lies in the padding, so text must leave it at the background's value.
        QCOMPARE(qAlpha(drawn.pixel(0, 0)), 1);
    }

    void new_text_resizes_and_keeps_the_top_left() {
        Fixture fixture;
        FloatWindow& window = *fixture.window;
        window.move(300, 200);
        // A short text first, so that the second one has to widen a window that already stands at
        // its place.
        window.set_text("9.99");
        window.set_text("1234.56");
        QCOMPARE(window.pos(), QPoint(300, 200));
        QCOMPARE(window.width(), advance(window, "1234.56") + 2 * FloatWindow::PADDING);
    }

    void unchanged_text_and_detail_do_not_repaint() {
        Fixture fixture;
        FloatWindow& window = *fixture.window;
        window.set_text("12.34");
        window.set_detail("detail");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PaintCounter counter;
        window.installEventFilter(&counter);
        // Paints left over from showing the window are let through and then taken off the count,
        // so what follows counts the changes alone.
        QCoreApplication::processEvents();
        counter.paints = 0;

        window.set_text("12.34");
        window.set_detail("detail");
        // A repaint is queued, not done at once; without this turn of the event loop the count
        // would be 0 even if one had been asked for.
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);

        window.set_text("12.35");
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 1);
    }

    // The expanded window starts `shift` pixels left of its base and keeps the main text where
    // it stood; collapsing puts back the old top-left and size.
    void detail_shifts_left_only_as_far_as_needed() {
        // `name` goes into the failure messages, since the cases run in a loop and not as rows of
        // a data table.
        struct Case {
            const char* name;
            QString detail;
            int base_x;
            int expected_shift;
        };
        // Used for measuring only. It has the same style as the windows in the loop, so `need` is
        // the exact width of their expanded form.
        Fixture probe;
        const QString short_detail = "name  600577  12.34  +1.23%  +0.15";
        const QString long_detail = short_detail.repeated(40);
        const int need = advance(*probe.window, short_detail) + 2 * FloatWindow::PADDING;
        // Guards the two wide cases: a detail that fitted across both screens, 1800 pixels, would
        // not test them.
        QVERIFY(advance(*probe.window, long_detail) > LEFT_SCREEN.width() + RIGHT_SCREEN.width());

        // At the right edge, the left side is at 1000 - need + 30, so the right side would reach
        // 1030 and 30 pixels have to go. A detail wider than the screen stops at that screen's
        // left edge: from 300 it moves 300 to x = 0, and from 1050 on the second screen 50 to x =
        // 1000. A window already left of the area, at -5, is not pulled right.
        const std::vector<Case> cases = {
            {"inside the area", short_detail, 100, 0},
            {"at the right edge", short_detail, LEFT_SCREEN.width() - need + 30, 30},
            {"just fits", short_detail, LEFT_SCREEN.width() - need, 0},
            {"at the right edge of the second screen", short_detail,
             RIGHT_SCREEN.x() + RIGHT_SCREEN.width() - need + 40, 40},
            {"left of the area", long_detail, -5, 0},
            {"wider than the area", long_detail, 300, 300},
            {"wider than the second screen", long_detail, RIGHT_SCREEN.x() + 50, 50},
        };
        for (const Case& item : cases) {
            Fixture fixture;
            FloatWindow& window = *fixture.window;
            window.set_text("12.34");
            window.set_detail(item.detail);
            const QPoint base(item.base_x, 100);
            window.move(base);
            const QSize collapsed = window.size();

            window._show_detail();
            QVERIFY2(window.pos() == QPoint(item.base_x - item.expected_shift, 100), item.name);
            // The window goes left by the shift and the padding before the text grows by the same
            // amount. The text therefore stays at base + PADDING on the screen, and the price does
            // not jump when the detail opens.
            QVERIFY2(window._text_pad == item.expected_shift + FloatWindow::PADDING, item.name);
            QVERIFY2(window.width() == advance(window, item.detail) + 2 * FloatWindow::PADDING,
                     item.name);
            QVERIFY2(window.height() == 2 * line_height(window) + 2 * FloatWindow::PADDING,
                     item.name);

            window._hide_detail();
            QVERIFY2(window.pos() == base, item.name);
            QVERIFY2(window.size() == collapsed, item.name);
            QVERIFY2(window._text_pad == FloatWindow::PADDING, item.name);
        }
    }

    void expanded_detail_follows_new_values_from_the_same_base() {
        Fixture fixture;
        FloatWindow& window = *fixture.window;
        window.set_text("12.34");
        const QString detail = "name  600577  12.34  +1.23%  +0.15";
        window.set_detail(detail);
        const int need = advance(window, detail) + 2 * FloatWindow::PADDING;
        // The right side would end at 1020, so the first expansion shifts by 20.
        const QPoint base(LEFT_SCREEN.width() - need + 20, 50);
        window.move(base);
        window._show_detail();
        const int main_text_x = window.x() + window._text_pad;
        QCOMPARE(main_text_x, base.x() + FloatWindow::PADDING);

        // A longer line while expanded needs a larger shift. It has to be worked out from the
        // stored base again; starting from the already shifted position would move the text away
        // from `main_text_x`.
        window.set_detail("name  600577  12.345  +10.23%  +1.150");
        QCOMPARE(window.x() + window._text_pad, main_text_x);
        QVERIFY(window.x() < base.x() - 20);

        // Empty while expanded: one row at the base, still expanded.
        window.set_detail({});
        QCOMPARE(window.pos(), base);
        QCOMPARE(window.height(), line_height(window) + 2 * FloatWindow::PADDING);
        QVERIFY(window._detail_visible);
        window.set_detail(detail);
        QCOMPARE(window.height(), 2 * line_height(window) + 2 * FloatWindow::PADDING);
        // After the empty detail the original line returns to its original shift of 20, so nothing
        // added up over the three changes.
        QCOMPARE(window.x(), base.x() - 20);
    }

    void detail_expands_only_after_the_hover_delay() {
        Fixture fixture;
        FloatWindow& window = *fixture.window;
        window.set_text("12.34");
        window.set_detail("detail line");
        QVERIFY(!window._detail_visible);

        send_enter(window);
        // The timer is inspected rather than waited for; its settings show that it would fire once
        // after DETAIL_DELAY_MS.
        QVERIFY(window._detail_timer->isActive());
        QVERIFY(window._detail_timer->isSingleShot());
        QCOMPARE(window._detail_timer->interval(), FloatWindow::DETAIL_DELAY_MS);
        send_leave(window);
        QVERIFY(!window._detail_timer->isActive());
        QVERIFY(!window._detail_visible);

        send_enter(window);
        // Stands for the timer running out.
        window._show_detail();
        QVERIFY(window._detail_visible);
        send_leave(window);
        QVERIFY(!window._detail_visible);
        // The base is held only while expanded. One left behind would make the next expansion
        // start from an old position.
        QVERIFY(!window._base_pos.has_value());
    }

    void empty_detail_never_expands() {
        Fixture fixture;
        FloatWindow& window = *fixture.window;
        window.set_text("12.34");
        send_enter(window);
        // The highlight does not depend on a detail; hovering still brightens the text.
        QCOMPARE(shown_alpha(window), 85);
        QVERIFY(!window._detail_timer->isActive());
        // Called without the timer to show that the method itself also refuses an empty detail,
        // not just the hover that leads to it.
        window._show_detail();
        QVERIFY(!window._detail_visible);
        QVERIFY(!window._base_pos.has_value());
    }

    void flash_alternates_bright_and_dim_phases() {
        Fixture fixture;
        FloatWindow& window = *fixture.window;
        window.flash();
        QVERIFY(window.flashing());
        QCOMPARE(window._flash_timer->interval(), FloatWindow::FLASH_INTERVAL_MS);
        QCOMPARE(shown_alpha(window), FloatWindow::FLASH_PEAK_ALPHA);

        // The flash starts bright and each tick switches the phase. With the first phase these
        // nine make ten, five bright and five dim, and the tenth tick below ends the flash at the
        // resting opacity.
        const std::vector<int> after_each_tick = {40, 85, 40, 85, 40, 85, 40, 85, 40};
        for (int expected : after_each_tick) {
            // No event loop runs in this test, so the real timer adds no ticks of its own.
            window._on_flash_tick();
            QCOMPARE(shown_alpha(window), expected);
            QVERIFY(window.flashing());
        }
        window._on_flash_tick();
        QVERIFY(!window.flashing());
        QCOMPARE(shown_alpha(window), 40);
    }

    void short_flash_has_one_bright_phase() {
        Fixture fixture;
        FloatWindow& window = *fixture.window;
        window.flash(200);
        // One tick means the first bright phase is also the last: the next tick goes straight to
        // the resting opacity without a dim phase between.
        QCOMPARE(window._flash_ticks, 1);
        QCOMPARE(shown_alpha(window), 85);
        window._on_flash_tick();
        QVERIFY(!window.flashing());
        QCOMPARE(shown_alpha(window), 40);
    }

    void flash_again_restarts_from_a_bright_phase() {
        Fixture fixture;
        FloatWindow& window = *fixture.window;
        window.flash();
        window._on_flash_tick();
        window._on_flash_tick();
        window._on_flash_tick();
        QCOMPARE(shown_alpha(window), 40);
        window.flash();
        // Three of the ten ticks were used up; the second call sets the full ten again rather than
        // going on with seven or adding to them.
        QCOMPARE(window._flash_ticks, 10);
        QCOMPARE(shown_alpha(window), 85);
        window.stop_flash();
        QVERIFY(!window.flashing());
        QCOMPARE(shown_alpha(window), 40);
    }

    void bright_style_does_not_flash() {
        // 85 equals the peak and 90 lies above it, so a bright phase would look the same or
        // darker. The flash is not started at all.
        for (int alpha : {85, 90}) {
            Fixture fixture(style_with_alpha(alpha));
            fixture.window->flash();
            QVERIFY(!fixture.window->flashing());
            QCOMPARE(shown_alpha(*fixture.window), alpha);
        }
    }

    void new_style_during_a_bright_phase_keeps_the_peak() {
        Fixture fixture;
        FloatWindow& window = *fixture.window;
        window.flash();
        // The new colour shows at once, while its opacity of 20 waits for the dim phase that the
        // next tick brings.
        window.apply_style({"", 10, "#00FF00", 20});
        QCOMPARE(shown_alpha(window), 85);
        QCOMPARE(window._color.name(), QString("#00ff00"));
        window._on_flash_tick();
        QCOMPARE(shown_alpha(window), 20);
    }

    void hover_highlights_and_leaving_returns_to_the_phase() {
        Fixture fixture;
        FloatWindow& window = *fixture.window;
        send_enter(window);
        QCOMPARE(shown_alpha(window), 85);
        send_leave(window);
        QCOMPARE(shown_alpha(window), 40);

        window.flash();
        window._on_flash_tick();  // dim phase
        send_enter(window);
        QCOMPARE(shown_alpha(window), 85);
        send_leave(window);
        // Leaving goes back to what the flash shows at that moment, here its dim phase.
        QCOMPARE(shown_alpha(window), 40);
    }

    // Without a system move the window follows the pointer until the release, which reports
    // the position once.
    void left_drag_moves_the_window_and_reports_once() {
#ifdef Q_OS_WIN
        QSKIP("Windows moves the window in the system's own move loop");
#endif
        Fixture fixture;
        FloatWindow& window = *fixture.window;
        QVERIFY(fixture.show_with_detail_at({200, 150}));
        // Expanded before the press, so that the press has something to collapse.
        send_enter(window);
        window._show_detail();

        const QPoint press(210, 160);
        send_mouse(window, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(!window._detail_visible);
        QVERIFY(!window._detail_timer->isActive());
        QCOMPARE(shown_alpha(window), 100);
        QVERIFY(fixture.moved.empty());

        send_mouse(window, QEvent::MouseMove, press + QPoint(30, 5), Qt::NoButton, Qt::LeftButton);
        send_mouse(window, QEvent::MouseMove, press + QPoint(55, -20), Qt::NoButton,
                   Qt::LeftButton);
        // Each move is measured from the press: 200 + 55 and 150 - 20. Adding up the two moves
        // would give (285, 135) instead.
        QCOMPARE(window.pos(), QPoint(255, 130));
        QCOMPARE(shown_alpha(window), 100);
        send_enter(window);  // no highlight or detail while dragging
        QVERIFY(!window._detail_timer->isActive());

        send_mouse(window, QEvent::MouseButtonRelease, press + QPoint(55, -20), Qt::LeftButton,
                   Qt::NoButton);
        QCOMPARE(fixture.moved.size(), size_t(1));
        QCOMPARE(fixture.moved[0].x, 255);
        QCOMPARE(fixture.moved[0].y, 130);
        // The release ends at the resting opacity although enter events came before and during the
        // drag.
        QCOMPARE(shown_alpha(window), 40);

        // A move without the button does nothing.
        send_mouse(window, QEvent::MouseMove, QPoint(400, 400), Qt::NoButton, Qt::NoButton);
        QCOMPARE(window.pos(), QPoint(255, 130));
    }

    // The boss key can hide a window while it is dragged; the release then never comes.
    void a_hide_ends_the_drag() {
#ifdef Q_OS_WIN
        QSKIP("Windows moves the window in the system's own move loop");
#endif
        Fixture fixture;
        FloatWindow& window = *fixture.window;
        QVERIFY(fixture.show_with_detail_at({200, 150}));
        const QPoint press(210, 160);
        send_mouse(window, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        send_mouse(window, QEvent::MouseMove, press + QPoint(40, 10), Qt::NoButton, Qt::LeftButton);

        window.hide();
        // The hide reports the position in place of the release: 200 + 40 and 150 + 10.
        QCOMPARE(fixture.moved.size(), size_t(1));
        QCOMPARE(fixture.moved[0].x, 240);
        QCOMPARE(fixture.moved[0].y, 160);

        window.show();
        QCOMPARE(shown_alpha(window), 40);  // not the press opacity
        send_enter(window);
        QCOMPARE(shown_alpha(window), 85);  // hover works again
        QVERIFY(window._detail_timer->isActive());
        // A late pointer move with the button still held drags nothing.
        send_mouse(window, QEvent::MouseMove, press + QPoint(90, 90), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(window.pos(), QPoint(240, 160));
    }

    void left_click_without_movement_reports_the_position() {
        Fixture fixture;
        FloatWindow& window = *fixture.window;
        window.move(120, 80);
        send_mouse(window, QEvent::MouseButtonPress, QPoint(125, 85), Qt::LeftButton,
                   Qt::LeftButton);
        send_mouse(window, QEvent::MouseButtonRelease, QPoint(125, 85), Qt::LeftButton,
                   Qt::NoButton);
        // A press and release on the spot still count as a finished drag, so the unchanged
        // position is reported once.
        QCOMPARE(fixture.moved.size(), size_t(1));
        QCOMPARE(fixture.moved[0].x, 120);
        QCOMPARE(fixture.moved[0].y, 80);
        QCOMPARE(window.pos(), QPoint(120, 80));
        QCOMPARE(shown_alpha(window), 40);
    }

    void right_press_asks_to_close_and_middle_press_does_nothing() {
        Fixture fixture;
        FloatWindow& window = *fixture.window;
        window.move(120, 80);
        send_mouse(window, QEvent::MouseButtonPress, QPoint(125, 85), Qt::MiddleButton,
                   Qt::MiddleButton);
        send_mouse(window, QEvent::MouseButtonRelease, QPoint(125, 85), Qt::MiddleButton,
                   Qt::NoButton);
        QCOMPARE(fixture.close_requests, 0);
        QVERIFY(fixture.moved.empty());
        QCOMPARE(shown_alpha(window), 40);

        window.flash();
        send_mouse(window, QEvent::MouseButtonPress, QPoint(125, 85), Qt::RightButton,
                   Qt::RightButton);
        // Asked for on the press; no release is sent here. The flash still running at that moment
        // must not get in the way.
        QCOMPARE(fixture.close_requests, 1);
        QVERIFY(fixture.moved.empty());
    }
};

// Written out instead of QTEST_MAIN because the screens have to be set first: QApplication loads
// the platform plugin, and with it the screens, in its constructor.
int main(int argc, char** argv) {
    use_offscreen_screens({LEFT_SCREEN, RIGHT_SCREEN});
    QApplication app(argc, argv);
    FloatWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_float_window.moc"
