#include "app/application.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSessionManager>
#include <QUrl>

#include "app/boss_key_controller.h"
#include "app/float_settings_controller.h"
#include "app/price_alert_controller.h"
#include "base/logging.h"
#include "base/qt_translation.h"
#include "base/version.h"
#include "config/single_instance.h"
#include "config/window_state.h"
#include "market/monitor.h"
#include "market/quote_cache.h"
#include "market/quote_fetcher.h"
#include "platform/autostart.h"
#include "platform/hotkey.h"
#include "platform/native_window.h"
#include "platform/quit_request.h"
#include "ui/dialogs/app_settings_dialog.h"
#include "ui/dialogs/update_notice_box.h"
#include "ui/floating/float_manager.h"
#include "ui/main_window.h"
#include "ui/program_icon.h"
#include "ui/tray_icon.h"
#include "ui/window_placement.h"
#include "update/release_check.h"
#include "update/update_notice.h"

int app::main(int argc, char* argv[]) {
    native_window::prepare_display_connection();
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication application(argc, argv);
    native_window::settle_display_connection();
    QApplication::setApplicationName(APP_INTERNAL_NAME);
    // No display name: Qt would append " — Lanmoor" to every window title.
    QApplication::setQuitOnLastWindowClosed(false);
    static_cast<void>(install_qt_translation(application));

    // Held until this function returns, so a second copy never touches the configuration.
    const SingleInstance instance = acquire_single_instance();
    if (instance.another_copy_runs) {
        QMessageBox::information(nullptr, APP_NAME, QStringLiteral("程序已经在运行了。"));
        return 0;
    }
    if (!instance.lock) {
        // Without a folder of its own the program could keep neither settings nor its lock.
        QMessageBox::critical(
            nullptr, APP_NAME,
            QStringLiteral("无法启动：配置目录不可写（%1）").arg(instance.folder));
        return 1;
    }
    Application program(application);
    program.start();
    if (program.quitting()) {
        return 0;
    }
    return QApplication::exec();
}

std::optional<QString> app::load_problem_text(ConfigStore::LoadOutcome outcome) {
    switch (outcome) {
        case ConfigStore::LoadOutcome::usable:
            return std::nullopt;
        case ConfigStore::LoadOutcome::damaged_kept_aside:
            return QStringLiteral("配置文件无法读取，已另存为 config.json.bad，本次使用默认设置");
        case ConfigStore::LoadOutcome::damaged_not_kept:
            return QStringLiteral("配置文件无法读取，本次使用默认设置");
        case ConfigStore::LoadOutcome::not_a_file:
            return QStringLiteral("配置文件不是普通文件，本次使用默认设置");
    }
    return std::nullopt;
}

void app::follow_stored_refresh_settings(ConfigStore& config, QuoteMonitor& monitor) {
    QObject::connect(&config, &ConfigStore::changed, &monitor, [&config, &monitor](Key key) {
        if (key == Key::interval) {
            monitor.set_interval(config.get(settings::interval));
        }
        if (key == Key::quote_source) {
            monitor.set_source_choice(config.get(settings::quote_source));
        }
    });
}

Application::Application(QApplication& application, const QString& config_path)
    : app(application), config(config_path), alerts(config) {
    config.load();
    config.follow_external_edits();
    // Asked now, so that the record is in by the time the update notice is offered.
    release =
        std::make_unique<ReleaseCheck>(release_address(), _beside_config(RELEASE_CACHE_FILE_NAME));
    release->start();
    fetcher = new QuoteFetcher(&app);
    second_fetcher = new QuoteFetcher(&app, QuoteFetcher::TIMEOUT_MS, second_quote_source());
    monitor = std::make_unique<QuoteMonitor>(fetcher.data(), config.get(settings::interval));
    monitor->set_second_source(second_fetcher.data());
    monitor->set_source_choice(config.get(settings::quote_source));
    quote_cache =
        std::make_unique<QuoteCacheKeeper>(_beside_config(QUOTE_CACHE_FILE_NAME), *monitor);
    manager = std::make_unique<FloatManager>(config);
    hotkey = std::make_unique<GlobalHotkey>(&app);
    tray = std::make_unique<TrayIcon>(program_icon());
    window = std::make_unique<MainWindow>(config, *monitor, *manager, alerts, *tray);
    QApplication::setWindowIcon(window->windowIcon());
    alert_firing = std::make_unique<PriceAlertController>(*monitor, alerts, config, *manager,
                                                          window->notifier());
    boss_key = std::make_unique<BossKeyController>(*hotkey, *manager, config, *window);
    float_settings = std::make_unique<FloatSettingsController>(config, *manager, *hotkey, *window);

    // The table, connected by the window, and the floating windows each take the reply as it
    // comes and read nothing of each other: their order does not matter.
    QObject::connect(monitor.get(), &QuoteMonitor::quotes_updated, manager.get(),
                     &FloatManager::set_quotes);
    app::follow_stored_refresh_settings(config, *monitor);
    // The program settings set the entry themselves; an edit of the file only stores the choice.
    QObject::connect(&config, &ConfigStore::changed, window.get(), [this](Key key) {
        if (key == Key::autostart && config.applying_external_edit()) {
            static_cast<void>(autostart::sync(config.get(settings::autostart)));
        }
    });
    QObject::connect(window.get(), &MainWindow::app_settings_requested, window.get(),
                     [this] { open_app_settings(); });
    QObject::connect(tray.get(), &TrayIcon::quit_requested, tray.get(), [this] { quit(); });
    QObject::connect(window.get(), &MainWindow::quit_requested, window.get(), [this] { quit(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, window.get(),
                     [this](QSessionManager&) { save_for_session_end(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, window.get(), [this] { shutdown(); });
    quit_request = std::make_unique<QuitRequest>();
    QObject::connect(quit_request.get(), &QuitRequest::requested, quit_request.get(),
                     [this] { quit(); });
}

Application::~Application() {
    float_settings.reset();
    boss_key.reset();
    alert_firing.reset();
    window.reset();
    tray.reset();
    hotkey.reset();
    manager.reset();
    quote_cache.reset();
    monitor.reset();
    delete fetcher.data();
}

void Application::start() {
    // A failure is told when the user sets it in the program settings; the next start tries again.
    static_cast<void>(autostart::sync(config.get(settings::autostart)));

    // A place that no screen can show any more (a monitor gone, a hand edit) gives the middle
    // of the screen at the first run's size.
    _place_on_disk = read_main_window_place(_beside_config(WINDOW_STATE_FILE_NAME));
    if (_place_on_disk) {
        window->set_place(fits_on_a_screen(*_place_on_disk)
                              ? *_place_on_disk
                              : centred_on_primary_screen(window->size()));
    }
    // Without a tray icon a hidden window could never be reached: it shows after all.
    if (config.get(settings::start_minimized) && tray->visible()) {
        window->notifier().balloon(QStringLiteral("已在后台运行，单击托盘图标可打开主窗口"), 6000);
    } else {
        window->show();
    }
    if (const std::optional<QString> message = app::load_problem_text(config.load_outcome())) {
        window->notifier().both(*message, 8000, 8000);
    }

    static_cast<void>(boss_key->register_stored_key());

    manager->restore();
    quote_cache->show_kept();
    monitor->start();
    // Last, as its box waits for the user: quotes, windows and the boss key are at work by then.
    _check_new_version();
}

void Application::shutdown() {
    monitor->stop();
    save_for_session_end();
    hotkey->unregister();
}

void Application::save_for_session_end() {
    quote_cache->write_now();
    config.judge_edit_in_progress();
    // Every change is saved as it is made; this catches one that could not be. A file that
    // nothing changed keeps its bytes, whatever form the user wrote it in.
    if (config.unsaved()) {
        static_cast<void>(config.save());
    }
    const QRect place = window->place();
    if (place == _place_on_disk) {
        return;
    }
    if (const std::optional<QString> error =
            write_main_window_place(_beside_config(WINDOW_STATE_FILE_NAME), place)) {
        qCInfo(log_config) << "main window place not kept:" << *error;
    } else {
        _place_on_disk = place;
    }
}

void Application::quit() {
    if (_quitting) {
        return;
    }
    _quitting = true;
    shutdown();
    tray->hide();
    // A dialog of the start sequence (the update notice) must not hold the start up.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
    }
    QCoreApplication::quit();
}

QString Application::_beside_config(const QString& file_name) const {
    return QFileInfo(config.path()).dir().filePath(file_name);
}

bool Application::quitting() const {
    return _quitting;
}

void Application::open_app_settings() {
    if (_app_settings_dialog) {
        _app_settings_dialog->raise();
        _app_settings_dialog->activateWindow();
        return;
    }
    // Modal, but without a loop of its own: the boss key can hide it with the main window
    // and bring it back, which would end a nested loop.
    _app_settings_dialog = new AppSettingsDialog(
        config.get(settings::autostart), config.get(settings::start_minimized), window.get());
    _app_settings_dialog->set_quote_source(config.get(settings::quote_source));
    _app_settings_dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(_app_settings_dialog, &AppSettingsDialog::settings_changed,
                     _app_settings_dialog,
                     [this](const ProgramSettings& program) { _apply_app_settings(program); });
    window->centre_while_hidden(*_app_settings_dialog);
    _app_settings_dialog->open();
}

void Application::_apply_app_settings(const ProgramSettings& program) {
    config.set_program_settings(program);
    const bool saved = config.save();
    const bool autostart_on = program.autostart;
    const bool synced = autostart::sync(autostart_on);
    QString message;
    if (!saved) {
        message = QStringLiteral("程序设置未能保存：%1").arg(config.last_save_error());
    } else if (!synced) {
        message = QStringLiteral("开机自启未能设置：%1")
                      .arg(autostart_on && !autostart::available()
                               ? QStringLiteral("打包成 exe 后才能设置开机自启")
                               : QStringLiteral("系统拒绝修改启动项"));
    } else {
        message = QStringLiteral("程序设置已保存（开机自启：%1）")
                      .arg(autostart_on ? QStringLiteral("开启") : QStringLiteral("关闭"));
    }
    window->notifier().status(message, 6000);
}

void Application::_check_new_version() {
    const auto notice =
        update_notice_for(release->record(), config.get(settings::dismissed_version));
    if (!notice) {
        return;
    }
    // Stored first: each version is announced at most once, however the box ends.
    config.set(settings::dismissed_version, notice->remote_version);
    // Written before the box shows; a failure is told through save_failed.
    static_cast<void>(config.save());

    UpdateNoticeBox box(*notice, window.get());
    window->centre_while_hidden(box);
    box.exec();
    if (box.choice() == UpdateNoticeBox::Choice::copy_address && !notice->download_url.isEmpty()) {
        QGuiApplication::clipboard()->setText(notice->download_url);
        window->notifier().status(QStringLiteral("下载地址已复制"), 4000);
    } else if (box.choice() == UpdateNoticeBox::Choice::open_page) {
        QDesktopServices::openUrl(QUrl(notice->download_url));
    }
}
