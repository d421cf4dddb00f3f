#include "ui/floating/shaped_line.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <limits>
#include <vector>

ShapedLine::ShapedLine() = default;
ShapedLine::ShapedLine(ShapedLine&&) noexcept = default;
ShapedLine& ShapedLine::operator=(ShapedLine&&) noexcept = default;
ShapedLine::~ShapedLine() = default;

ShapedLine::ShapedLine(const QString& text, const QFont& font)
    : _layout(std::make_unique<QTextLayout>(text, font)) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // Measured as a whole, spaces at the end included.
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    _layout->setTextOption(option);
    // Keeps the shaped glyphs for the drawing.
    _layout->setCacheEnabled(true);
    _layout->beginLayout();
    // A line separator inside the text breaks the layout; the parts are put back side by side
    // on one baseline, as a drawing from a point shows them.
    std::vector<QTextLine> parts;
    for (QTextLine line = _layout->createLine(); line.isValid(); line = _layout->createLine()) {
        line.setLineWidth(std::numeric_limits<int>::max() / 256);
        _ascent = std::max(_ascent, line.ascent());
        parts.push_back(line);
    }
    qreal advance = 0;
    for (QTextLine& line : parts) {
        line.setPosition(QPointF(advance, _ascent - line.ascent()));
        advance += line.naturalTextWidth();
    }
    _layout->endLayout();
    _width = qRound(advance);
}

void ShapedLine::draw(QPainter& painter, QPointF origin) const {
    if (_layout) {
        _layout->draw(&painter, QPointF(origin.x(), origin.y() - _ascent));
    }
}
