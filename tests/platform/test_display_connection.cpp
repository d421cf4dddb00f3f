#include <QTest>
#include <QtGlobal>

#include "platform/native_window.h"
#include "support/scoped_env.h"

// The display settings made for this process stay out of the programs it starts (a link
// opened from the update notice runs a browser).
class TestDisplayConnection final : public QObject {
    Q_OBJECT

private slots:
    void settings_of_our_own_leave_the_environment_again() {
        qunsetenv("QT_XCB_NO_MITSHM");
        native_window::prepare_display_connection();
#ifndef Q_OS_WIN
        QCOMPARE(qgetenv("QT_XCB_NO_MITSHM"), QByteArray("1"));
#endif
        native_window::settle_display_connection();
        QVERIFY(!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"));
    }

    void the_users_own_setting_stays() {
        ScopedEnv own("QT_XCB_NO_MITSHM", "0");
        native_window::prepare_display_connection();
        native_window::settle_display_connection();
        QCOMPARE(qgetenv("QT_XCB_NO_MITSHM"), QByteArray("0"));
    }
};

QTEST_MAIN(TestDisplayConnection)
#include "test_display_connection.moc"
