#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "config/settings.h"
#include "market/suggestion.h"

class QTimer;
class SuggestionFetcher;

// Finds the stocks that match what the user types, once the typing pauses: the sources the
// user lets the program ask, the second one when the first fails. One request is in flight at
// a time; a newer text drops the older one's request, and a reply that still comes for an
// older text is dropped too.
class SuggestionSearch final : public QObject {
    Q_OBJECT

public:
    static constexpr int PAUSE_MS = 250;

    // `source_choice` tells which sources the user lets the program ask, read at each search.
    explicit SuggestionSearch(std::function<QuoteSourceChoice()> source_choice,
                              QObject* parent = nullptr);

    // The text typed changed: it is searched for after PAUSE_MS without another change. A blank
    // text is never searched for, and drops the search in progress.
    void typed(const QString& text);
    // Searches for the text at once.
    void search_now(const QString& text);
    // Drops the search in progress and the pause: nothing more is reported for it.
    void cancel();

signals:
    // What a source found for `text` (trimmed); empty when nothing matches.
    void found(QString text, QList<Suggestion> suggestions);
    // Every source allowed failed for `text`.
    void unavailable(QString text);

private:
    void _search();
    void _ask_next_source();
    void _on_suggested(const QString& text, const QList<Suggestion>& suggestions);
    void _on_failed(const QString& text);

    std::function<QuoteSourceChoice()> _source_choice;
    QTimer* _pause;
    SuggestionFetcher* _first;
    SuggestionFetcher* _second;
    // The sources still to ask, in turn, should the one asked now fail.
    QList<SuggestionFetcher*> _sources_left;
    // The text searched for, or about to be; empty when none.
    QString _text;
};
