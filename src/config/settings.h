#pragma once

#include <QPoint>
#include <QString>
#include <optional>

#include "base/decimal.h"

// The values the configuration hands out and takes back, free of its file format: the
// windows and dialogs speak in these.

// The look of every floating window. The store hands it out complete and within range.
struct FloatStyle {
    QString font_family;
    int font_size = 0;
    // As the user chose it: a colour name or #RRGGBB.
    QString color;
    // Opacity in whole percent.
    int alpha = 0;

    friend bool operator==(const FloatStyle&, const FloatStyle&) = default;
};

// The style a fresh configuration starts with.
FloatStyle default_float_style();

// Which quote sources the program asks: the first, turning to the second while the first
// fails, or only one of them.
enum class QuoteSourceChoice { Automatic, FirstOnly, SecondOnly };

// The switches of the program settings dialog.
struct ProgramSettings {
    bool autostart = false;
    bool start_minimized = false;
    QuoteSourceChoice quote_source = QuoteSourceChoice::Automatic;

    friend bool operator==(const ProgramSettings&, const ProgramSettings&) = default;
};

// What the configuration keeps of one floating window.
struct WindowRecord {
    bool open = false;
    // Present only when both coordinates are stored as whole numbers.
    std::optional<QPoint> position;
};

// The price levels of one stock, in yuan; either may be unset.
struct AlertLevels {
    std::optional<double> above;
    std::optional<double> below;

    bool empty() const { return !above && !below; }
    friend bool operator==(const AlertLevels&, const AlertLevels&) = default;
};

// What the user holds of one stock.
struct Holding {
    static constexpr qint64 MAX_SHARES = 1'000'000'000;
    static constexpr qint64 MAX_COST = 10'000'000;

    // A whole number from 1 to MAX_SHARES.
    qint64 shares = 0;
    // Per share, 0 to MAX_COST with up to four decimals; none when the user did not give it.
    std::optional<Decimal> cost;

    friend bool operator==(const Holding&, const Holding&) = default;
};

// The font sizes the settings panel offers; a stored size outside them is brought inside.
inline constexpr int FONT_SIZE_MIN = 6;
inline constexpr int FONT_SIZE_MAX = 32;
inline constexpr int ALPHA_MIN = 0;
inline constexpr int ALPHA_MAX = 100;
// The shortest refresh interval in seconds; the panel offers up to a minute, a longer one
// written by hand stays.
inline constexpr int INTERVAL_MIN_SEC = 1;
