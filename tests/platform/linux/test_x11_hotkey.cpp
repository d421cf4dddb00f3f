// The boss key on a real X server: run by run_x11_tests.sh under Xvfb and openbox. The same
// program also plays the other clients it needs (a focused window, a second instance).
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/hotkey.h"

namespace {

// initTestCase puts this title between ^ and $ as a search pattern, so it must stay free of
// characters with a meaning in regular expressions.
const QString FOCUS_HOLDER_TITLE = QStringLiteral("Lanmoor focus holder");
// Compared word for word with last_error(), and searched for in the second instance's output.
const QString TAKEN = QStringLiteral("该组合键已被其它程序（或本程序的另一个实例）占用");

// Prints every key it receives, so the test sees where a key went.
class FocusHolder final : public QRasterWindow {
protected:
    // Qt's code for the backquote key is 96, hence the "key 96" the tests look for. Standard
    // output is a pipe here and would be buffered in blocks, so without the flush the line could
    // stay in this process.
    void keyPressEvent(QKeyEvent* event) override {
        std::printf("key %d\n", event->key());
        std::fflush(stdout);
    }
    void exposeEvent(QExposeEvent* event) override {
        QRasterWindow::exposeEvent(event);
        // Expose events recur, so the flag keeps "ready" to one line. Waiting for the first
        // exposure means the window is really on screen before the test searches for it.
        if (isExposed() && !_announced) {
            _announced = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }

private:
    bool _announced = false;
};

int run_focus_holder() {
    FocusHolder window;
    window.setTitle(FOCUS_HOLDER_TITLE);
    window.resize(300, 200);
    window.show();
    window.requestActivate();
    return QGuiApplication::exec();
}

// Keeps running after either outcome: X grabs last as long as the client's connection, so
// returning early would free the key the test needs taken. The parent ends the process by killing
// it.
int run_second_instance(QGuiApplication& app) {
    GlobalHotkey hotkey(&app);
    if (hotkey.register_hotkey(DEFAULT_HOTKEY)) {
        std::printf("grabbed\n");
    } else {
        std::printf("failed %s\n", qPrintable(hotkey.last_error()));
    }
    std::fflush(stdout);
    return QGuiApplication::exec();
}

// Blocks without running this program's event loop, so hotkey events caused by a tool are handled
// only in the qWait or QTRY that follows. A tool that cannot start or overruns ten seconds gives
// false and leaves output untouched; one that ends with an error code gives false but still fills
// output.
bool run_tool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    if (output != nullptr) {
        *output = process.readAllStandardOutput().trimmed();
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool xdotool(const QStringList& arguments, QByteArray* output = nullptr) {
    return run_tool(QStringLiteral("xdotool"), arguments, output);
}

// A helper copy of this program, reading what it prints.
class Helper {
public:
    // The mode is the argument main() looks for. Output is collected through a signal, so output()
    // grows only while the test runs its event loop. Errors go straight to the test's own error
    // stream and never mix with the lines being matched.
    explicit Helper(const QString& mode) {
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&_process, &QProcess::readyReadStandardOutput,
                         [this] { _output += _process.readAllStandardOutput(); });
        _process.start(QCoreApplication::applicationFilePath(), {mode});
    }
    ~Helper() {
        // The helpers sit in an endless event loop, so they are killed. The X server then drops
        // the grabs of the closed connection.
        _process.kill();
        _process.waitForFinished(5000);
    }
    const QByteArray& output() const { return _output; }
    // Clears only what has been read so far; text still in the pipe arrives later.
    void forget_output() { _output.clear(); }

private:
    QProcess _process;
    QByteArray _output;
};

// Counts the raw key presses that reach this program, repeats included.
class KeyPressCounter final : public QAbstractNativeEventFilter {
public:
    int presses = 0;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        // The top bit of response_type marks events made by SendEvent. Masking it off lets 0x82
        // count as a key press just like 2.
        if (type == "xcb_generic_event_t" &&
            (static_cast<xcb_generic_event_t*>(message)->response_type & ~0x80) == XCB_KEY_PRESS) {
            ++presses;
        }
        // False passes the event on, so counting does not keep it from the hotkey's own handling.
        return false;
    }
};

// Another X client, for grabbing a single modifier variant of a combination.
class OtherClient {
public:
    // A connection of its own makes the server treat these grabs as another client's, which is
    // what lets them collide with the hotkey's. The keysym of the backquote equals its character
    // code, and the key's first keycode is used. Both the keycode list and the symbol table must
    // be freed here.
    OtherClient() : _connection(xcb_connect(nullptr, nullptr)) {
        _root = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data->root;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(_connection);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, '`');
        _grave = codes != nullptr ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
    }
    ~OtherClient() { xcb_disconnect(_connection); }

    // The X error code of the grab, 0 on success.
    int grab(std::uint16_t modifiers) {
        // The checked form hands the error to xcb_request_check, which waits for the server's
        // answer, so the result is known on return. A combination held by another client is
        // refused with an access error.
        const auto cookie = xcb_grab_key_checked(_connection, 0, _root, modifiers, _grave,
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(_connection, cookie);
        const int code = error != nullptr ? error->error_code : 0;
        std::free(error);
        return code;
    }
    void ungrab(std::uint16_t modifiers) {
        xcb_ungrab_key(_connection, _grave, _root, modifiers);
        // xcb buffers requests, and no reply is awaited here, so the flush is what sends the
        // release.
        xcb_flush(_connection);
    }

private:
    xcb_connection_t* _connection;
    xcb_window_t _root = 0;
    xcb_keycode_t _grave = 0;
};

// X grabs match the modifier state exactly: Alt alone is 8, Alt with NumLock is 8 | 16 = 24, and
// these are two separate grabs. That is why one variant can be taken while the others are free.
constexpr std::uint16_t ALT = XCB_MOD_MASK_1;
constexpr std::uint16_t NUM_LOCK = XCB_MOD_MASK_2;  // where Xvfb's keymap puts it

}  // namespace

// All tests share one hotkey, one focus holder process and its window id. cleanup() puts the
// hotkey and the collected output back after each test or data row.
class TestX11Hotkey : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        _focus_holder = std::make_unique<Helper>(QStringLiteral("--focus-holder"));
        QTRY_VERIFY_WITH_TIMEOUT(_focus_holder->output().contains("ready"), 10000);
        QByteArray window;
        QElapsedTimer waited;
        waited.start();
        // The search fails until the window is known to the server, so it is repeated. qWait keeps
        // the event loop running between attempts.
        while (window.isEmpty() && waited.elapsed() < 10000) {
            xdotool({"search", "--onlyvisible", "--name", "^" + FOCUS_HOLDER_TITLE + "$"}, &window);
            QTest::qWait(50);
        }
        QVERIFY(!window.isEmpty());
        // The search prints one window id per line; the first is kept as text, the form
        // getactivewindow prints too.
        _focus_window = window.split('\n').first();
        QVERIFY(xdotool({"windowactivate", "--sync", _focus_window}));
        QByteArray active;
        QVERIFY(xdotool({"getactivewindow"}, &active));
        QCOMPARE(active, _focus_window);
        // Drops "ready", so that the tests start with no output collected.
        _focus_holder->forget_output();
    }

    void cleanup() {
        // Runs after a failed test as well, so a grab left by an early return cannot reach the
        // next one.
        _hotkey.unregister();
        _focus_holder->forget_output();
    }

    void cleanupTestCase() { _focus_holder.reset(); }

    void a_press_while_another_window_has_the_focus_is_one_activation() {
        QSignalSpy activated(&_hotkey, &GlobalHotkey::activated);
        QVERIFY2(_hotkey.register_hotkey(DEFAULT_HOTKEY), qPrintable(_hotkey.last_error()));
        QVERIFY(xdotool({"key", "alt+grave"}));
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 5000);
        // The QTRY above stops at the first activation; this pause gives a surplus second one time
        // to show up.
        QTest::qWait(300);
        QCOMPARE(activated.count(), 1);
        // The focused window saw Alt go down, never the combination.
        QVERIFY(!_focus_holder->output().contains("key 96"));
        _expect_focus_with_the_other_window();
    }

    void holding_the_key_is_one_activation() {
        QSignalSpy activated(&_hotkey, &GlobalHotkey::activated);
        QVERIFY(_hotkey.register_hotkey(DEFAULT_HOTKEY));
        // Installed last, so it runs first and sees every press.
        KeyPressCounter counter;
        qApp->installNativeEventFilter(&counter);
        // keydown leaves the key pressed after xdotool has ended, so the server repeats it during
        // the wait until keyup.
        QVERIFY(xdotool({"keydown", "alt+grave"}));
        QTest::qWait(1500);
        QVERIFY(xdotool({"keyup", "alt+grave"}));
        QTest::qWait(300);
        // The counter lives on the stack and must not stay installed beyond this slot. If a
        // QVERIFY above returns early, the filter's destructor removes it.
        qApp->removeNativeEventFilter(&counter);
        // The server did repeat the key; none of the repeats counts.
        QVERIFY2(counter.presses > 5, qPrintable(QString::number(counter.presses)));
        QCOMPARE(activated.count(), 1);

        // A new press after the release counts again.
        QVERIFY(xdotool({"key", "alt+grave"}));
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 2, 5000);
    }

    void lock_keys_do_not_hide_the_combination_data() {
        QTest::addColumn<QStringList>("locks");
        QTest::newRow("NumLock") << QStringList{"Num_Lock"};
        QTest::newRow("CapsLock") << QStringList{"Caps_Lock"};
        QTest::newRow("both") << QStringList{"Num_Lock", "Caps_Lock"};
    }

    void lock_keys_do_not_hide_the_combination() {
        QFETCH(QStringList, locks);
        QSignalSpy activated(&_hotkey, &GlobalHotkey::activated);
        QVERIFY(_hotkey.register_hotkey(DEFAULT_HOTKEY));
        for (const QString& lock : locks) {
            QVERIFY(xdotool({"key", lock}));
        }
        // The result is stored and checked only after the locks are toggled back. An early return
        // here would leave NumLock or CapsLock on for the tests that follow.
        const bool pressed = xdotool({"key", "alt+grave"});
        QTest::qWait(300);
        for (const QString& lock : locks) {
            QVERIFY(xdotool({"key", lock}));
        }
        QVERIFY(pressed);
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 5000);
        QVERIFY(!_focus_holder->output().contains("key 96"));
    }

    // The keypad's 1 is a key of its own: the main-row 1 does not press it, nor the reverse.
    void a_keypad_key_is_not_its_main_row_twin() {
        QSignalSpy activated(&_hotkey, &GlobalHotkey::activated);
        QVERIFY2(_hotkey.register_hotkey("Ctrl+Num+1"), qPrintable(_hotkey.last_error()));
        QVERIFY(xdotool({"key", "ctrl+1"}));
        QTest::qWait(300);
        QCOMPARE(activated.count(), 0);
        // With NumLock off the keypad's 1 key reads End; it is the same key.
        QVERIFY(xdotool({"key", "ctrl+KP_End"}));
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 5000);

        // Registering again replaces the earlier combination: the keypad key, which has just
        // fired, leaves the count at 1, and the main-row key raises it to 2.
        QVERIFY(_hotkey.register_hotkey("Ctrl+1"));
        QVERIFY(xdotool({"key", "ctrl+KP_End"}));
        QTest::qWait(300);
        QCOMPARE(activated.count(), 1);
        QVERIFY(xdotool({"key", "ctrl+1"}));
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 2, 5000);
    }

    void after_unregister_the_key_goes_to_the_focused_window() {
        QSignalSpy activated(&_hotkey, &GlobalHotkey::activated);
        QVERIFY(_hotkey.register_hotkey(DEFAULT_HOTKEY));
        _hotkey.unregister();
        // The second call checks that unregistering with nothing registered does no harm.
        _hotkey.unregister();
        QVERIFY(xdotool({"key", "alt+grave"}));
        // This also shows that the focus holder does report the key when no grab is in the way,
        // which gives the "no key 96" checks elsewhere their meaning.
        QTRY_VERIFY_WITH_TIMEOUT(_focus_holder->output().contains("key 96"), 5000);
        QCOMPARE(activated.count(), 0);
    }

    void a_second_instance_holding_the_key_makes_register_fail() {
        {
            // The inner block ends this helper's life, which frees the key for the second half.
            // The registration after it is retried because the server may need a moment to notice
            // the closed connection.
            Helper second(QStringLiteral("--second-instance"));
            QTRY_VERIFY_WITH_TIMEOUT(second.output().contains("grabbed"), 10000);
            QVERIFY(!_hotkey.register_hotkey(DEFAULT_HOTKEY));
            QVERIFY(!_hotkey.registered());
            QCOMPARE(_hotkey.last_error(), TAKEN);
        }
        // Its grabs go with it.
        QTRY_VERIFY_WITH_TIMEOUT(_hotkey.register_hotkey(DEFAULT_HOTKEY), 5000);
        // A successful registration clears the message of the failed one.
        QVERIFY(_hotkey.last_error().isEmpty());
    }

    void a_second_instance_is_refused_while_this_one_holds_the_key() {
        QVERIFY(_hotkey.register_hotkey(DEFAULT_HOTKEY));
        Helper second(QStringLiteral("--second-instance"));
        QTRY_VERIFY_WITH_TIMEOUT(second.output().contains("failed"), 10000);
        // The helper prints "failed" and the message with one printf, so both are there once the
        // first is seen.
        QVERIFY(second.output().contains(TAKEN.toUtf8()));
    }

    void a_partly_taken_combination_leaves_no_grab_behind() {
        OtherClient other;
        // Only the NumLock variant is taken, so the registration has to fail as a whole although
        // plain Alt is free.
        QCOMPARE(other.grab(ALT | NUM_LOCK), 0);
        QVERIFY(!_hotkey.register_hotkey(DEFAULT_HOTKEY));
        QCOMPARE(_hotkey.last_error(), TAKEN);
        // Every variant that did succeed was released again.
        QCOMPARE(other.grab(ALT), 0);
        QCOMPARE(other.grab(ALT | XCB_MOD_MASK_LOCK), 0);
        other.ungrab(ALT);
        other.ungrab(ALT | XCB_MOD_MASK_LOCK);
        other.ungrab(ALT | NUM_LOCK);
    }

    void a_key_missing_from_the_keymap_or_a_wayland_session_is_explained() {
        // Xvfb's keymap has no F24.
        QVERIFY(!_hotkey.register_hotkey("Ctrl+F24"));
        QCOMPARE(_hotkey.last_error(), QStringLiteral("当前键盘布局里没有这个键"));

        // Set around this one call only. The result is checked after the variable is gone, because
        // a failing QVERIFY would return with it still set and later registrations would see it.
        qputenv("WAYLAND_DISPLAY", "wayland-0");
        const bool registered = _hotkey.register_hotkey(DEFAULT_HOTKEY);
        qunsetenv("WAYLAND_DISPLAY");
        QVERIFY(!registered);
        QCOMPARE(_hotkey.last_error(),
                 QStringLiteral("当前是 Wayland 会话，系统不允许程序注册全局快捷键"));
    }

private:
    // A failing check returns from this helper only; the failure is recorded, but the calling test
    // carries on.
    void _expect_focus_with_the_other_window() {
        QByteArray active;
        QVERIFY(xdotool({"getactivewindow"}, &active));
        QCOMPARE(active, _focus_window);
    }

    // Needs the application object to exist already, so main() creates the application before the
    // test.
    GlobalHotkey _hotkey{QCoreApplication::instance()};
    std::unique_ptr<Helper> _focus_holder;
    QByteArray _focus_window;
};

// Written by hand because the program has two helper modes. They are tested before qExec, which
// would otherwise run the tests again inside the helper or reject the argument. The result of
// qExec, the number of failures, becomes the exit code.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.contains(QStringLiteral("--focus-holder"))) {
        return run_focus_holder();
    }
    if (arguments.contains(QStringLiteral("--second-instance"))) {
        return run_second_instance(app);
    }
    TestX11Hotkey test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_x11_hotkey.moc"
