/*
 * Turns the typed text into candidate codes, asks one quote source at a time for them and offers
 * what comes back. A look-up runs from _on_query through _ask_next_source to _on_result, or to
 * _on_failed, which returns to _ask_next_source while sources are left. _pending_codes and
 * _sources_left belong to the look-up in progress, so no new one starts while a fetcher is busy.
 * Afterwards _answers holds the quotes and the list holds their codes, and the two are matched by
 * code when a choice is shown or added.
 */
#include "ui/stock_lookup.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "market/codes.h"
#include "market/name_text.h"
#include "market/quote_fetcher.h"

StockLookup::StockLookup(std::function<bool(const QString&)> is_watched,
                         std::function<QuoteSourceChoice()> source_choice, QWidget* parent)
    : QWidget(parent),
      _is_watched(std::move(is_watched)),
      _source_choice(std::move(source_choice)),
      _first_source(new QuoteFetcher(this)),
      _second_source(new QuoteFetcher(this, QuoteFetcher::TIMEOUT_MS, second_quote_source())) {
    auto* layout = new QVBoxLayout(this);
    // Laid out as if its rows stood in the window's own column.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* query_row = new QHBoxLayout();
    _code_input = new QLineEdit(this);
    _code_input->setObjectName(QStringLiteral("code_input"));
    _code_input->setPlaceholderText(QStringLiteral("输入股票代码，如 600577、00700、AAPL"));
    _code_input->setMaxLength(16);
    _query_button = new QPushButton(QStringLiteral("查询"), this);
    _query_button->setObjectName(QStringLiteral("query_button"));
    _add_button = new QPushButton(QStringLiteral("加入自选"), this);
    _add_button->setObjectName(QStringLiteral("add_button"));
    // Enabled only by _show_choice, once there is an answer that is not yet watched.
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

    connect(_query_button, &QPushButton::clicked, this, &StockLookup::_on_query);
    connect(_code_input, &QLineEdit::returnPressed, this, &StockLookup::_on_query);
    connect(_add_button, &QPushButton::clicked, this, &StockLookup::_on_add);
    for (QuoteFetcher* source : {_first_source, _second_source}) {
        connect(source, &QuoteFetcher::fetched, this, &StockLookup::_on_result);
        // The signal carries just the message, so the lambda adds which source failed, for the
        // text shown.
        connect(source, &QuoteFetcher::failed, this,
                [this, source](const QString& message) { _on_failed(message, *source); });
    }
    connect(_choices, &QComboBox::currentIndexChanged, this, &StockLookup::_show_choice);
}

// _on_add leaves the button enabled, so the offer stands until the caller reports here that the
// stock was taken.
void StockLookup::offer_taken() {
    _add_button->setEnabled(false);
}

void StockLookup::_on_query() {
    const QStringList codes = lookup_codes(_code_input->text());
    if (codes.isEmpty()) {
        _result->setText(QStringLiteral("请输入股票代码：A 股 6 位数字、港股 5 位数字或美股代码"));
        _add_button->setEnabled(false);
        return;
    }
    // A second click or Return during a look-up is ignored: replacing _pending_codes now would
    // match the coming answer against the wrong codes.
    if (_first_source->busy() || _second_source->busy()) {
        return;
    }
    _pending_codes = codes;
    _pending_text = _code_input->text().trimmed();
    // Emptied before the list is cleared: clearing can signal _show_choice, which then finds no
    // quote and leaves the label alone.
    _answers = {};
    _choices->clear();
    _choices->setVisible(false);
    _add_button->setEnabled(false);
    _result->setText(QStringLiteral("查询中…"));
    // With Automatic the first source is asked while the second waits in the list. If the first
    // fails, the second is taken out and asked; if that fails too, the list is empty and the
    // failure is shown.
    switch (_source_choice()) {
        case QuoteSourceChoice::Automatic:
            _sources_left = {_first_source, _second_source};
            break;
        case QuoteSourceChoice::FirstOnly:
            _sources_left = {_first_source};
            break;
        case QuoteSourceChoice::SecondOnly:
            _sources_left = {_second_source};
            break;
    }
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
    // An answer ends the look-up even when it holds none of the codes: the second source stands in
    // for a failure, not for an empty result.
    _sources_left.clear();
    _answers = {};
    // Keeps only quotes for the codes asked for, going through them with the most likely first.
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
        _result->setText(
            QStringLiteral("未查询到 %1 的行情，不能添加").arg(cut_for_display(_pending_text)));
        return;
    }
    for (const Quote& quote : _answers) {
        _choices->addItem(isolated(cut_for_display(quote.name)) + QChar(0x3000) +
                              strip_prefix(quote.code) + QChar(0x3000) + exchange_name(quote.code),
                          quote.code);
    }
    _choices->setCurrentIndex(0);
    // With a single answer the list stays hidden but still holds it, since _show_choice and
    // _on_add read the code from the current entry.
    _choices->setVisible(_answers.size() > 1);
    // Called directly, because the blocked signals do not bring it about.
    _show_choice();
}

void StockLookup::_show_choice() {
    // The quote is found by the code stored with the entry, not by its caption. When no quote is
    // found, the label and the button stay as they are.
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

// The message and the source name are filled in by one arg call, so a %1 or %2 inside the message
// is not taken for a placeholder.
void StockLookup::_on_failed(const QString& message, const QuoteFetcher& source) {
    if (!_sources_left.isEmpty()) {
        _ask_next_source();
        return;
    }
    // The source named as the status line names it.
    _result->setText(QStringLiteral("查询失败：%1 · %2，不能添加")
                         .arg(cut_for_display(message), source.source().name));
    _add_button->setEnabled(false);
}

void StockLookup::_on_add() {
    if (const Quote* quote = _answers.find(_choices->currentData().toString())) {
        emit add_requested(quote->code);
    }
}
