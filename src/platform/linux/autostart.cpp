/*
 * Turns start at login on and off by reading and writing one small desktop file as a list of
 * lines. Switching on replaces the whole file; switching off an existing one changes a single key
 * and writes the other lines back, so additions made elsewhere survive. No state is kept between
 * calls: a change made by another program shows up at the next query. The command given to write()
 * goes into the file as it stands, so a path in it must already have been through quote_command().
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <optional>

#include "base/version.h"
#include "platform/autostart_backend.h"

// An XDG autostart entry named after the program in the user's autostart folder. Disabling
// keeps the file with Hidden=true, which also masks a system-wide entry of the same name.
namespace autostart::backend {

namespace {

const QString GROUP = QStringLiteral("[Desktop Entry]");

// The user's entry masks a system-wide one only if both have the same file name, so both lookups
// take it from here.
QString file_name() {
    return QString::fromLatin1(APP_NAME) + QStringLiteral(".desktop");
}

QString user_autostart_dir() {
    // Relative values of XDG_CONFIG_HOME are invalid and ignored.
    const QString config_home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!config_home.isEmpty() && QDir::isAbsolutePath(config_home)) {
        return QDir::cleanPath(config_home) + QStringLiteral("/autostart");
    }
    return QDir::homePath() + QStringLiteral("/.config/autostart");
}

QString entry_path() {
    return user_autostart_dir() + QLatin1Char('/') + file_name();
}

// An unset or empty XDG_CONFIG_DIRS means /etc/xdg, and relative items are skipped. With
// "/etc/xdg:/opt/xdg" the autostart folder of /etc/xdg is tested first, then that of /opt/xdg,
// ending at the first hit.
bool system_entry_exists() {
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty()) {
        dirs = QStringLiteral("/etc/xdg");
    }
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir) &&
            QFileInfo::exists(dir + QStringLiteral("/autostart/") + file_name())) {
            return true;
        }
    }
    return false;
}

// No value means the file could not be opened. A final line break leaves an empty last item, so
// "a\nb\n" gives "a", "b" and ""; write_lines() strips it again.
std::optional<QStringList> read_lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

// Empty lines at the end collapse into one final line break, so reading a file and writing it back
// does not make it grow.
bool write_lines(const QString& path, QStringList lines) {
    while (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    const QByteArray content = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == content) {
        return true;  // already so: spare the disk a rewrite at every start
    }
    current.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    // QSaveFile fills a temporary file and puts it in place of the old one in commit(), so a
    // failure part way leaves the old entry whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        return false;
    }
    return file.commit();
}

// The line range of the main group: its header line and the line after its last line.
std::pair<qsizetype, qsizetype> main_group(const QStringList& lines) {
    const qsizetype header = lines.indexOf(GROUP);
    if (header < 0) {
        return {-1, -1};
    }
    // The end is exclusive: a header, one key, a blank line and then another group's header give
    // {0, 3}. Keys of later groups thus stay out of reach.
    qsizetype end = header + 1;
    while (end < lines.size() && !lines[end].trimmed().startsWith(QLatin1Char('['))) {
        ++end;
    }
    return {header, end};
}

std::optional<qsizetype> find_key(const QStringList& lines, const QString& key) {
    const auto [header, end] = main_group(lines);
    for (qsizetype i = header + 1; header >= 0 && i < end; ++i) {
        const qsizetype equals = lines[i].indexOf(QLatin1Char('='));
        if (equals > 0 && lines[i].left(equals).trimmed() == key) {
            return i;
        }
    }
    return std::nullopt;
}

// Empty stands for a missing key as well as for an empty value. Only the first equals sign splits
// the line, so a command that contains one keeps its full text.
QString value_of(const QStringList& lines, const QString& key) {
    const auto line = find_key(lines, key);
    if (!line) {
        return {};
    }
    const QString& text = lines[*line];
    return text.mid(text.indexOf(QLatin1Char('=')) + 1).trimmed();
}

void set_value(QStringList& lines, const QString& key, const QString& value) {
    const QString line = key + QLatin1Char('=') + value;
    if (const auto found = find_key(lines, key)) {
        lines[*found] = line;
        return;
    }
    auto [header, end] = main_group(lines);
    if (header < 0) {
        lines.prepend(GROUP);
        end = 1;
    }
    // Before the blank lines that end the group.
    while (end > header + 1 && lines[end - 1].trimmed().isEmpty()) {
        --end;
    }
    lines.insert(end, line);
}

}  // namespace

bool supported() {
    return true;
}

Mechanism mechanism() {
    return Mechanism::autostart_entry;
}

// Two passes: in /a$b the dollar sign first becomes \$, then that backslash is doubled, giving
// "/a\\$b"; a backslash in the path itself ends up as four. The order matters because a reader
// undoes the string escapes before the Exec quoting.
QString quote_command(const QString& absolute_path) {
    // Quoting rules of the Exec key first, then the escapes of a string value; a percent sign
    // would otherwise start a field code.
    QString quoted;
    for (const QChar c : absolute_path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        quoted += c;
    }
    QString escaped;
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\')) {
            escaped += QStringLiteral("\\\\");
        } else if (c == QLatin1Char('\n')) {
            escaped += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\t')) {
            escaped += QStringLiteral("\\t");
        } else if (c == QLatin1Char('\r')) {
            escaped += QStringLiteral("\\r");
        } else if (c == QLatin1Char('%')) {
            escaped += QStringLiteral("%%");
        } else {
            escaped += c;
        }
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

bool is_enabled() {
    const auto lines = read_lines(entry_path());
    if (!lines) {
        return false;
    }
    // A missing Hidden or X-GNOME-Autostart-enabled key does not disable the entry, but a missing
    // or empty Exec does, since there would be nothing to start.
    return value_of(*lines, QStringLiteral("Hidden")) != QLatin1String("true") &&
           value_of(*lines, QStringLiteral("X-GNOME-Autostart-enabled")) !=
               QLatin1String("false") &&
           !value_of(*lines, QStringLiteral("Exec")).isEmpty();
}

// Building the file from scratch also drops a Hidden=true that remove() left behind.
bool write(const QString& command) {
    return write_lines(entry_path(), {
                                         GROUP,
                                         QStringLiteral("Type=Application"),
                                         QStringLiteral("Name=") + QLatin1String(APP_NAME),
                                         QStringLiteral("Exec=") + command,
                                         QStringLiteral("Terminal=false"),
                                         QStringLiteral("X-GNOME-Autostart-enabled=true"),
                                     });
}

bool remove() {
    const QString path = entry_path();
    if (!QFileInfo::exists(path)) {
        // Nothing of ours to switch off, unless a system-wide entry starts the program.
        if (!system_entry_exists()) {
            return true;
        }
        return write_lines(path, {GROUP, QStringLiteral("Type=Application"),
                                  QStringLiteral("Name=") + QLatin1String(APP_NAME),
                                  QStringLiteral("Hidden=true")});
    }
    auto lines = read_lines(path);
    if (!lines) {
        return false;
    }
    // Deleting the file instead would bring a system-wide entry of the same name back into force.
    set_value(*lines, QStringLiteral("Hidden"), QStringLiteral("true"));
    return write_lines(path, *lines);
}

QString location() {
    // Written the way the user's own shell would abbreviate it.
    const QString path = entry_path();
    const QString home = QDir::homePath();
    // The slash keeps a home of /home/u from matching /home/u2/.config.
    if (path.startsWith(home + QLatin1Char('/'))) {
        return QLatin1Char('~') + path.mid(home.size());
    }
    return path;
}

}  // namespace autostart::backend
