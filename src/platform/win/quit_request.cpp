#include "platform/quit_request.h"

#include <windows.h>

#include <QWinEventNotifier>

// The named event LANMOOR_QUIT_EVENT, held as long as this copy runs: the installer sets it to
// ask the copy to quit, and knows the copy has ended when the name no longer opens.
struct QuitRequest::Listener {
    explicit Listener(QuitRequest* owner)
        : event(CreateEventW(nullptr, FALSE, FALSE, L"" LANMOOR_QUIT_EVENT)) {
        if (event != nullptr) {
            notifier = std::make_unique<QWinEventNotifier>(event);
            QObject::connect(notifier.get(), &QWinEventNotifier::activated, owner,
                             &QuitRequest::requested);
        }
    }
    ~Listener() {
        notifier.reset();
        if (event != nullptr) {
            CloseHandle(event);
        }
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    HANDLE event;
    std::unique_ptr<QWinEventNotifier> notifier;
};

QuitRequest::QuitRequest(QObject* parent)
    : QObject(parent), _listener(std::make_unique<Listener>(this)) {}

QuitRequest::~QuitRequest() = default;
