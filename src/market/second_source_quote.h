#pragma once

#include <QStringView>

#include "market/quote.h"

// Every usable entry var hq_str_<name>="<body>"; of a decoded second-source reply, in order of
// first appearance, as the same Quote the first source gives: the program's code, prices with
// the first source's decimals, change and percent computed from price and previous close, the
// time in the form and on the clock of the first source. Comma-separated fields, by market:
//   mainland  name, open, prev close, price, ..., date (30), time (31)
//   rt_hk     English name, name, open, prev close, high, low, price, ..., date (17), time (18)
//   gb_       name, price, percent, China time (3), change, open, ..., prev close (26)
// An entry with too few fields, a price or previous close that is no plain decimal, a negative
// price, no previous close above zero or no closing quote is left out; a price of zero (no trade
// yet) stands at the close.
QuoteSnapshot parse_second_source_quotes(QStringView text);
// Whether a decoded reply holds an entry with an empty body, var hq_str_<name>="";, which is
// what the second source answers for a code it does not know.
bool second_source_names_unknown_code(QStringView text);
