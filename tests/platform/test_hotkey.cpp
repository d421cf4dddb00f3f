/*
 * Checks hotkey handling in three layers: text turned into a key combination, the combination
 * turned into a Windows or X11 key code, and GlobalHotkey registering it with the system. The
 * table tests run on every platform, because both key tables are plain lookups that need no system
 * call. The registration tests hand GlobalHotkey a fake backend that counts grabs and releases,
 * can be told to refuse, and simulates presses. A press reaches GlobalHotkey through a native
 * event filter, so several tests also check that this filter is gone once the key is released or
 * the object destroyed.
 */
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QKeySequence>
#include <QSignalSpy>
#include <QTest>
#include <set>

#include "platform/hotkey.h"
#include "platform/linux/hotkey_keys.h"
#include "platform/win/hotkey_keys.h"
#include "support/fake_hotkey_backend.h"

using win_hotkey::Registration;

// QTest stores column values by meta type, so the optional is declared here, at global scope and
// ahead of the tables that use it.
Q_DECLARE_METATYPE(std::optional<Registration>)

namespace {

// Compared word for word with last_error(), so a change of the wording in GlobalHotkey has to be
// made here too.
const QString UNSUPPORTED =
    QStringLiteral("组合键不受支持：需要至少一个 Ctrl / Alt / Shift / Win 加一个普通键");

// The modifiers add up as RegisterHotKey takes them: Alt 1, Ctrl 2, Shift 4, Win 8. The return
// type is the optional itself because QTest checks the type of each value against its column.
std::optional<Registration> combination(unsigned modifiers, unsigned virtual_key) {
    return Registration{modifiers, virtual_key};
}

// A text as RegisterHotKey receives it.
std::optional<Registration> registered_on_windows(const QString& text) {
    const auto parsed = parse_hotkey(text);
    return parsed ? win_hotkey::registration_of(*parsed) : std::nullopt;
}

// Asks the Windows table directly, without parse_hotkey, and drops the modifiers from the answer.
// Empty means that the table has no code for the key.
std::optional<unsigned> virtual_key(Qt::Key key) {
    const auto registration = win_hotkey::registration_of(QKeyCombination(Qt::AltModifier, key));
    return registration ? std::optional<unsigned>(registration->virtual_key) : std::nullopt;
}

// The hotkey owns the backend; the raw pointer only lets a test steer and inspect it, and is valid
// as long as the hotkey lives.
struct Fixture {
    FakeHotkeyBackend* backend;
    GlobalHotkey hotkey;

    Fixture() : Fixture(std::make_unique<FakeHotkeyBackend>()) {}
    // Members are initialised in the order of their declaration, so backend has to stay declared
    // before hotkey: the pointer must be read before the move empties the unique_ptr.
    explicit Fixture(std::unique_ptr<FakeHotkeyBackend> owned)
        : backend(owned.get()), hotkey(QCoreApplication::instance(), std::move(owned)) {}
};

}  // namespace

// Each private slot runs as a test of its own; a slot ending in _data fills the table for the slot
// of the same name, which then runs once per row.
class TestHotkey : public QObject {
    Q_OBJECT

private slots:
    // An empty expected value means no registration comes out, whether parse_hotkey or the Windows
    // table turned the text down.
    void parse_hotkey_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<Registration>>("expected");

        QTest::newRow("default Alt+grave") << QString(DEFAULT_HOTKEY) << combination(1, 192);
        // Ctrl 2 and Shift 4 make 6. The tilde gives the same virtual key as the grave, 192.
        QTest::newRow("Ctrl+Shift+tilde") << "Ctrl+Shift+~" << combination(6, 192);
        QTest::newRow("Ctrl+Shift+! has no key") << "Ctrl+Shift+!" << std::optional<Registration>();
        QTest::newRow("Meta+letter is Win") << "Meta+K" << combination(8, 'K');
        QTest::newRow("all four modifiers") << "Ctrl+Alt+Shift+Meta+Z" << combination(15, 'Z');
        // The keypad keys are keys of their own, not the main-row ones.
        QTest::newRow("keypad digit") << "Ctrl+Num+1" << combination(2, 0x61);
        // Keypad digits count up from 0x60, so 9 is 0x69, while the main-row digits use their
        // character codes.
        QTest::newRow("keypad 0") << "Alt+Num+0" << combination(1, 0x60);
        QTest::newRow("keypad 9") << "Alt+Num+9" << combination(1, 0x69);
        QTest::newRow("keypad multiply") << "Ctrl+Num+*" << combination(2, 0x6A);
        // The last plus is the key itself; the two before it are separators.
        QTest::newRow("keypad plus") << "Ctrl+Num++" << combination(2, 0x6B);
        QTest::newRow("keypad minus") << "Ctrl+Num+-" << combination(2, 0x6D);
        QTest::newRow("keypad point") << "Ctrl+Num+." << combination(2, 0x6E);
        QTest::newRow("keypad divide") << "Ctrl+Num+/" << combination(2, 0x6F);
        QTest::newRow("main-row digit") << "Ctrl+1" << combination(2, '1');
        QTest::newRow("main-row minus") << "Ctrl+-" << combination(2, 0xBD);
        QTest::newRow("keypad without its digits")
            << "Ctrl+Num+Home" << std::optional<Registration>();
        // Function keys count up from 0x70: F24 is 0x70 + 23 = 0x87, the last one with a code.
        QTest::newRow("F1") << "Shift+F1" << combination(4, 0x70);
        QTest::newRow("F24") << "Ctrl+F24" << combination(2, 0x87);
        QTest::newRow("F25 unsupported") << "Ctrl+F25" << std::optional<Registration>();
        QTest::newRow("punctuation") << "Alt+/" << combination(1, 0xBF);
        QTest::newRow("bracket") << "Ctrl+]" << combination(2, 0xDD);
        QTest::newRow("space") << "Ctrl+Space" << combination(2, 0x20);
        // A key sequence text can hold several combinations separated by commas; the later ones
        // are ignored, not treated as an error.
        QTest::newRow("two combinations: the first") << "Ctrl+A, Alt+B" << combination(2, 'A');
        QTest::newRow("surrounding blanks") << "  Alt+`  " << combination(1, 192);
        QTest::newRow("empty") << "" << std::optional<Registration>();
        QTest::newRow("blanks only") << "   " << std::optional<Registration>();
        // A key without a modifier is refused, even one that is accepted with Alt or Ctrl.
        QTest::newRow("letter alone") << "A" << std::optional<Registration>();
        QTest::newRow("grave alone") << "`" << std::optional<Registration>();
        QTest::newRow("arrow key") << "Ctrl+Left" << std::optional<Registration>();
        QTest::newRow("escape") << "Alt+Esc" << std::optional<Registration>();
        QTest::newRow("not a key") << "Alt+Banana" << std::optional<Registration>();
    }

    void parse_hotkey() {
        QFETCH(QString, text);
        QFETCH(std::optional<Registration>, expected);
        const auto parsed = registered_on_windows(text);
        // QCOMPARE leaves the function on a mismatch, so below this line parsed has a value
        // whenever expected has one.
        QCOMPARE(parsed.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(parsed->modifiers, expected->modifiers);
            QCOMPARE(parsed->virtual_key, expected->virtual_key);
        }
    }

    // Tests both ends of each range, where an off-by-one would show, and then keys that must have
    // no code.
    void windows_key_table_covers_the_ranges_and_nothing_else() {
        QCOMPARE(virtual_key(Qt::Key_A), 65u);
        QCOMPARE(virtual_key(Qt::Key_Z), 90u);
        QCOMPARE(virtual_key(Qt::Key_0), 48u);
        QCOMPARE(virtual_key(Qt::Key_9), 57u);
        QCOMPARE(virtual_key(Qt::Key_F12), 123u);
        QCOMPARE(virtual_key(Qt::Key_Equal), 187u);
        QCOMPARE(virtual_key(Qt::Key_Apostrophe), 222u);
        QVERIFY(!virtual_key(Qt::Key_F25));
        QVERIFY(!virtual_key(Qt::Key_Tab));
        QVERIFY(!virtual_key(Qt::Key_BraceLeft));
        // Group switch has no Windows modifier bit and drops out, leaving 0, while the keypad flag
        // selects 0x60 + 5. The table itself does not insist on a modifier; that rule belongs to
        // parse_hotkey.
        const auto keypad = win_hotkey::registration_of(
            QKeyCombination(Qt::KeypadModifier | Qt::GroupSwitchModifier, Qt::Key_5));
        QVERIFY(keypad == (Registration{0, 0x65}));
    }

    // Only the keysym is compared, not the modifiers. Main-row keys use their character code, with
    // letters in lower case, so K is 0x6B. F24 is 0xFFBE + 23 = 0xFFD5, and a keypad key is 0xFF80
    // plus its character, so * gives 0xFF80 + 0x2A = 0xFFAA.
    void x11_key_table_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<unsigned>("keysym");
        QTest::newRow("default Alt+grave") << QString(DEFAULT_HOTKEY) << 0x60u;
        QTest::newRow("tilde on the grave key") << "Ctrl+Shift+~" << 0x60u;
        QTest::newRow("letter in lower case") << "Meta+K" << 0x6Bu;
        QTest::newRow("main-row digit") << "Ctrl+1" << 0x31u;
        QTest::newRow("F1") << "Shift+F1" << 0xFFBEu;
        QTest::newRow("F24") << "Ctrl+F24" << 0xFFD5u;
        QTest::newRow("backslash") << "Ctrl+\\" << 0x5Cu;
        QTest::newRow("space") << "Ctrl+Space" << 0x20u;
        // The keypad keys are keys of their own, not the main-row ones.
        QTest::newRow("keypad 0") << "Alt+Num+0" << 0xFFB0u;
        QTest::newRow("keypad 9") << "Alt+Num+9" << 0xFFB9u;
        QTest::newRow("keypad multiply") << "Ctrl+Num+*" << 0xFFAAu;
        QTest::newRow("keypad plus") << "Ctrl+Num++" << 0xFFABu;
        QTest::newRow("keypad minus") << "Ctrl+Num+-" << 0xFFADu;
        QTest::newRow("keypad point") << "Ctrl+Num+." << 0xFFAEu;
        QTest::newRow("keypad divide") << "Ctrl+Num+/" << 0xFFAFu;
    }
    void x11_key_table() {
        QFETCH(QString, text);
        QFETCH(unsigned, keysym);
        // The leading colons are needed: inside this class the plain name means the test slot
        // parse_hotkey.
        const auto parsed = ::parse_hotkey(text);
        QVERIFY(parsed);
        QCOMPARE(x11_hotkey::keysym_of(*parsed), std::optional<std::uint32_t>(keysym));
    }

    // Whatever parse_hotkey lets through, every backend can grab.
    void every_usable_key_has_a_code_on_every_platform() {
        std::set<int> usable;
        // The first pass tries each key on the main block, the second the same key with the keypad
        // flag.
        for (const Qt::KeyboardModifiers place :
             {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
            for (int key = Qt::Key_Space; key <= Qt::Key_F35; ++key) {
                // Key codes jump from the ASCII characters to the special keys starting at
                // Key_Escape; the values in between are not tried.
                if (key > Qt::Key_AsciiTilde && key < Qt::Key_Escape) {
                    continue;
                }
                const QKeyCombination combination(Qt::AltModifier | place, Qt::Key(key));
                const auto parsed = ::parse_hotkey(QKeySequence(combination).toString());
                if (!parsed) {
                    continue;
                }
                // Keeps the combination that came out of the parser, not the one tried, so
                // different spellings of one key count once. The total has to be 87.
                usable.insert(parsed->toCombined());
                QVERIFY2(win_hotkey::registration_of(*parsed),
                         qPrintable(QString::number(key, 16)));
                QVERIFY2(x11_hotkey::keysym_of(*parsed), qPrintable(QString::number(key, 16)));
            }
        }
        // Letters, digits, F1–F24, twelve punctuation keys (the tilde is the grave key); the
        // keypad's digits and operators.
        QCOMPARE(usable.size(), std::size_t{26 + 10 + 24 + 12 + 10 + 5});
    }

    // 1409 is the Windows error for a hotkey that is already registered. Other codes, 0 included,
    // share one sentence that shows the number.
    void register_error_codes_read_as_reasons() {
        QCOMPARE(win_hotkey::register_error_reason(1409),
                 QStringLiteral("该组合键已被其它程序（或本程序的另一个实例）占用"));
        QCOMPARE(win_hotkey::register_error_reason(5),
                 QStringLiteral("系统拒绝注册该组合键（错误码 5）"));
        QCOMPARE(win_hotkey::register_error_reason(0),
                 QStringLiteral("系统拒绝注册该组合键（错误码 0）"));
    }

    void a_registered_key_reports_each_press() {
        Fixture f;
        QSignalSpy activated(&f.hotkey, &GlobalHotkey::activated);
        QVERIFY(!f.hotkey.registered());

        QVERIFY(f.hotkey.register_hotkey(DEFAULT_HOTKEY));
        QVERIFY(f.hotkey.registered());
        QVERIFY(f.hotkey.last_error().isEmpty());
        QVERIFY(f.backend->current() == QKeyCombination(Qt::AltModifier, Qt::Key_QuoteLeft));

        QVERIFY(f.backend->press());
        QVERIFY(f.backend->press());
        QCOMPARE(activated.count(), 2);
    }

    void registering_again_passes_through_unregistered() {
        Fixture f;
        QSignalSpy activated(&f.hotkey, &GlobalHotkey::activated);
        QVERIFY(f.hotkey.register_hotkey("Ctrl+K"));
        QVERIFY(f.hotkey.register_hotkey("Ctrl+K"));
        // The same key is not recognised as already held: the first grab is released and a second
        // one made, which leaves one grab in effect.
        QCOMPARE(f.backend->grabs.size(), 2u);
        QCOMPARE(f.backend->releases, 1);

        f.backend->press();
        QCOMPARE(activated.count(), 1);
    }

    void a_refused_key_leaves_no_key_in_effect() {
        Fixture f;
        QSignalSpy activated(&f.hotkey, &GlobalHotkey::activated);
        QVERIFY(f.hotkey.register_hotkey(DEFAULT_HOTKEY));

        f.backend->refuse_reason = QStringLiteral("taken elsewhere");
        QVERIFY(!f.hotkey.register_hotkey("Ctrl+Shift+~"));
        QVERIFY(!f.hotkey.registered());
        QCOMPARE(f.hotkey.last_error(), QStringLiteral("taken elsewhere"));
        // The one release belongs to the old key, given up before the new one was tried; the
        // refused grab adds none.
        QCOMPARE(f.backend->releases, 1);
        QVERIFY(!f.backend->current());
        QVERIFY(!f.backend->press());
        QCOMPARE(activated.count(), 0);

        // The caller puts the old key back; the stale reason goes with the next attempt.
        f.backend->refuse_reason.clear();
        QVERIFY(f.hotkey.register_hotkey(DEFAULT_HOTKEY));
        QVERIFY(f.hotkey.last_error().isEmpty());
    }

    void unsupported_and_unavailable_are_refused_before_the_system_is_asked() {
        Fixture f;
        QVERIFY(!f.hotkey.register_hotkey("A"));
        QCOMPARE(f.hotkey.last_error(), UNSUPPORTED);
        QVERIFY(!f.hotkey.register_hotkey(""));
        QCOMPARE(f.hotkey.last_error(), UNSUPPORTED);

        // A reason set here makes the backend count as unusable, and it is looked at before the
        // text is.
        f.backend->unavailable = QStringLiteral("当前系统不是 Windows");
        QVERIFY(!f.hotkey.register_hotkey(DEFAULT_HOTKEY));
        QCOMPARE(f.hotkey.last_error(), QStringLiteral("当前系统不是 Windows"));
        // Even an unsupported text gets the system's reason: it is the one the user can act on.
        QVERIFY(!f.hotkey.register_hotkey("A"));
        QCOMPARE(f.hotkey.last_error(), QStringLiteral("当前系统不是 Windows"));

        // None of the four attempts above may get as far as a grab.
        QVERIFY(f.backend->grabs.empty());
        QVERIFY(!f.hotkey.registered());
    }

    void unregister_releases_once_and_removes_the_filter() {
        Fixture f;
        QSignalSpy activated(&f.hotkey, &GlobalHotkey::activated);
        // Without a registration there is nothing to release, so the backend must not be called.
        f.hotkey.unregister();
        QCOMPARE(f.backend->releases, 0);

        QVERIFY(f.hotkey.register_hotkey(DEFAULT_HOTKEY));
        f.hotkey.unregister();
        f.hotkey.unregister();
        QCOMPARE(f.backend->releases, 1);
        QVERIFY(!f.hotkey.registered());

        // The combination is still claimed by a forgetful system: the filter must be gone.
        static_cast<void>(f.backend->grab(QKeyCombination(Qt::AltModifier, Qt::Key_QuoteLeft)));
        QVERIFY(!f.backend->press());
        QCOMPARE(activated.count(), 0);
    }

    void other_native_messages_are_passed_on() {
        Fixture f;
        QSignalSpy activated(&f.hotkey, &GlobalHotkey::activated);
        QVERIFY(f.hotkey.register_hotkey(DEFAULT_HOTKEY));
        qintptr result = 0;
        int other = 0;
        QVERIFY(!QAbstractEventDispatcher::instance()->filterNativeEvent("windows_generic_MSG",
                                                                         &other, &result));
        // The right event type is not enough: a message that is not the hotkey's own must be
        // passed on as well. The filter is called directly here, past the dispatcher.
        QVERIFY(!f.hotkey.nativeEventFilter(FakeHotkeyBackend::EVENT_TYPE, &other, &result));
        QCOMPARE(activated.count(), 0);
    }

    void destruction_leaves_no_filter_behind() {
        {
            // The block ends the hotkey while it is still registered, so its destructor has to
            // remove the filter.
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
        // Without a backend argument GlobalHotkey picks the platform's own, so this test goes past
        // the fake.
        GlobalHotkey hotkey(QCoreApplication::instance());
        QVERIFY(!hotkey.register_hotkey(DEFAULT_HOTKEY));
        QVERIFY(!hotkey.registered());
        QVERIFY(!hotkey.last_error().isEmpty());
        // Unregistering after a failed registration has to be harmless.
        hotkey.unregister();
    }
};

// Creates a QCoreApplication without a GUI; the fixture and the event dispatcher calls depend on
// it.
QTEST_GUILESS_MAIN(TestHotkey)
#include "test_hotkey.moc"
