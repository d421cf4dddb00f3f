#pragma once

#include <QString>
#include <initializer_list>

#include "market/quote.h"

// Quotes as the tests hand them to the displays.

QuoteSnapshot snapshot_of(std::initializer_list<Quote> quotes);
// A quote with the values the table and the floating windows show, and a change of 0.50
// (+1.25%) unless told.
Quote quote_of(const QString& code, const QString& name, const QString& price,
               const QString& change = QStringLiteral("0.50"),
               const QString& change_pct = QStringLiteral("1.25"));
