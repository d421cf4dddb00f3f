#pragma once

#include <QPointer>
#include <QString>
#include <memory>

#include "core/store.h"

class FloatManager;
class GlobalHotkey;
class MainWindow;
class QApplication;
class QuoteFetcher;
class QuoteMonitor;
class ReleaseCheck;

namespace app {
// The whole program: prepares the toolkit, keeps a second copy away, builds and starts the
// components, and runs the event loop. Returns the process exit code.
int main(int argc, char* argv[]);
}  // namespace app

// Builds the long-lived components in their order, wires the two connections that cross
// components, and runs the start-up sequence.
class Application final {
public:
    // Without a path the configuration is config.json in the configuration folder.
    explicit Application(QApplication& application, const QString& config_path = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    void start();
    // Stops the refresh, saves the configuration and releases the boss key.
    void shutdown();
    void open_app_settings();

    QApplication& app;
    ConfigStore config;
    // Parented to the application object; deleted with the Application all the same.
    QPointer<QuoteFetcher> fetcher;
    std::unique_ptr<QuoteMonitor> monitor;
    std::unique_ptr<FloatManager> manager;
    std::unique_ptr<GlobalHotkey> hotkey;
    std::unique_ptr<MainWindow> window;
    // The latest release record, asked for as the program is built.
    std::unique_ptr<ReleaseCheck> release;

private:
    void _apply_app_settings(const Json& payload);
    void _check_new_version();
};
