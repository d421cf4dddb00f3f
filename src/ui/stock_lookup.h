#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "market/quote.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QuoteFetcher;

// The row above the quote table: a code typed in, looked up with the provider in every market it
// may belong to, and the stock found offered for the watch list. When several markets answer,
// each answer is offered and the most likely one is chosen until the user picks another.
class StockLookup final : public QWidget {
    Q_OBJECT

public:
    // `is_watched` tells whether a market code is on the watch list already.
    explicit StockLookup(std::function<bool(const QString&)> is_watched, QWidget* parent = nullptr);

    // The offered stock went onto the watch list: it is offered no more.
    void offer_taken();

signals:
    void add_requested(const QString& code);

private:
    void _on_query();
    void _on_result(const QuoteSnapshot& quotes);
    void _on_failed(const QString& message);
    void _on_add();
    // Shows the answer chosen in the list and offers it unless it is watched already.
    void _show_choice();

    std::function<bool(const QString&)> _is_watched;
    QuoteFetcher* _fetcher = nullptr;
    // The codes asked for, the most likely first, and what was typed for them.
    QStringList _pending_codes;
    QString _pending_text;
    QuoteSnapshot _answers;

    QLineEdit* _code_input = nullptr;
    QPushButton* _query_button = nullptr;
    QPushButton* _add_button = nullptr;
    QComboBox* _choices = nullptr;
    QLabel* _result = nullptr;
};
