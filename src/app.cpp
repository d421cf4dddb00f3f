/*
 * Starts the program, connects its long-lived parts and runs the event loop. The single-instance
 * lock is taken before Application exists; its constructor loads the configuration and builds each
 * part from those made before it. Starting then applies the stored settings, shows the window or a
 * notice, and begins the quote refresh last. New quotes go from the monitor to the floating
 * windows through a signal.
 */
#include "app.h"

#include <QApplication>
#include <QMessageBox>
#include <QStatusBar>

#include "core/autostart.h"
#include "core/hotkey.h"
#include "core/monitor.h"
#include "core/quote_fetcher.h"
#include "core/single_instance.h"
#include "ui/float_manager.h"
#include "ui/main_window.h"
#include "version.h"

int app::main(int argc, char* argv[]) {
    // Qt requires this policy to be set before the application object is created.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication application(argc, argv);
    QApplication::setApplicationName(APP_INTERNAL_NAME);
    QApplication::setApplicationDisplayName(APP_NAME);
    // Without this, closing the main window could end the program while it should go on in the
    // tray.
    QApplication::setQuitOnLastWindowClosed(false);

    // Held until this function returns, so a second copy never touches the configuration.
    const auto lock = acquire_single_instance();
    if (!lock) {
        QMessageBox::information(nullptr, APP_NAME, QStringLiteral("程序已经在运行了。"));
        return 0;
    }
    Application program(application);
    program.start();
    return QApplication::exec();
}

Application::Application(QApplication& application, const QString& config_path)
    : app(application), config(config_path) {
    // Must come first: the interval below is read from the loaded values.
    config.load();
    fetcher = new QuoteFetcher(&app);
    monitor = std::make_unique<QuoteMonitor>(fetcher.data(), config.get_int("interval"));
    manager = std::make_unique<FloatManager>(config);
    hotkey = std::make_unique<GlobalHotkey>(&app);
    window = std::make_unique<MainWindow>(config, *monitor, *manager, *hotkey);
    QApplication::setWindowIcon(window->windowIcon());

    // The window connected its table first, so the table is rewritten before the windows.
    QObject::connect(monitor.get(), &QuoteMonitor::quotes_updated, manager.get(),
                     &FloatManager::set_quotes);
    QObject::connect(window.get(), &MainWindow::app_settings_requested, window.get(),
                     [this] { open_app_settings(); });
}

Application::~Application() {
    // The window holds references to the other parts, so it goes first, and the rest follow in
    // reverse order of building.
    window.reset();
    hotkey.reset();
    manager.reset();
    monitor.reset();
    // The QPointer turns null if the parent has already deleted the fetcher, and deleting null
    // does nothing.
    delete fetcher.data();
}

void Application::start() {
    autostart::sync(config.get_bool("autostart"));

    if (config.get_bool("start_minimized")) {
        window->notify(QStringLiteral("已在后台运行，单击托盘图标可打开主窗口"), 6000);
    } else {
        window->show();
    }

    _check_new_version();

    const QString hotkey_text = config.get_string("hotkey");
    // A key that cannot be registered does not stop the start; the user is told in the status bar
    // and by a notice, with a general reason when last_error is empty.
    if (!hotkey->register_hotkey(hotkey_text)) {
        QString reason = hotkey->last_error();
        if (reason.isEmpty()) {
            reason = QStringLiteral("可能被其它程序占用");
        }
        const QString message =
            QStringLiteral("老板键 %1 未生效：%2。请在“悬浮窗设置”里更换").arg(hotkey_text, reason);
        window->statusBar()->showMessage(message, 8000);
        window->notify(message, 6000);
    }

    // Restored before the refresh starts, so the windows are there to take the first quotes.
    manager->restore();
    monitor->start();
}

void Application::shutdown() {
    monitor->stop();
    // The result is dropped on purpose: a failed save must not keep the hotkey from being
    // released.
    static_cast<void>(config.save());
    hotkey->unregister();
}

void Application::open_app_settings() {
    // The program settings dialog is built and run here once it exists.
}

void Application::_check_new_version() {
    // The update notice is offered here once it exists; until then there is nothing to show.
}
