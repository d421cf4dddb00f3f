/*
 * Collects how the running copy sees its installation as labelled text lines and, when the
 * environment variable asks for it, prints them on standard error. The report is built inside the
 * timer's callback, not when it is scheduled, so it shows the state after start-up, including a
 * window icon set by then. Nothing is kept between calls.
 */
#include "app/diagnostics.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QSslSocket>
#include <QTimer>
#include <cstdio>

#include "base/resources.h"
#include "platform/autostart.h"
#include "platform/installation.h"

namespace {

QString yes_no(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// Whether the application's window icon shows the shipped image, compared at one size.
QString window_icon_source(const QString& icon_file) {
    const QIcon in_use = QGuiApplication::windowIcon();
    if (in_use.isNull()) {
        return QStringLiteral("none");
    }
    const QIcon shipped(icon_file);
    if (shipped.isNull()) {
        return QStringLiteral("drawn");
    }
    const QSize size(32, 32);
    // Both images go through the same size and pixel format because QImage equality also compares
    // the format: equal pictures stored differently would otherwise count as different.
    const QImage used = in_use.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage file = shipped.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    return used == file ? QStringLiteral("icon.png") : QStringLiteral("drawn");
}

}  // namespace

QStringList diagnostics_report() {
    // One path serves both icon lines: whether the file is there, and whether the window really
    // shows it.
    const QString icon = resource_path({QStringLiteral("assets"), QStringLiteral("icon.png")});
    return {
        QStringLiteral("run mode: ") +
            (is_installed_build() ? QStringLiteral("installed") : QStringLiteral("source tree")),
        QStringLiteral("executable folder: ") + executable_dir(),
        QStringLiteral("portable folder: ") + installation::portable_folder(),
        QStringLiteral("data folder: ") + data_base_dir(),
        QStringLiteral("icon: ") + icon + QStringLiteral(" (") +
            (QFileInfo(icon).isFile() ? QStringLiteral("found") : QStringLiteral("missing")) +
            QLatin1Char(')'),
        QStringLiteral("window icon: ") + window_icon_source(icon),
        QStringLiteral("start at login available: ") + yes_no(autostart::available()),
        QStringLiteral("start at login command: ") + autostart::executable_command(),
        QStringLiteral("start at login enabled: ") + yes_no(autostart::is_enabled()),
        // Without a TLS backend no quote source can be asked.
        QStringLiteral("tls backend: ") +
            (QSslSocket::supportsSsl() ? QSslSocket::activeBackend() : QStringLiteral("none")),
    };
}

void schedule_diagnostics() {
    // Unset, empty and "0" all mean off; any other value, even "no", turns the report on.
    if (qEnvironmentVariableIsEmpty(DIAGNOSTICS_ENV) ||
        qEnvironmentVariable(DIAGNOSTICS_ENV) == QStringLiteral("0")) {
        return;
    }
    // A zero timer fires once the event loop runs, after the start sequence.
    QTimer::singleShot(0, [] {
        for (const QString& line : diagnostics_report()) {
            // The text is written as UTF-8 whatever the locale, so folder names outside ASCII keep
            // their characters.
            std::fprintf(stderr, "lanmoor: %s\n", qUtf8Printable(line));
        }
        std::fflush(stderr);
    });
}
