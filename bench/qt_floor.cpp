// The least a Qt Widgets program costs for the work the program does all day, for comparison
// with the program's own figures: a tray icon, a window with Chinese captions shown at the start
// and then put away, and tiny translucent always-on-top windows whose numbers change after
// every HTTP reply, one GET a second. Nothing is parsed, stored or laid out beyond that. With
// "idle" it sends one GET at the start and then only waits, as the program does outside trading
// hours. With "sized" the windows show what the program's do, price and signed change percent of
// the stocks at the end of the reply, each window as wide as its text, so it is resized whenever
// the width of its text changes.
//   lanmoor-qt-floor <quote address> <window count> [idle|sized]
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>
#include <vector>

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

    void set_number(double value) {
        _text = QString::number(value, 'f', 2);
        update();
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

// Price and signed change percent of the entries at the end of the reply, last first, two
// windows each: asked for in reverse order, those are the stocks the program's windows show.
void show_last_quotes(const QByteArray& body,
                      const std::vector<std::unique_ptr<NumberWindow>>& windows) {
    const QList<QByteArray> entries = body.split(';');
    std::size_t at = 0;
    for (auto entry = entries.crbegin(); entry != entries.crend() && at + 1 < windows.size();
         ++entry) {
        const QList<QByteArray> fields = entry->split('~');
        if (fields.size() < 33) {
            continue;
        }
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
    if (argc < 3 || argc > 4 ||
        (argc == 4 && qstrcmp(argv[3], "idle") != 0 && qstrcmp(argv[3], "sized") != 0)) {
        return 2;
    }
    const bool idle = argc == 4 && qstrcmp(argv[3], "idle") == 0;
    const bool sized = argc == 4 && !idle;
    const QUrl address(QString::fromLocal8Bit(argv[1]));
    const int count = QString::fromLocal8Bit(argv[2]).toInt();

    QPixmap icon_pixmap(32, 32);
    icon_pixmap.fill(QColor(0x2f, 0x81, 0xf7));
    QSystemTrayIcon tray{QIcon(icon_pixmap)};
    tray.show();

    QLabel captions(QStringLiteral("自选股 · 股票名称 · 现价 · 涨跌幅"));
    captions.show();
    QTimer::singleShot(500, &captions, &QWidget::hide);

    std::vector<std::unique_ptr<NumberWindow>> windows;
    for (int i = 0; i < count; ++i) {
        windows.push_back(std::make_unique<NumberWindow>());
        windows.back()->move(40 + 150 * (i % 2), 40 + 40 * (i / 2));
        windows.back()->show();
    }

    QNetworkAccessManager network;
    int round = 0;
    const auto fetch = [&] {
        QNetworkReply* reply = network.get(QNetworkRequest(address));
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
            const QByteArray body = reply->readAll();
            reply->deleteLater();
            ++round;
            if (sized) {
                show_last_quotes(body, windows);
                return;
            }
            for (std::size_t i = 0; i < windows.size(); ++i) {
                windows[i]->set_number(1000.0 + round + static_cast<double>(i) / 100.0);
            }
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
