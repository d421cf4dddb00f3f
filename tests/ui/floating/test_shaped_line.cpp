#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <functional>

#include "ui/floating/shaped_line.h"

namespace {

// Texts as the floating windows show them: values, a detail line with a Chinese name (drawn in
// a fallback face), spaces at either end.
const QStringList TEXTS = {
    "12.34",       "+10.23%", "--", " ", "  1.05  ", "贵州茅台  600519  1688.00  +1.23%  +20.50",
    "Ａ股 ST中葡", "0",
};

QImage drawn(const QFont& font, const std::function<void(QPainter&, QPoint)>& draw) {
    QImage image(600, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(QColor(200, 200, 200, 160));
    draw(painter, QPoint(8, 8 + QFontMetrics(font).ascent()));
    return image;
}

}  // namespace

class ShapedLineTest final : public QObject {
    Q_OBJECT

private slots:
    // Windows are sized from the width and painted from the glyphs: both must be what
    // measuring and drawing the text directly gives, to the pixel.
    void measures_and_draws_as_the_text_itself() {
        for (const int size : {9, 14, 30}) {
            QFont font;
            font.setPointSize(size);
            const QFontMetrics metrics(font);
            for (const QString& text : TEXTS) {
                const ShapedLine line(text, font);
                const QByteArray what = QStringLiteral("%1 at %2 pt").arg(text).arg(size).toUtf8();
                QVERIFY2(line.width() == metrics.horizontalAdvance(text), what.constData());
                const QImage direct =
                    drawn(font, [&](QPainter& painter, QPoint at) { painter.drawText(at, text); });
                const QImage shaped =
                    drawn(font, [&](QPainter& painter, QPoint at) { line.draw(painter, at); });
                QVERIFY2(shaped == direct, what.constData());
            }
        }
    }

    void an_empty_line_is_nothing() {
        const ShapedLine line(QString{}, QFont{});
        QCOMPARE(line.width(), 0);
        const QImage image =
            drawn(QFont(), [&](QPainter& painter, QPoint at) { line.draw(painter, at); });
        QCOMPARE(image, drawn(QFont(), [](QPainter&, QPoint) {}));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ShapedLineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_shaped_line.moc"
