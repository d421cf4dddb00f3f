/*
 * Turns window keys into configuration text and back, and accepts a text only when its field suits
 * a stock code or a currency total.
 */
#include "model/window_key.h"

#include "market/codes.h"
#include "market/holdings.h"
#include "market/quote.h"

QString key_to_config(const WindowKey& key) {
    return key.code + QLatin1Char('|') + key.field;
}

WindowKey key_from_config(const QString& text) {
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    if (bar < 0) {
        return {text, QString()};
    }
    // With "sh600577|a|b" the field becomes "a|b".
    return {text.left(bar), text.mid(bar + 1)};
}

bool is_window_key_text(const QString& text) {
    const WindowKey key = key_from_config(text);
    if (total_currency(key.code)) {
        return PROFIT_FIELDS.contains(key.field);
    }
    return is_market_code(key.code) &&
           (FIELD_ORDER.contains(key.field) || PROFIT_FIELDS.contains(key.field));
}
