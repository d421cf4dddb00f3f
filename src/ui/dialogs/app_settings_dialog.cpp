/*
 * Builds the program settings dialog and the platform texts it shows. Two functions fill the same
 * set of texts, one per platform, and the constructor lays them out without knowing which it got.
 * The widgets themselves hold the state: the constructor and set_quote_source seed them, and
 * _accept reads them back and sends all three settings in one signal.
 */
#include "ui/dialogs/app_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// The texts are matched to the fields of AppSettingsTexts by position. All are QString, so a
// swapped pair would still compile and show up in the wrong place.
AppSettingsTexts windows_app_settings_texts(const QString& portable_folder) {
    return {
        QStringLiteral("开机自动启动（登录 Windows 后自动运行）"),
        QStringLiteral("开机自启只会在注册表 HKEY_CURRENT_USER\\...\\Run "
                       "里加一条记录，不安装任何服务、也不写别的目录；取消勾选即刻移除。"),
        QStringLiteral("如果程序被移动到其它目录，下次启动会自动把自启路径更新为当前 exe。"),
        portable_folder.isEmpty()
            ? QString()
            : QStringLiteral("这是便携版，从文件夹 %1 运行：开机自启启动的是这个文件夹里的 "
                             "lanmoor.exe。")
                  .arg(portable_folder),
        QStringLiteral("打包成 exe 后才能设置开机自启"),
        QStringLiteral("（当前是源码运行，开机自启不可用）"),
    };
}

// Fills the same positions as the Windows texts. The portable line stays empty, which makes the
// constructor leave it out of the hint.
AppSettingsTexts linux_app_settings_texts(const QString& entry_path) {
    return {
        QStringLiteral("开机自动启动（登录桌面后自动运行）"),
        QStringLiteral("开机自启只会在 %1 "
                       "写一个启动项，不安装任何服务、也不写别的目录；取消勾选即刻停用。")
            .arg(entry_path),
        QStringLiteral("如果程序被移动到其它目录，下次启动会自动把自启路径更新为当前程序。"),
        QString(),
        QStringLiteral("安装后才能设置开机自启"),
        QStringLiteral("（当前是源码运行，开机自启不可用）"),
    };
}

AppSettingsDialog::AppSettingsDialog(bool autostart_enabled, bool start_minimized,
                                     bool autostart_available, const AppSettingsTexts& texts,
                                     QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("程序设置"));
    setMinimumWidth(430);
    // Keeps the question-mark button out of the title bar.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    auto* heading = new QLabel(QStringLiteral("启动与系统设置"), this);
    heading->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: bold;"));

    _autostart_check = new QCheckBox(texts.autostart_box, this);
    // The object names let findChild reach these widgets although the members are private.
    _autostart_check->setObjectName(QStringLiteral("autostart_check"));
    _autostart_check->setChecked(autostart_enabled);

    _minimized_check =
        new QCheckBox(QStringLiteral("启动时不显示主窗口（只在托盘与悬浮窗里运行）"), this);
    _minimized_check->setObjectName(QStringLiteral("minimized_check"));
    _minimized_check->setChecked(start_minimized);

    _source_box = new QComboBox(this);
    _source_box->setObjectName(QStringLiteral("quote_source_box"));
    // Each item carries its choice as data, so the labels and their order can change without
    // touching the code that sets or reads the choice. The first item added becomes the current
    // one, which makes automatic the initial choice; keep it first.
    _source_box->addItem(QStringLiteral("自动切换"),
                         QVariant::fromValue(QuoteSourceChoice::Automatic));
    _source_box->addItem(QStringLiteral("仅主行情源"),
                         QVariant::fromValue(QuoteSourceChoice::FirstOnly));
    _source_box->addItem(QStringLiteral("仅备用行情源"),
                         QVariant::fromValue(QuoteSourceChoice::SecondOnly));
    auto* source_row = new QHBoxLayout;
    auto* source_label = new QLabel(QStringLiteral("行情源"), this);
    source_label->setBuddy(_source_box);
    source_row->addWidget(source_label);
    // The stretch gives the box all the width the label leaves.
    source_row->addWidget(_source_box, 1);

    // Two lines are always present. Each optional line brings its own line break, so a skipped one
    // leaves no gap: an installed copy with start at login available shows two lines, a portable
    // one three.
    QString hint = texts.hint_where + u'\n' + texts.hint_moved;
    if (!texts.portable_line.isEmpty()) {
        hint += u'\n' + texts.portable_line;
    }
    if (!autostart_available) {
        // The reason is given twice, as a tooltip on the box and as the last line of the hint.
        _autostart_check->setEnabled(false);
        _autostart_check->setToolTip(texts.unavailable_tooltip);
        hint += u'\n' + texts.unavailable_line;
    }
    auto* hint_label = new QLabel(hint, this);
    hint_label->setObjectName(QStringLiteral("hint_label"));
    // Names a folder from the environment: never markup.
    hint_label->setTextFormat(Qt::PlainText);
    // Without wrapping, the longest line would set the width of the dialog.
    hint_label->setWordWrap(true);
    hint_label->setStyleSheet(QStringLiteral("color: #888;"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK goes to _accept rather than straight to accept(), which would close the dialog without
    // reporting the settings.
    connect(buttons, &QDialogButtonBox::accepted, this, &AppSettingsDialog::_accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AppSettingsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addSpacing(6);
    layout->addWidget(_autostart_check);
    layout->addWidget(_minimized_check);
    layout->addLayout(source_row);
    layout->addSpacing(6);
    layout->addWidget(hint_label);
    // Takes up spare height, so that the buttons stay at the bottom when the dialog grows.
    layout->addStretch(1);
    layout->addWidget(buttons);
}

void AppSettingsDialog::set_quote_source(QuoteSourceChoice choice) {
    // The item is found by its data, not by its position. A choice without an item would give
    // index -1, which leaves the box with nothing selected.
    _source_box->setCurrentIndex(_source_box->findData(QVariant::fromValue(choice)));
}

void AppSettingsDialog::_accept() {
    // A disabled box still reports its state, so a seeded value goes back unchanged.
    emit settings_changed({_autostart_check->isChecked(), _minimized_check->isChecked(),
                           _source_box->currentData().value<QuoteSourceChoice>()});
    // Closing comes after the signal, so directly connected slots have run before exec() returns.
    accept();
}

#include "moc_app_settings_dialog.cpp"
