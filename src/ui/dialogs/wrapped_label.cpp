/*
 * Breaks a message into phrases, fills each line with as many as fit the measured width, and
 * paints the result in place of QLabel's own drawing. Painting and drawn_lines() share one
 * routine, so the lines reported are the lines drawn.
 */
#include "ui/dialogs/wrapped_label.h"

#include <QPainter>

namespace {

bool ends_a_phrase(QChar ch) {
    static const QString breaks = QStringLiteral(" ：，。；、:,;");
    return breaks.contains(ch);
}

QStringList phrases(const QString& text) {
    QStringList result;
    QString phrase;
    for (const QChar ch : text) {
        phrase += ch;
        // The mark stays with the phrase it ends: "a,b" gives "a," and "b".
        if (ends_a_phrase(ch)) {
            result.append(phrase);
            phrase.clear();
        }
    }
    if (!phrase.isEmpty()) {
        result.append(phrase);
    }
    return result;
}

}  // namespace

QStringList wrap_at_word_boundaries(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    QString line;
    for (const QString& phrase : phrases(text)) {
        const QString longer = line + phrase;
        // Measured trimmed, so a space at the end cannot force a break. An empty line takes any
        // phrase, however wide, which avoids adding an empty line before it.
        if (line.isEmpty() || metrics.horizontalAdvance(longer.trimmed()) <= width) {
            line = longer;
        } else {
            lines.append(line.trimmed());
            line = phrase;
        }
    }
    if (!line.trimmed().isEmpty()) {
        lines.append(line.trimmed());
    }
    return lines;
}

WrappedLabel::WrappedLabel(int lines, QWidget* parent) : QLabel(parent) {
    // Carries the system's reasons: never markup.
    setTextFormat(Qt::PlainText);
    // As wide as the panel gives, never wider; as high as `lines`, whatever the text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(lines * fontMetrics().lineSpacing());
}

QStringList WrappedLabel::drawn_lines() const {
    return wrap_at_word_boundaries(text(), fontMetrics(), contentsRect().width());
}

void WrappedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    // The breaks are already in the text, and without a word-wrap flag Qt adds none.
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignTop,
                     drawn_lines().join(QLatin1Char('\n')));
}
