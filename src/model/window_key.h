#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

// Names one floating window: a stock's market code and one of its display fields.
struct WindowKey {
    QString code;   // "sh600577", or a currency's total: "total:CNY"
    QString field;  // "price", "today_pl"
    friend bool operator==(const WindowKey&, const WindowKey&) = default;
};

Q_DECLARE_METATYPE(WindowKey)

inline size_t qHash(const WindowKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.code, key.field);
}

// "sh600577|price"; the text splits at its first bar, and a text without one is all code.
QString key_to_config(const WindowKey& key);
WindowKey key_from_config(const QString& text);
// A text that names a window this program can open: "{market code}|{display or profit field}"
// or a currency's total, "total:CNY|today_pl".
bool is_window_key_text(const QString& text);
