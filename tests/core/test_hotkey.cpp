/*
 * Follows a hotkey from its text to the activated signal: parsing into modifier flags and a
 * virtual key, registering through a backend, and receiving presses as native events. Most
 * registration tests use a fake backend that records grabs and releases and simulates presses, so
 * no system hotkey is claimed; the last test uses the platform's own backend. GlobalHotkey is
 * given the running QCoreApplication, so a Fixture has to be built inside a test function, when
 * that application exists.
 */
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QKeySequence>
#include <QSignalSpy>
#include <QTest>

#include "core/hotkey.h"
#include "support/fake_hotkey_backend.h"

// Lets the optional serve as a test data column. The macro belongs at global scope and has to come
// before the first use of the type with addColumn or QFETCH.
Q_DECLARE_METATYPE(std::optional<HotkeyCombination>)

namespace {

// Compared in full with last_error(), so a change to the wording in the program has to be repeated
// here.
const QString UNSUPPORTED =
    QStringLiteral("组合键不受支持：需要至少一个 Ctrl / Alt / Shift / Win 加一个普通键");

// Returns an optional to match the type of the "expected" column. The modifiers are bits: 1 Alt, 2
// Ctrl, 4 Shift, 8 Win, so 6 is Ctrl+Shift.
std::optional<HotkeyCombination> combination(unsigned modifiers, unsigned virtual_key) {
    return HotkeyCombination{modifiers, virtual_key};
}

struct Fixture {
    // Not owned: it points at the backend that hotkey owns and is valid only as long as hotkey
    // lives.
    FakeHotkeyBackend* backend;
    GlobalHotkey hotkey;

    Fixture() : Fixture(std::make_unique<FakeHotkeyBackend>()) {}
    // Members are initialized in the order they are declared, so owned.get() is read before owned
    // is moved away. With hotkey declared first, backend would be null.
    explicit Fixture(std::unique_ptr<FakeHotkeyBackend> owned)
        : backend(owned.get()), hotkey(QCoreApplication::instance(), std::move(owned)) {}
};

}  // namespace

class TestHotkey : public QObject {
    Q_OBJECT

private slots:
    void parse_hotkey_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<HotkeyCombination>>("expected");

        QTest::newRow("default Alt+grave") << QString(DEFAULT_HOTKEY) << combination(1, 192);
        // The tilde shares its key with the grave accent, hence 192 again, while "!" in the next
        // row is not mapped back to the 1 key.
        QTest::newRow("Ctrl+Shift+tilde") << "Ctrl+Shift+~" << combination(6, 192);
        QTest::newRow("Ctrl+Shift+! has no key")
            << "Ctrl+Shift+!" << std::optional<HotkeyCombination>();
        QTest::newRow("Meta+letter is Win") << "Meta+K" << combination(8, 'K');
        QTest::newRow("all four modifiers") << "Ctrl+Alt+Shift+Meta+Z" << combination(15, 'Z');
        // The keypad keys are keys of their own, not the main-row ones.
        QTest::newRow("keypad digit") << "Ctrl+Num+1" << combination(2, 0x61);
        QTest::newRow("keypad 0") << "Alt+Num+0" << combination(1, 0x60);
        QTest::newRow("keypad 9") << "Alt+Num+9" << combination(1, 0x69);
        QTest::newRow("keypad multiply") << "Ctrl+Num+*" << combination(2, 0x6A);
        // The last plus is the key itself, the ones before it are separators.
        QTest::newRow("keypad plus") << "Ctrl+Num++" << combination(2, 0x6B);
        QTest::newRow("keypad minus") << "Ctrl+Num+-" << combination(2, 0x6D);
        QTest::newRow("keypad point") << "Ctrl+Num+." << combination(2, 0x6E);
        QTest::newRow("keypad divide") << "Ctrl+Num+/" << combination(2, 0x6F);
        QTest::newRow("main-row digit") << "Ctrl+1" << combination(2, '1');
        QTest::newRow("main-row minus") << "Ctrl+-" << combination(2, 0xBD);
        QTest::newRow("keypad without its digits")
            << "Ctrl+Num+Home" << std::optional<HotkeyCombination>();
        QTest::newRow("F1") << "Shift+F1" << combination(4, 0x70);
        // Function keys count up from 0x70 for F1, so F24 is 0x70 + 23 = 0x87. F25 has no code to
        // map to and is refused.
        QTest::newRow("F24") << "Ctrl+F24" << combination(2, 0x87);
        QTest::newRow("F25 unsupported") << "Ctrl+F25" << std::optional<HotkeyCombination>();
        QTest::newRow("punctuation") << "Alt+/" << combination(1, 0xBF);
        QTest::newRow("bracket") << "Ctrl+]" << combination(2, 0xDD);
        QTest::newRow("space") << "Ctrl+Space" << combination(2, 0x20);
        QTest::newRow("two combinations: the first") << "Ctrl+A, Alt+B" << combination(2, 'A');
        QTest::newRow("surrounding blanks") << "  Alt+`  " << combination(1, 192);
        QTest::newRow("empty") << "" << std::optional<HotkeyCombination>();
        QTest::newRow("blanks only") << "   " << std::optional<HotkeyCombination>();
        QTest::newRow("letter alone") << "A" << std::optional<HotkeyCombination>();
        QTest::newRow("grave alone") << "`" << std::optional<HotkeyCombination>();
        QTest::newRow("arrow key") << "Ctrl+Left" << std::optional<HotkeyCombination>();
        QTest::newRow("escape") << "Alt+Esc" << std::optional<HotkeyCombination>();
        QTest::newRow("not a key") << "Alt+Banana" << std::optional<HotkeyCombination>();
    }

    void parse_hotkey() {
        QFETCH(QString, text);
        QFETCH(std::optional<HotkeyCombination>, expected);
        // The leading :: is needed: inside this class the plain name finds the test slot, not the
        // function under test.
        const auto parsed = ::parse_hotkey(text);
        QCOMPARE(parsed.has_value(), expected.has_value());
        // A failed QCOMPARE returns from the test, so at this point parsed holds a value whenever
        // expected does.
        if (expected) {
            QCOMPARE(parsed->modifiers, expected->modifiers);
            QCOMPARE(parsed->virtual_key, expected->virtual_key);
        }
    }

    // Tests the ends of the letter and digit ranges and the first key past F24, where an
    // off-by-one would show. Letters and digits map to their character codes, F12 to 0x70 + 11 =
    // 123.
    void key_mapping_covers_the_ranges_and_nothing_else() {
        using hotkey_mapping::_qt_key_to_vk;
        QCOMPARE(_qt_key_to_vk(Qt::Key_A), 65u);
        QCOMPARE(_qt_key_to_vk(Qt::Key_Z), 90u);
        QCOMPARE(_qt_key_to_vk(Qt::Key_0), 48u);
        QCOMPARE(_qt_key_to_vk(Qt::Key_9), 57u);
        QCOMPARE(_qt_key_to_vk(Qt::Key_F12), 123u);
        QCOMPARE(_qt_key_to_vk(Qt::Key_Equal), 187u);
        QCOMPARE(_qt_key_to_vk(Qt::Key_Apostrophe), 222u);
        QVERIFY(!_qt_key_to_vk(Qt::Key_F25));
        QVERIFY(!_qt_key_to_vk(Qt::Key_Tab));
        QVERIFY(!_qt_key_to_vk(Qt::Key_BraceLeft));
        // These two Qt flags have no counterpart among the four hotkey modifiers and must be
        // dropped, leaving no stray bits.
        QCOMPARE(hotkey_mapping::_modifiers_to_win(Qt::KeypadModifier | Qt::GroupSwitchModifier),
                 0u);
    }

    // Code 1409 has a reason of its own. The other codes tried, 0 included, get a general text
    // that carries the number.
    void register_error_codes_read_as_reasons() {
        QCOMPARE(hotkey_register_error_reason(1409),
                 QStringLiteral("该组合键已被其它程序（或本程序的另一个实例）占用"));
        QCOMPARE(hotkey_register_error_reason(5),
                 QStringLiteral("系统拒绝注册该组合键（错误码 5）"));
        QCOMPARE(hotkey_register_error_reason(0),
                 QStringLiteral("系统拒绝注册该组合键（错误码 0）"));
    }

    void a_registered_key_reports_each_press() {
        Fixture f;
        QSignalSpy activated(&f.hotkey, &GlobalHotkey::activated);
        QVERIFY(!f.hotkey.registered());

        QVERIFY(f.hotkey.register_hotkey(DEFAULT_HOTKEY));
        QVERIFY(f.hotkey.registered());
        QVERIFY(f.hotkey.last_error().isEmpty());
        QVERIFY(f.backend->current() == combination(MOD_ALT_FLAG, 192));

        QVERIFY(f.backend->press());
        QVERIFY(f.backend->press());
        QCOMPARE(activated.count(), 2);
    }

    // Even for the same text the old registration is released before the new grab, which makes two
    // grabs and one release. The single activation afterwards shows that one press is not reported
    // twice.
    void registering_again_passes_through_unregistered() {
        Fixture f;
        QSignalSpy activated(&f.hotkey, &GlobalHotkey::activated);
        QVERIFY(f.hotkey.register_hotkey("Ctrl+K"));
        QVERIFY(f.hotkey.register_hotkey("Ctrl+K"));
        QCOMPARE(f.backend->grabs.size(), 2u);
        QCOMPARE(f.backend->releases, 1);

        f.backend->press();
        QCOMPARE(activated.count(), 1);
    }

    void a_refused_key_leaves_no_key_in_effect() {
        Fixture f;
        QSignalSpy activated(&f.hotkey, &GlobalHotkey::activated);
        QVERIFY(f.hotkey.register_hotkey(DEFAULT_HOTKEY));

        // The old key is released before the new one is tried, so a refusal leaves neither in
        // effect and it takes another call to restore the old one.
        f.backend->refuse_reason = QStringLiteral("taken elsewhere");
        QVERIFY(!f.hotkey.register_hotkey("Ctrl+Shift+~"));
        QVERIFY(!f.hotkey.registered());
        QCOMPARE(f.hotkey.last_error(), QStringLiteral("taken elsewhere"));
        QCOMPARE(f.backend->releases, 1);
        QVERIFY(!f.backend->current());
        QVERIFY(!f.backend->press());
        QCOMPARE(activated.count(), 0);

        // The caller puts the old key back; the stale reason goes with the next attempt.
        f.backend->refuse_reason.clear();
        QVERIFY(f.hotkey.register_hotkey(DEFAULT_HOTKEY));
        QVERIFY(f.hotkey.last_error().isEmpty());
    }

    // Availability is checked before the text is parsed, and both before the backend is asked to
    // grab anything, so grabs stays empty through all four attempts.
    void unsupported_and_unavailable_are_refused_before_the_system_is_asked() {
        Fixture f;
        QVERIFY(!f.hotkey.register_hotkey("A"));
        QCOMPARE(f.hotkey.last_error(), UNSUPPORTED);
        QVERIFY(!f.hotkey.register_hotkey(""));
        QCOMPARE(f.hotkey.last_error(), UNSUPPORTED);

        f.backend->unavailable = QStringLiteral("当前系统不是 Windows");
        QVERIFY(!f.hotkey.register_hotkey(DEFAULT_HOTKEY));
        QCOMPARE(f.hotkey.last_error(), QStringLiteral("当前系统不是 Windows"));
        // Even an unsupported text gets the system's reason: it is the one the user can act on.
        QVERIFY(!f.hotkey.register_hotkey("A"));
        QCOMPARE(f.hotkey.last_error(), QStringLiteral("当前系统不是 Windows"));

        QVERIFY(f.backend->grabs.empty());
        QVERIFY(!f.hotkey.registered());
    }

    void unregister_releases_once_and_removes_the_filter() {
        Fixture f;
        QSignalSpy activated(&f.hotkey, &GlobalHotkey::activated);
        // Nothing is registered yet, so this must not reach the backend; the same holds for the
        // second of the two calls in a row below.
        f.hotkey.unregister();
        QCOMPARE(f.backend->releases, 0);

        QVERIFY(f.hotkey.register_hotkey(DEFAULT_HOTKEY));
        f.hotkey.unregister();
        f.hotkey.unregister();
        QCOMPARE(f.backend->releases, 1);
        QVERIFY(!f.hotkey.registered());

        // The combination is still claimed by a forgetful system: the filter must be gone.
        f.backend->grab(MOD_ALT_FLAG, 192);
        QVERIFY(!f.backend->press());
        QCOMPARE(activated.count(), 0);
    }

    // Tries two near misses: another event type sent through the dispatcher, then the right type
    // with a message that is no hotkey press. Both must return false, since true would stop the
    // event from being handled further.
    void other_native_messages_are_passed_on() {
        Fixture f;
        QSignalSpy activated(&f.hotkey, &GlobalHotkey::activated);
        QVERIFY(f.hotkey.register_hotkey(DEFAULT_HOTKEY));
        qintptr result = 0;
        int other = 0;
        QVERIFY(!QAbstractEventDispatcher::instance()->filterNativeEvent("windows_generic_MSG",
                                                                         &other, &result));
        QVERIFY(!f.hotkey.nativeEventFilter(FakeHotkeyBackend::EVENT_TYPE, &other, &result));
        QCOMPARE(activated.count(), 0);
    }

    void destruction_leaves_no_filter_behind() {
        {
            // Goes out of scope while still registered, so the destructor has to remove the native
            // event filter without an unregister() call.
            Fixture f;
            QVERIFY(f.hotkey.register_hotkey(DEFAULT_HOTKEY));
        }
        // A dangling filter would be called here (and caught by the sanitizer build).
        int message = 0;
        qintptr result = 0;
        QVERIFY(!QAbstractEventDispatcher::instance()->filterNativeEvent(
            FakeHotkeyBackend::EVENT_TYPE, &message, &result));
    }

    void the_platform_backend_without_a_display_says_why() {
        if (QSysInfo::productType() == QLatin1String("windows")) {
            QSKIP("Windows needs no display for a hotkey");
        }
        // No backend is passed, so GlobalHotkey uses the platform's own. Registration has to fail
        // with a reason, and unregister() after that failure must do no harm.
        GlobalHotkey hotkey(QCoreApplication::instance());
        QVERIFY(!hotkey.register_hotkey(DEFAULT_HOTKEY));
        QVERIFY(!hotkey.registered());
        QVERIFY(!hotkey.last_error().isEmpty());
        hotkey.unregister();
    }
};

// A QCoreApplication is enough here: it supplies the event dispatcher the native event filter
// needs, and it leaves the last test without a display connection.
QTEST_GUILESS_MAIN(TestHotkey)
#include "test_hotkey.moc"
