#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "platform/quit_request.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

class TestQuitRequest : public QObject {
    Q_OBJECT

private slots:
    // As the installer asks: it opens the event by its name and sets it, and knows the copy
    // has ended once the name no longer opens.
    void installer_asks_and_sees_the_copy_end() {
#ifdef Q_OS_WIN
        auto request = std::make_unique<QuitRequest>();
        QSignalSpy requested(request.get(), &QuitRequest::requested);
        for (int ask = 1; ask <= 2; ++ask) {
            HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"" LANMOOR_QUIT_EVENT);
            QVERIFY(event != nullptr);
            QVERIFY(SetEvent(event));
            CloseHandle(event);
            QTRY_COMPARE(requested.size(), ask);
        }
        request.reset();
        QVERIFY(OpenEventW(SYNCHRONIZE, FALSE, L"" LANMOOR_QUIT_EVENT) == nullptr);
#else
        QSKIP("only the Windows installer asks a running copy to quit");
#endif
    }
};

QTEST_MAIN(TestQuitRequest)
#include "test_quit_request.moc"
