/*
 * Presents a new version and turns the button pressed into a Choice for the caller to act on;
 * nothing here copies or opens anything. The buttons share one helper, whose click handler records
 * the choice and then closes the dialog. Because the choice starts as later, closing without a
 * button leaves that answer.
 */
#include "ui/dialogs/update_notice_box.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The notes and the address come from the network: shown as they are, never as markup.
QLabel* plain_label(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

UpdateNoticeBox::UpdateNoticeBox(const UpdateNotice& notice, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("有新版本可用"));
    auto* columns = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    const int icon_size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(icon_size));
    columns->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    columns->addLayout(texts, 1);

    texts->addWidget(plain_label(notice.headline, QStringLiteral("headline"), this));
    // Without a note its caption is left out too, so no empty heading remains.
    if (!notice.note.isEmpty()) {
        texts->addWidget(
            plain_label(QStringLiteral("更新说明："), QStringLiteral("note_caption"), this));
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("note_area"));
        // Makes the label follow the width of the area, so that its text wraps there; with the
        // horizontal bar off, wider text could not be reached.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setMaximumHeight(NOTE_MAX_HEIGHT);
        scroll->setWidget(plain_label(notice.note, QStringLiteral("note"), scroll));
        texts->addWidget(scroll);
    }
    texts->addWidget(plain_label(notice.address_block, QStringLiteral("address"), this));

    auto* buttons = new QDialogButtonBox(this);
    // The box's own accepted and rejected signals are not connected: the roles only arrange the
    // buttons, and the helper's handler does the closing.
    buttons->addButton(_add_button(QStringLiteral("复制下载地址"), Choice::copy_address),
                       QDialogButtonBox::ActionRole);
    if (notice.offer_open) {
        buttons->addButton(_add_button(QStringLiteral("打开发布页"), Choice::open_page),
                           QDialogButtonBox::ActionRole);
    }
    QPushButton* later = _add_button(QStringLiteral("稍后再说"), Choice::later);
    buttons->addButton(later, QDialogButtonBox::AcceptRole);
    later->setDefault(true);
    texts->addWidget(buttons);
}

QPushButton* UpdateNoticeBox::_add_button(const QString& text, Choice choice) {
    auto* button = new QPushButton(text, this);
    // An auto-default button would take Return while focused; with this off, Return stays with the
    // default button, "稍后再说".
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, choice] {
        // Stored before accept(), which emits the dialog's closing signals: a slot on them can
        // already read the choice.
        _choice = choice;
        accept();
    });
    return button;
}
