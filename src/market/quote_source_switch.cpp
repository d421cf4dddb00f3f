#include "market/quote_source_switch.h"

QuoteSourceSwitch::QuoteSourceSwitch(QuoteSourceChoice choice) : _choice(choice) {}

void QuoteSourceSwitch::set_choice(QuoteSourceChoice choice) {
    _choice = choice;
    _current = QuoteSourceKind::First;
    _first_failures_in_row = 0;
    _refreshes_on_second = 0;
}

QuoteSourceKind QuoteSourceSwitch::begin_refresh() {
    switch (_choice) {
        case QuoteSourceChoice::FirstOnly:
            return QuoteSourceKind::First;
        case QuoteSourceChoice::SecondOnly:
            return QuoteSourceKind::Second;
        case QuoteSourceChoice::Automatic:
            break;
    }
    // The count moves only while the second source is current: refreshes 1 to 19 after the switch
    // ask it, the 20th retries the first.
    if (_current == QuoteSourceKind::Second && ++_refreshes_on_second % FIRST_RETRY_EVERY != 0) {
        return QuoteSourceKind::Second;
    }
    return QuoteSourceKind::First;
}

void QuoteSourceSwitch::succeeded(QuoteSourceKind source) {
    if (_choice == QuoteSourceChoice::Automatic && source == QuoteSourceKind::First) {
        _current = QuoteSourceKind::First;
        _first_failures_in_row = 0;
        _refreshes_on_second = 0;
    }
}

QuoteSourceSwitch::AfterFailure QuoteSourceSwitch::failed(QuoteSourceKind source) {
    if (_choice != QuoteSourceChoice::Automatic) {
        return {std::nullopt, true};
    }
    if (source == QuoteSourceKind::Second) {
        // Both have failed: the next refresh tries the first, which may be back by then. Its
        // failures in a row still count, so that one more turns to the second again.
        _current = QuoteSourceKind::First;
        return {std::nullopt, true};
    }
    if (_current == QuoteSourceKind::Second) {
        // The retry of the first source failed: the second is asked, and no refresh is lost.
        return {QuoteSourceKind::Second, false};
    }
    if (++_first_failures_in_row >= FAILURES_BEFORE_SWITCH) {
        _current = QuoteSourceKind::Second;
        _refreshes_on_second = 0;
    }
    // The second source is still to be tried.
    return {std::nullopt, false};
}
