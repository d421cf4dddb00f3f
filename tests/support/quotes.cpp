/*
 * Builds quotes and snapshots from plain values; fields of a quote that are not set here keep
 * their defaults.
 */
#include "support/quotes.h"

QuoteSnapshot snapshot_of(std::initializer_list<Quote> quotes) {
    QuoteSnapshot snapshot;
    for (const Quote& quote : quotes) {
        snapshot.insert(quote);
    }
    return snapshot;
}

Quote quote_of(const QString& code, const QString& name, const QString& price,
               const QString& change, const QString& change_pct) {
    Quote quote;
    quote.code = code;
    quote.name = name;
    quote.price = price;
    quote.change = change;
    quote.change_pct = change_pct;
    return quote;
}
