#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

#include "config/store.h"
#include "market/price_alerts.h"

class BossKeyController;
class FloatManager;
class FloatSettingsController;
class GlobalHotkey;
class MainWindow;
class PriceAlertController;
class QApplication;
class QuoteCacheKeeper;
class QuoteFetcher;
class QuoteMonitor;
class QuitRequest;
class ReleaseCheck;
class TrayIcon;
class AppSettingsDialog;

namespace app {
// The whole program: prepares the toolkit, keeps a second copy away, builds and starts the
// components, and runs the event loop. Returns the process exit code.
int main(int argc, char* argv[]);
// What the user is told of the configuration found at the start; none when it was usable.
std::optional<QString> load_problem_text(ConfigStore::LoadOutcome outcome);
// The schedule keeps to the stored interval and quote source, whoever writes them.
void follow_stored_refresh_settings(ConfigStore& config, QuoteMonitor& monitor);
}  // namespace app

// Builds the long-lived components and the controllers between them in their order, wires the
// connections that cross components, and runs the start-up sequence.
class Application final {
public:
    // Without a path the configuration is config.json in the configuration folder.
    explicit Application(QApplication& application, const QString& config_path = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Ends with the update notice, whose box may still be open when a quit is asked for (from
    // the tray, or the installer).
    void start();
    // Stops the refresh, writes what the disk lacks and releases the boss key. Also run when the
    // event loop ends by other hands (Windows ending the session); twice, it writes nothing new.
    void shutdown();
    // Writes what the disk lacks: the last quotes, a change of the settings that could not be
    // saved, the main window's place. Asked for when the session is about to end, which another
    // program may still call off: everything else goes on.
    void save_for_session_end();
    // The one way out: shuts down, removes the tray icon and ends the event loop. Asked for
    // before the loop runs, it ends the start sequence instead and main() does not enter it.
    void quit();
    bool quitting() const;
    void open_app_settings();

    QApplication& app;
    ConfigStore config;
    // Edited in the main window, checked after each refresh: one arming state for both.
    PriceAlerts alerts;
    // Parented to the application object; deleted with the Application all the same.
    QPointer<QuoteFetcher> fetcher;
    QPointer<QuoteFetcher> second_fetcher;
    std::unique_ptr<QuoteMonitor> monitor;
    // The last good values, shown at a start until the first reply.
    std::unique_ptr<QuoteCacheKeeper> quote_cache;
    std::unique_ptr<FloatManager> manager;
    std::unique_ptr<GlobalHotkey> hotkey;
    // Owned here, not by the window: both the window and the quit sequence use it.
    std::unique_ptr<TrayIcon> tray;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<PriceAlertController> alert_firing;
    std::unique_ptr<BossKeyController> boss_key;
    std::unique_ptr<FloatSettingsController> float_settings;
    // The latest release record, asked for as the program is built.
    std::unique_ptr<ReleaseCheck> release;
    // The installer's request to quit before it replaces the program's files.
    std::unique_ptr<QuitRequest> quit_request;

private:
    void _apply_app_settings(const ProgramSettings& program);
    void _check_new_version();
    // The program's own files sit in the configuration's folder.
    QString _beside_config(const QString& file_name) const;

    bool _quitting = false;
    // The main window's place as window_state.json holds it.
    std::optional<QRect> _place_on_disk;
    // Open while the user has it on screen; one at a time.
    QPointer<AppSettingsDialog> _app_settings_dialog;
};
