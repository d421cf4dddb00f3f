#pragma once

#include <QList>
#include <optional>

#include "config/settings.h"

enum class QuoteSourceKind { First, Second };

// Decides which source each refresh asks. Automatically, the program stays on the first
// source until it has failed a few refreshes in a row, then asks the second, and tries the
// first again every so many refreshes: a good reply there brings it back. A failure of the
// second sends the next refresh to the first, so that while both fail they take turns.
class QuoteSourceSwitch final {
public:
    static constexpr int FAILURES_BEFORE_SWITCH = 3;
    static constexpr int FIRST_RETRY_EVERY = 20;

    // What follows a failed request.
    struct AfterFailure {
        // A source asked at once within the same refresh.
        std::optional<QuoteSourceKind> ask_now;
        // Whether every source the refresh could turn to has failed: only then do the
        // refreshes slow down.
        bool back_off;
    };

    explicit QuoteSourceSwitch(QuoteSourceChoice choice = QuoteSourceChoice::Automatic);

    void set_choice(QuoteSourceChoice choice);
    // The source a new refresh asks first; counts the refresh.
    QuoteSourceKind begin_refresh();
    void succeeded(QuoteSourceKind source);
    AfterFailure failed(QuoteSourceKind source);

private:
    QuoteSourceChoice _choice;
    QuoteSourceKind _current = QuoteSourceKind::First;
    int _first_failures_in_row = 0;
    int _refreshes_on_second = 0;
};

// The sources a look-up asks in turn, as the user's choice allows: automatically the second one
// when the first fails.
template <typename Source>
QList<Source*> sources_in_turn(QuoteSourceChoice choice, Source* first, Source* second) {
    switch (choice) {
        case QuoteSourceChoice::FirstOnly:
            return {first};
        case QuoteSourceChoice::SecondOnly:
            return {second};
        case QuoteSourceChoice::Automatic:
            break;
    }
    return {first, second};
}
