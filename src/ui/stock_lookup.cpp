#include "ui/stock_lookup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "market/codes.h"
#include "market/name_text.h"
#include "market/quote_fetcher.h"

StockLookup::StockLookup(std::function<bool(const QString&)> is_watched, QWidget* parent)
    : QWidget(parent), _is_watched(std::move(is_watched)), _fetcher(new QuoteFetcher(this)) {
    auto* layout = new QVBoxLayout(this);
    // Laid out as if its rows stood in the window's own column.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* query_row = new QHBoxLayout();
    _code_input = new QLineEdit(this);
    _code_input->setObjectName(QStringLiteral("code_input"));
    _code_input->setPlaceholderText(QStringLiteral("输入 6 位股票代码，如 600577"));
    _code_input->setMaxLength(10);
    _query_button = new QPushButton(QStringLiteral("查询"), this);
    _query_button->setObjectName(QStringLiteral("query_button"));
    _add_button = new QPushButton(QStringLiteral("加入自选"), this);
    _add_button->setObjectName(QStringLiteral("add_button"));
    _add_button->setEnabled(false);
    query_row->addWidget(_code_input, 1);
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
    connect(_fetcher, &QuoteFetcher::fetched, this, &StockLookup::_on_result);
    connect(_fetcher, &QuoteFetcher::failed, this, &StockLookup::_on_failed);
}

void StockLookup::offer_taken() {
    _add_button->setEnabled(false);
}

void StockLookup::_on_query() {
    const std::optional<QString> number = extract_digits(_code_input->text());
    if (!number) {
        _result->setText(QStringLiteral("请输入 6 位数字股票代码"));
        _add_button->setEnabled(false);
        return;
    }
    if (_fetcher->busy()) {
        return;
    }
    _pending_number = number;
    _pending_code.reset();
    _add_button->setEnabled(false);
    _result->setText(QStringLiteral("查询中…"));
    // Never refused: the fetcher is idle and a number always has candidates.
    static_cast<void>(_fetcher->fetch(candidates(*number)));
}

void StockLookup::_on_result(const QuoteSnapshot& quotes) {
    if (!_pending_number) {
        return;
    }
    const QStringList codes = quotes.codes();
    const std::optional<QString> code = pick(*_pending_number, codes);
    if (!code) {
        _result->setText(QStringLiteral("未查询到 %1 的行情，不能添加").arg(*_pending_number));
        return;
    }
    _pending_code = code;

    QStringList others;
    for (const QString& other : codes) {
        if (other != *code) {
            others << other;
        }
    }
    std::sort(others.begin(), others.end());
    QString note;
    if (!others.isEmpty()) {
        note = QStringLiteral("（同号还匹配 %1，按规则选用 %2）")
                   .arg(others.join(QStringLiteral(", ")), *code);
    }

    const Quote* quote = quotes.find(*code);
    QString text = isolated(cut_for_display(quote->name)) + QChar(0x3000) + strip_prefix(*code) +
                   QChar(0x3000) + QStringLiteral("现价 ") + cut_for_display(quote->price) + note;
    if (_is_watched(*code)) {
        _add_button->setEnabled(false);
        text += QStringLiteral(" · 已在自选股中");
    } else {
        _add_button->setEnabled(true);
    }
    _result->setText(text);
}

void StockLookup::_on_failed(const QString& message) {
    _result->setText(QStringLiteral("查询失败：%1，不能添加").arg(cut_for_display(message)));
    _add_button->setEnabled(false);
}

void StockLookup::_on_add() {
    if (_pending_code) {
        emit add_requested(*_pending_code);
    }
}
