#pragma once

#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <vector>

// One stock's snapshot, every value kept as the provider's text so that prices show the
// provider's own digits.
struct Quote {
    QString code;  // market code, "sh600577", "hk00700", "usAAPL"
    QString name;
    QString price;
    QString prev_close;
    QString open;
    // In the market's own time: yyyyMMddHHmmss on the mainland, "yyyy/MM/dd HH:mm:ss" in Hong
    // Kong, "yyyy-MM-dd HH:mm:ss" in New York.
    QString time;
    QString change;
    QString change_pct;

    // The display text of one of the fields of FIELD_ORDER, cut for display; empty for any
    // other name.
    QString field(QStringView name) const;

    friend bool operator==(const Quote&, const Quote&) = default;
};

// The display fields in column order, and their captions.
inline const QStringList FIELD_ORDER = {"name", "code", "price", "change", "change_pct"};
QString field_label(const QString& field_name);

inline constexpr char PLACEHOLDER[] = "--";

// Texts from outside (names, prices, reasons) longer than this are shown cut, ending in "…":
// a name of megabytes would freeze the table and make a floating window wider than any screen.
inline constexpr qsizetype DISPLAY_MAX_CHARS = 64;
QString cut_for_display(const QString& text);

// Market code to quote, in the order in which codes were first inserted.
class QuoteSnapshot {
public:
    // Replaces the quote of its code in place, or appends it.
    void insert(const Quote& quote);
    void remove(const QString& code);
    const Quote* find(const QString& code) const;
    bool contains(const QString& code) const { return _index.contains(code); }
    qsizetype size() const { return static_cast<qsizetype>(_quotes.size()); }
    bool empty() const { return _quotes.empty(); }
    QStringList codes() const;

    auto begin() const { return _quotes.begin(); }
    auto end() const { return _quotes.end(); }

    friend bool operator==(const QuoteSnapshot& a, const QuoteSnapshot& b) {
        return a._quotes == b._quotes;
    }

private:
    std::vector<Quote> _quotes;
    QHash<QString, qsizetype> _index;
};

Q_DECLARE_METATYPE(QuoteSnapshot)
