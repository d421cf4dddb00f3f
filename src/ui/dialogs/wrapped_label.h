#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <QStringList>

// A plain-text label drawn broken only after spaces and punctuation, within its own width, in
// a height kept for a number of lines: a changing message neither ends in a lone character nor
// moves the rows around it. Its text stays the whole message, as screen readers read it.
class WrappedLabel final : public QLabel {
    Q_OBJECT

public:
    explicit WrappedLabel(int lines, QWidget* parent = nullptr);

    // The lines as drawn at the label's present width.
    QStringList drawn_lines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The lines of `text` within `width` pixels, broken after spaces and the punctuation that ends
// a phrase; a phrase wider than `width` gets a line of its own.
QStringList wrap_at_word_boundaries(const QString& text, const QFontMetrics& metrics, int width);
