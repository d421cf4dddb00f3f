#pragma once

#include <QPointF>
#include <QString>
#include <memory>

class QFont;
class QPainter;
class QTextLayout;

// One line of text shaped once in a font: measured and drawn as often as needed without
// shaping it again. Shaping is most of what measuring or drawing a short text costs, and a
// floating window does both for every new value.
class ShapedLine final {
public:
    ShapedLine();
    ShapedLine(const QString& text, const QFont& font);
    ShapedLine(ShapedLine&&) noexcept;
    ShapedLine& operator=(ShapedLine&&) noexcept;
    ~ShapedLine();

    // The advance of the whole text, as QFontMetrics::horizontalAdvance gives it.
    int width() const { return _width; }
    // Draws the text with its baseline starting at `origin`, as QPainter::drawText does.
    void draw(QPainter& painter, QPointF origin) const;

private:
    std::unique_ptr<QTextLayout> _layout;
    // The layout is drawn from the top of the line, which lies this far above the baseline.
    qreal _ascent = 0;
    int _width = 0;
};
