/*
 * Turns typed text into a stock on offer. Text that yields market codes goes straight to the quote
 * sources; other text goes to the suggestion search, and a picked suggestion comes back as one
 * code. Both paths meet in _look_up, which resets what the previous look-up left and asks the
 * sources one after another until one answers. That answer fills _answers, from which the combo
 * box, the result line and the add button are set. Look-ups do not overlap: the ways into one turn
 * back while a source is busy, so _pending_codes belongs to the request in progress.
 */
#include "ui/stock_lookup.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "market/codes.h"
#include "market/name_text.h"
#include "market/quote_source_switch.h"
#include "market/suggestion_search.h"
#include "ui/suggestion_list.h"

namespace {

QString not_found_text(const QString& typed) {
    return QStringLiteral("未查询到 %1 的行情，不能添加").arg(cut_for_display(typed));
}

}  // namespace

// The suggestion search is given the member _source_choice because the parameter has been moved
// from by then. This needs _source_choice declared before _suggestions in the class.
StockLookup::StockLookup(std::function<bool(const QString&)> is_watched,
                         std::function<QuoteSourceChoice()> source_choice, QWidget* parent)
    : QWidget(parent),
      _is_watched(std::move(is_watched)),
      _source_choice(std::move(source_choice)),
      _first_source(new QuoteFetcher(this)),
      _second_source(new QuoteFetcher(this, QuoteFetcher::TIMEOUT_MS, second_quote_source())),
      _suggestions(new SuggestionSearch(_source_choice, this)) {
    auto* layout = new QVBoxLayout(this);
    // Laid out as if its rows stood in the window's own column.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* query_row = new QHBoxLayout();
    _code_input = new QLineEdit(this);
    _code_input->setObjectName(QStringLiteral("code_input"));
    _code_input->setPlaceholderText(QStringLiteral("输入代码、名称或拼音，如 600577、茅台、gzmt"));
    _code_input->setMaxLength(16);
    _query_button = new QPushButton(QStringLiteral("查询"), this);
    _query_button->setObjectName(QStringLiteral("query_button"));
    _add_button = new QPushButton(QStringLiteral("加入自选"), this);
    _add_button->setObjectName(QStringLiteral("add_button"));
    _add_button->setEnabled(false);
    _choices = new QComboBox(this);
    _choices->setObjectName(QStringLiteral("lookup_choices"));
    _choices->setVisible(false);
    query_row->addWidget(_code_input, 1);
    query_row->addWidget(_choices);
    query_row->addWidget(_query_button);
    query_row->addWidget(_add_button);
    layout->addLayout(query_row);

    _result = new QLabel(this);
    _result->setObjectName(QStringLiteral("query_result"));
    _result->setStyleSheet(QStringLiteral("color: #666;"));
    // Names and reasons from the provider and the network are shown as they are, never as markup.
    _result->setTextFormat(Qt::PlainText);
    layout->addWidget(_result);

    _list = new SuggestionList(this);
    // Return, Up, Down and Esc are the field's and the list's together.
    _code_input->installEventFilter(this);

    connect(_query_button, &QPushButton::clicked, this, &StockLookup::_on_query);
    // Whatever changes the text, the stock it found is no longer what a Return adds.
    connect(_code_input, &QLineEdit::textChanged, this, [this] { _return_adds = false; });
    // textEdited comes from the user's edits alone, so the clear() in offer_taken starts no
    // search, while textChanged above catches both.
    connect(_code_input, &QLineEdit::textEdited, this, [this](const QString& text) {
        // An earlier Return asked about the old text; an empty result for the new one must not be
        // reported as if it had been asked for.
        _search_asked_for = false;
        _suggestions->typed(text);
        if (text.trimmed().isEmpty()) {
            _list->dismiss();
        }
    });
    connect(_add_button, &QPushButton::clicked, this, &StockLookup::_on_add);
    for (QuoteFetcher* source : {_first_source, _second_source}) {
        connect(source, &QuoteFetcher::fetched, this, &StockLookup::_on_result);
        connect(source, &QuoteFetcher::failed, this,
                [this, source](const QString& message, QuoteFetcher::Failure failure) {
                    _on_failed(message, failure, *source);
                });
    }
    connect(_choices, &QComboBox::currentIndexChanged, this, &StockLookup::_show_choice);
    connect(_suggestions, &SuggestionSearch::found, this, &StockLookup::_on_found);
    connect(_suggestions, &SuggestionSearch::unavailable, this, &StockLookup::_on_unavailable);
    connect(_list, &SuggestionList::picked, this, &StockLookup::_pick);
}

StockLookup::~StockLookup() {
    // Once opened, the list is a child of the window and would outlive this widget. If the window
    // destroyed it first, the QPointer is null and the delete does nothing.
    delete _list;
}

bool StockLookup::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _code_input) {
        return QWidget::eventFilter(watched, event);
    }
    // Leaving the field closes the list, but the event still reaches the field. A click on the
    // list does not come through here, since the list takes no focus.
    if (event->type() == QEvent::FocusOut) {
        _suggestions->cancel();
        _list->dismiss();
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            _on_return();
            return true;
        // The arrows are swallowed when the list took the move; with no list to move in they go on
        // to the field.
        case Qt::Key_Up:
            return _list->move_choice(-1);
        case Qt::Key_Down:
            return _list->move_choice(1);
        case Qt::Key_Escape:
            // Esc is used up by closing an open list; otherwise it passes on, so that it keeps its
            // usual meaning in the window.
            if (_list->isHidden()) {
                return false;
            }
            _suggestions->cancel();
            _list->dismiss();
            return true;
        default:
            return false;
    }
}

void StockLookup::offer_taken() {
    // Read before the answers are emptied below, since the result line needs the name and code of
    // the quote.
    const Quote* quote = _answers.find(_choices->currentData().toString());
    _result->setText(quote
                         ? QStringLiteral("已加入自选：") + isolated(cut_for_display(quote->name)) +
                               QChar(0x3000) + strip_prefix(quote->code)
                         : QStringLiteral("已加入自选"));
    // Emptied before the combo box: clearing that can signal a change of index, and _show_choice
    // must then find no quote, or it would overwrite the line just written.
    _answers = {};
    _choices->clear();
    _choices->setVisible(false);
    _add_button->setEnabled(false);
    _return_adds = false;
    _suggestions->cancel();
    _list->dismiss();
    _code_input->clear();
}

// With 600577 in the field, one Return looks it up and, once it is found and not yet watched, the
// next adds it. Edit the text in between and _return_adds is false, so Return looks up the new
// text instead of adding the old stock.
void StockLookup::_on_return() {
    if (_busy()) {
        return;
    }
    if (const std::optional<Suggestion> chosen = _list->choice_for(_code_input->text())) {
        _pick(*chosen);
    } else if (_add_button->isEnabled() && _return_adds) {
        _on_add();
    } else {
        _on_query();
    }
}

void StockLookup::_on_query() {
    const QString typed = _code_input->text().trimmed();
    if (typed.isEmpty()) {
        _result->setText(QStringLiteral("请输入股票代码、名称或拼音"));
        _add_button->setEnabled(false);
        return;
    }
    if (_busy()) {
        return;
    }
    _list->dismiss();
    const QStringList codes = lookup_codes(typed);
    if (codes.isEmpty()) {
        // A name or pinyin: its suggestions at once, without waiting for the pause.
        _search_asked_for = true;
        _suggestions->search_now(typed);
        return;
    }
    // The text in the field is still the one searched for, so late suggestions would pass the
    // check in _on_found and open a list over the look-up.
    _suggestions->cancel();
    _look_up(codes, typed);
}

// Clicks and Return both arrive here. The full code is asked for, so a single market answers; the
// stripped one is what a message shows. The field keeps its text, which lets the next Return add
// the stock.
void StockLookup::_pick(const Suggestion& suggestion) {
    if (_busy()) {
        return;
    }
    _suggestions->cancel();
    _list->dismiss();
    _look_up({suggestion.code}, strip_prefix(suggestion.code));
}

void StockLookup::_on_found(const QString& text, const QList<Suggestion>& suggestions) {
    // Suggestions for text that has since changed are dropped, so the list cannot show matches for
    // something no longer in the field.
    if (text != _code_input->text().trimmed()) {
        return;
    }
    if (!suggestions.isEmpty()) {
        _list->show_suggestions(text, suggestions, _code_input);
    } else {
        _list->dismiss();
        // While the user is merely typing, no match just closes the list; the message is for a
        // search that was asked for.
        if (_search_asked_for) {
            _result->setText(not_found_text(text));
            _add_button->setEnabled(false);
        }
    }
    _search_asked_for = false;
}

void StockLookup::_on_unavailable(const QString& text) {
    if (text == _code_input->text().trimmed()) {
        _search_asked_for = false;
        _list->show_unavailable(_code_input);
    }
}

bool StockLookup::_busy() const {
    return _first_source->busy() || _second_source->busy();
}

// Callers check _busy() first and pass at least one code. Everything the last look-up left is
// cleared before the first request, so that its failures and answers cannot mix with the new ones.
void StockLookup::_look_up(const QStringList& codes, const QString& typed) {
    _pending_codes = codes;
    _pending_text = typed;
    _return_adds = true;
    _failures.clear();
    _named_unknown = false;
    _answers = {};
    _choices->clear();
    _choices->setVisible(false);
    _add_button->setEnabled(false);
    _result->setText(QStringLiteral("查询中…"));
    // With two sources in turn, the first is taken off and asked at once, and the other stays here
    // until _on_failed needs it.
    _sources_left = sources_in_turn(_source_choice(), _first_source, _second_source);
    _ask_next_source();
}

void StockLookup::_ask_next_source() {
    // Never refused: the sources are idle and the list is not empty.
    static_cast<void>(_sources_left.takeFirst()->fetch(_pending_codes));
}

void StockLookup::_on_result(const QuoteSnapshot& quotes) {
    if (_pending_codes.isEmpty()) {
        return;
    }
    // An answer ends the turn even when it holds none of the codes: the next source is asked after
    // a failure, not after an empty answer.
    _sources_left.clear();
    _answers = {};
    // Taken in the order of the pending codes, the most likely first. A code without a quote is
    // skipped: of two codes with one answered, one choice remains and the combo box stays hidden.
    for (const QString& code : _pending_codes) {
        if (const Quote* quote = quotes.find(code)) {
            _answers.insert(*quote);
        }
    }
    // Filled with its signals held, so that the label is written once, below.
    const QSignalBlocker hold(_choices);
    _choices->clear();
    if (_answers.empty()) {
        _choices->setVisible(false);
        _result->setText(not_found_text(_pending_text));
        return;
    }
    for (const Quote& quote : _answers) {
        _choices->addItem(isolated(cut_for_display(quote.name)) + QChar(0x3000) +
                              strip_prefix(quote.code) + QChar(0x3000) + exchange_name(quote.code),
                          quote.code);
    }
    _choices->setCurrentIndex(0);
    _choices->setVisible(_answers.size() > 1);
    _show_choice();
}

// Runs when the user changes the choice and once from _on_result. The quote is found by the full
// code kept as the item's data, because the stripped code shown can be the same in several
// markets.
void StockLookup::_show_choice() {
    const Quote* quote = _answers.find(_choices->currentData().toString());
    if (!quote) {
        return;
    }
    QString text = isolated(cut_for_display(quote->name)) + QChar(0x3000) +
                   strip_prefix(quote->code) + QChar(0x3000) + QStringLiteral("现价 ") +
                   cut_for_display(quote->price);
    if (_answers.size() > 1) {
        text += QStringLiteral("（%1 个市场有此代码，可在列表中另选）").arg(_answers.size());
    }
    const bool watched = _is_watched(quote->code);
    if (watched) {
        text += QStringLiteral(" · 已在自选股中");
    }
    _add_button->setEnabled(!watched);
    _result->setText(text);
}

void StockLookup::_on_failed(const QString& message, QuoteFetcher::Failure failure,
                             const QuoteFetcher& source) {
    // The source named as the status line names it.
    _failures.append(cut_for_display(message) + QStringLiteral(" · ") + source.source().name);
    // Kept over all failures of the look-up, so a refusal by the first source still counts after
    // the second one fails for another reason.
    _named_unknown = _named_unknown || failure == QuoteFetcher::Failure::UnknownCodes;
    if (!_sources_left.isEmpty()) {
        _ask_next_source();
        return;
    }
    // With the button off, Return goes on to _on_query, so pressing it again retries the same text
    // although _return_adds is still set.
    _add_button->setEnabled(false);
    // A source that answered that it knows none of the codes has the last word: the code is
    // no stock's, whatever became of the other request.
    _result->setText(_named_unknown
                         ? not_found_text(_pending_text)
                         : QStringLiteral("查询失败：%1，不能添加").arg(_failures.join(u'；')));
}

// The offer stays as it is until the receiver calls offer_taken, so a request that is not carried
// out leaves the stock on offer.
void StockLookup::_on_add() {
    // A copy: taking the offer clears the answers while the receiver still reads the code.
    if (const Quote* quote = _answers.find(_choices->currentData().toString())) {
        const QString code = quote->code;
        emit add_requested(code);
    }
}
