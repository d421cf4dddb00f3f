#include "app.h"

#include <QApplication>
#include <QMessageBox>

#include "core/single_instance.h"
#include "core/store.h"
#include "version.h"

int app::main(int argc, char* argv[]) {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    QApplication::setApplicationName(APP_INTERNAL_NAME);
    QApplication::setApplicationDisplayName(APP_NAME);
    QApplication::setQuitOnLastWindowClosed(false);

    auto lock = acquire_single_instance();
    if (!lock) {
        QMessageBox::information(nullptr, APP_NAME, QStringLiteral("程序已经在运行了。"));
        return 0;
    }
    ConfigStore config;
    config.load();
    return QApplication::exec();
}
