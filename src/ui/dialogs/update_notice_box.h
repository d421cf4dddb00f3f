#pragma once

#include <QDialog>

#include "update/update_notice.h"

class QPushButton;

// The update notice: the headline, the release note in a scrolling area no taller than
// NOTE_MAX_HEIGHT (a long note must not push the buttons off the screen), the address, and
// "复制下载地址", "打开发布页" (for a web address only) and "稍后再说". Every text is plain.
class UpdateNoticeBox final : public QDialog {
    Q_OBJECT

public:
    static constexpr int NOTE_MAX_HEIGHT = 400;

    enum class Choice { later, copy_address, open_page };

    explicit UpdateNoticeBox(const UpdateNotice& notice, QWidget* parent = nullptr);

    // Return, Escape and the title bar's close all mean "later", never open or copy.
    Choice choice() const { return _choice; }

private:
    QPushButton* _add_button(const QString& text, Choice choice);

    Choice _choice = Choice::later;
};
