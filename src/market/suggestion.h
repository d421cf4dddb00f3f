#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <optional>

// One stock offered while the user types a name, its pinyin initials or a part of its code.
struct Suggestion {
    QString code;  // the market code the quote sources speak: "sh600519", "hk00700", "usAAPL"
    QString name;
    QString kind;  // "沪A", "深A", "北A", "指数", "ETF", "港股", "美股" or "债券"

    friend bool operator==(const Suggestion&, const Suggestion&) = default;
};

Q_DECLARE_METATYPE(Suggestion)

// The most suggestions a reply gives: the rest of a longer reply is never read.
inline constexpr qsizetype MAX_SUGGESTIONS = 10;

// The suggestions of a decoded reply in the provider's order, each code once, at most
// MAX_SUGGESTIONS, leaving out what has no live quote in the program's sources (funds outside
// the exchanges, warrants, futures, currencies, indices abroad). Empty when the reply says that
// nothing matches; none when the text is no reply of that form at all.
//
// The first source: v_hint="market~code~name~pinyin~kind^...";, names as \uXXXX escapes,
// v_hint="N"; for no match.
std::optional<QList<Suggestion>> parse_first_source_suggestions(QStringView text);
// The second source: var suggestvalue="name,type,code,code with market,name,...;...";,
// var suggestvalue=""; for no match.
std::optional<QList<Suggestion>> parse_second_source_suggestions(QStringView text);
