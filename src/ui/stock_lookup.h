#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "config/settings.h"
#include "market/quote.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QuoteFetcher;

// The row above the quote table: a code typed in, looked up with the provider in every market it
// may belong to, and the stock found offered for the watch list. When several markets answer,
// each answer is offered and the most likely one is chosen until the user picks another. The
// sources asked are those the user lets the program ask: automatically the second one when the
// first fails, so that stocks can be added while the first is down.
class StockLookup final : public QWidget {
    Q_OBJECT

public:
    // `is_watched` tells whether a market code is on the watch list already; `source_choice`
    // which sources the user lets the program ask, read at each look-up.
    StockLookup(std::function<bool(const QString&)> is_watched,
                std::function<QuoteSourceChoice()> source_choice, QWidget* parent = nullptr);

    // The offered stock went onto the watch list: it is offered no more.
    void offer_taken();

signals:
    void add_requested(const QString& code);

private:
    void _on_query();
    // Asks the next source of the look-up in progress for the pending codes.
    void _ask_next_source();
    void _on_result(const QuoteSnapshot& quotes);
    // Asks the next source; after the last one, says why the look-up failed.
    void _on_failed(const QString& message, const QuoteFetcher& source);
    void _on_add();
    // Shows the answer chosen in the list and offers it unless it is watched already.
    void _show_choice();

    std::function<bool(const QString&)> _is_watched;
    std::function<QuoteSourceChoice()> _source_choice;
    QuoteFetcher* _first_source = nullptr;
    QuoteFetcher* _second_source = nullptr;
    // The sources still to ask, in turn, should the one asked now fail.
    QList<QuoteFetcher*> _sources_left;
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
