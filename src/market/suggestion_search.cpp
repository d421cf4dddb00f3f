/*
 * Waits for the typing to pause, then tries the allowed sources one after another until one
 * answers. typed and search_now both begin by cancelling, so _text and _sources_left belong to a
 * single search. _search fills the list, _on_failed moves along it, and the first successful reply
 * ends it, even one without matches.
 */
#include "market/suggestion_search.h"

#include <QTimer>
#include <utility>

#include "market/quote_source_switch.h"
#include "market/suggestion_fetcher.h"

SuggestionSearch::SuggestionSearch(std::function<QuoteSourceChoice()> source_choice,
                                   QObject* parent)
    : QObject(parent),
      _source_choice(std::move(source_choice)),
      _pause(new QTimer(this)),
      _first(new SuggestionFetcher(first_suggestion_source(), this)),
      _second(new SuggestionFetcher(second_suggestion_source(), this)) {
    _pause->setObjectName(QStringLiteral("suggestion_pause"));
    _pause->setSingleShot(true);
    _pause->setInterval(PAUSE_MS);
    connect(_pause, &QTimer::timeout, this, &SuggestionSearch::_search);
    for (SuggestionFetcher* source : {_first, _second}) {
        connect(source, &SuggestionFetcher::suggested, this, &SuggestionSearch::_on_suggested);
        connect(source, &SuggestionFetcher::failed, this, &SuggestionSearch::_on_failed);
    }
}

void SuggestionSearch::typed(const QString& text) {
    // Has to come before _text is set, since cancel empties it. It also restarts the pause: three
    // keystrokes 100 ms apart lead to one search, 250 ms after the last.
    cancel();
    _text = text.trimmed();
    if (!_text.isEmpty()) {
        _pause->start();
    }
}

void SuggestionSearch::search_now(const QString& text) {
    cancel();
    _text = text.trimmed();
    _search();
}

void SuggestionSearch::cancel() {
    _pause->stop();
    _first->cancel();
    _second->cancel();
    _sources_left.clear();
    _text.clear();
}

void SuggestionSearch::_search() {
    if (_text.isEmpty()) {
        return;
    }
    _sources_left = sources_in_turn(_source_choice(), _first, _second);
    _ask_next_source();
}

void SuggestionSearch::_ask_next_source() {
    // Needs a non-empty list. The source is taken out before it is asked, so what remains is what
    // _on_failed can still turn to.
    _sources_left.takeFirst()->ask(_text);
}

void SuggestionSearch::_on_suggested(const QString& text, const QList<Suggestion>& suggestions) {
    if (text != _text) {
        return;
    }
    _sources_left.clear();
    emit found(text, suggestions);
}

void SuggestionSearch::_on_failed(const QString& text) {
    if (text != _text) {
        return;
    }
    if (!_sources_left.isEmpty()) {
        _ask_next_source();
        return;
    }
    emit unavailable(text);
}
