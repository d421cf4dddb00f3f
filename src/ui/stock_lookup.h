#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "config/settings.h"
#include "market/quote.h"
#include "market/quote_fetcher.h"
#include "market/suggestion.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SuggestionList;
class SuggestionSearch;

// The row above the quote table: a stock found by its code, its name or its pinyin, looked up
// with the provider and offered for the watch list. As the user types, a list of the matching
// stocks opens once the typing pauses; picking one looks it up, and Return then adds it. A code
// typed whole is looked up in every market it may belong to; when several answer, each answer is
// offered and the most likely one is chosen until the user picks another. The sources asked are
// those the user lets the program ask: automatically the second one when the first fails, so
// that stocks can be found and added while the first is down.
class StockLookup final : public QWidget {
    Q_OBJECT

public:
    // `is_watched` tells whether a market code is on the watch list already; `source_choice`
    // which sources the user lets the program ask, read at each look-up.
    StockLookup(std::function<bool(const QString&)> is_watched,
                std::function<QuoteSourceChoice()> source_choice, QWidget* parent = nullptr);
    ~StockLookup() override;

    // The offered stock went onto the watch list: the field is cleared for the next one and the
    // result line says what was added.
    void offer_taken();

signals:
    void add_requested(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Return in the field: picks the suggestion chosen in the open list, else adds the stock
    // that the text in the field found, else looks the text up.
    void _on_return();
    void _on_query();
    void _look_up(const QStringList& codes, const QString& typed);
    void _pick(const Suggestion& suggestion);
    void _on_found(const QString& text, const QList<Suggestion>& suggestions);
    void _on_unavailable(const QString& text);
    bool _busy() const;
    // Asks the next source of the look-up in progress for the pending codes.
    void _ask_next_source();
    void _on_result(const QuoteSnapshot& quotes);
    // Asks the next source; after the last one, says why the look-up failed.
    void _on_failed(const QString& message, QuoteFetcher::Failure failure,
                    const QuoteFetcher& source);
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
    // How each source asked so far failed: "{reason} · {source}"; and whether one of them
    // answered that it knows none of the codes.
    QStringList _failures;
    bool _named_unknown = false;
    QuoteSnapshot _answers;
    // Whether a Return adds the stock on offer: the text that found it has not been edited since.
    bool _return_adds = false;
    SuggestionSearch* _suggestions = nullptr;
    // A Return or "查询" asked for the suggestions in progress: when nothing matches, say so.
    bool _search_asked_for = false;

    QLineEdit* _code_input = nullptr;
    QPushButton* _query_button = nullptr;
    QPushButton* _add_button = nullptr;
    QComboBox* _choices = nullptr;
    QLabel* _result = nullptr;
    // Opens over the window, so it belongs to the window; gone with the look-up all the same.
    QPointer<SuggestionList> _list;
};
