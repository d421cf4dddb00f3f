#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "market/quote.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QuoteFetcher;

// The row above the quote table: a number typed in, looked up with the provider in every market
// it may belong to, and the stock found offered for the watch list.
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

    std::function<bool(const QString&)> _is_watched;
    QuoteFetcher* _fetcher = nullptr;
    std::optional<QString> _pending_number;
    std::optional<QString> _pending_code;

    QLineEdit* _code_input = nullptr;
    QPushButton* _query_button = nullptr;
    QPushButton* _add_button = nullptr;
    QLabel* _result = nullptr;
};
