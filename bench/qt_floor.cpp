// The least a Qt Widgets program costs for the work the program does all day, for comparison
// with the program's own figures: a tray icon; the table the program shows at the start, its
// five captions and a row of the first reply's texts per stock, the names decoded from GBK as
// the program decodes them, put away once filled; and tiny translucent always-on-top windows
// that show what the program's do after every HTTP reply, one GET a second: price and signed
// change percent of the stocks at the end of the reply, each window as wide as its text, so it
// is resized whenever the width of its text changes. Nothing is stored or laid out beyond that.
// With "idle" it sends one GET at the start and then only waits, as the program does outside
// trading hours.
//   lanmoor-qt-floor <quote address> <window count> [idle]
#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTimer>
#include <memory>
#include <vector>

#include "market/gbk.h"
#include "market/quote.h"
#include "platform/native_window.h"

namespace {

class NumberWindow final : public QWidget {
public:
    NumberWindow()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                               Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_TranslucentBackground);
        setWindowOpacity(0.6);
        resize(90, 32);
    }

    void set_text_fitted(const QString& text) {
        if (text == _text) {
            return;
        }
        _text = text;
        resize(fontMetrics().horizontalAdvance(_text) + 2 * PADDING,
               fontMetrics().height() + 2 * PADDING);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 1));
        painter.setPen(QColor(200, 200, 200));
        painter.drawText(QPoint(PADDING, PADDING + fontMetrics().ascent()), _text);
    }

private:
    static constexpr int PADDING = 8;
    QString _text;
};

constexpr qsizetype ENTRY_FIELDS = 33;

// The "~"-separated fields of each quote entry of the reply, in its order.
QList<QList<QByteArray>> entries_of(const QByteArray& body) {
    QList<QList<QByteArray>> entries;
    for (const QByteArray& entry : body.split(';')) {
        QList<QByteArray> fields = entry.split('~');
        if (fields.size() >= ENTRY_FIELDS) {
            entries.append(std::move(fields));
        }
    }
    return entries;
}

// The program's table at the start: its captions, and per stock its name, code, price, change
// and change percent.
void fill_table(QTableWidget& table, const QList<QList<QByteArray>>& entries) {
    table.setRowCount(static_cast<int>(entries.size()));
    for (int row = 0; row < table.rowCount(); ++row) {
        const QList<QByteArray>& fields = entries[row];
        const QStringList texts = {decode_gbk(fields[1]), QString::fromLatin1(fields[2]),
                                   QString::fromLatin1(fields[3]), QString::fromLatin1(fields[31]),
                                   QString::fromLatin1(fields[32])};
        for (int column = 0; column < texts.size(); ++column) {
            table.setItem(row, column, new QTableWidgetItem(texts[column]));
        }
    }
}

// Price and signed change percent of the entries at the end of the reply, last first, two
// windows each: asked for in reverse order, those are the stocks the program's windows show.
void show_last_quotes(const QList<QList<QByteArray>>& entries,
                      const std::vector<std::unique_ptr<NumberWindow>>& windows) {
    std::size_t at = 0;
    for (auto entry = entries.crbegin(); entry != entries.crend() && at + 1 < windows.size();
         ++entry) {
        const QList<QByteArray>& fields = *entry;
        const QString percent = QString::fromLatin1(fields[32]);
        const bool shown_as_is = percent.startsWith(u'-') || percent == u"0.00";
        windows[at++]->set_text_fitted(QString::fromLatin1(fields[3]));
        windows[at++]->set_text_fitted((shown_as_is ? percent : u'+' + percent) + u'%');
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    native_window::prepare_display_connection();
    QApplication application(argc, argv);
    if (argc < 3 || argc > 4 || (argc == 4 && qstrcmp(argv[3], "idle") != 0)) {
        return 2;
    }
    const bool idle = argc == 4;
    const QUrl address(QString::fromLocal8Bit(argv[1]));
    const int count = QString::fromLocal8Bit(argv[2]).toInt();

    QPixmap icon_pixmap(32, 32);
    icon_pixmap.fill(QColor(0x2f, 0x81, 0xf7));
    QSystemTrayIcon tray{QIcon(icon_pixmap)};
    tray.show();

    QTableWidget table(0, static_cast<int>(FIELD_ORDER.size()));
    QStringList captions;
    for (const QString& field : FIELD_ORDER) {
        captions.append(field_label(field));
    }
    table.setHorizontalHeaderLabels(captions);
    table.verticalHeader()->hide();
    table.resize(560, 420);
    table.show();

    std::vector<std::unique_ptr<NumberWindow>> windows;
    for (int i = 0; i < count; ++i) {
        windows.push_back(std::make_unique<NumberWindow>());
        windows.back()->move(40 + 150 * (i % 2), 40 + 40 * (i / 2));
        windows.back()->show();
    }

    QNetworkAccessManager network;
    bool first_reply = true;
    const auto fetch = [&] {
        QNetworkReply* reply = network.get(QNetworkRequest(address));
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
            const QList<QList<QByteArray>> entries = entries_of(reply->readAll());
            reply->deleteLater();
            if (first_reply) {
                first_reply = false;
                fill_table(table, entries);
                QTimer::singleShot(500, &table, &QWidget::hide);
            }
            show_last_quotes(entries, windows);
        });
    };
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, fetch);
    if (idle) {
        QTimer::singleShot(0, fetch);
    } else {
        tick.start(1000);
    }
    return QApplication::exec();
}
