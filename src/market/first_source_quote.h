#pragma once

#include <QStringView>

#include "market/quote.h"

// Field positions in the provider's "~"-separated entry body.
inline constexpr int IDX_NAME = 1;
inline constexpr int IDX_CODE = 2;
inline constexpr int IDX_PRICE = 3;
inline constexpr int IDX_PREV_CLOSE = 4;
inline constexpr int IDX_OPEN = 5;
inline constexpr int IDX_TIME = 30;
inline constexpr int IDX_CHANGE = 31;
inline constexpr int IDX_CHANGE_PCT = 32;

// Every entry v_<code>="<body>" (v_r_<code> for Hong Kong) of a decoded reply with at least 33
// fields, in order of first appearance; a repeated code takes the later entry at the earlier place.
// An entry without its closing quote or with a negative price is left out.
QuoteSnapshot parse_quotes(QStringView text);
// Whether a decoded reply holds the entry the provider answers for a code it does not know,
// v_pv_none_match="1".
bool names_unknown_code(QStringView text);
