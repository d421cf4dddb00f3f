#pragma once

#include <QString>
#include <optional>

class ConfigStore;
struct Quote;

// The user's own display names for stocks, shown wherever the provider's name would be, so
// that a shared screen gives nothing away. Changes stay in memory; the caller saves.
class StockAliases final {
public:
    static constexpr int MAX_LENGTH = 16;

    explicit StockAliases(ConfigStore& config);

    // The stored alias of a market code; a value that is not a valid alias reads as none.
    std::optional<QString> alias(const QString& code) const;
    // The alias when one is set, else the provider's name cut for display.
    QString display_name(const QString& code, const QString& provider_name) const;
    // The quote's display text of a field, the name being the display name.
    QString field(const Quote& quote, const QString& field_name) const;
    // Stores the trimmed text, or removes the alias when it is empty. Returns the alias now in
    // force; a text longer than MAX_LENGTH changes nothing.
    std::optional<QString> set(const QString& code, const QString& text);
    void forget(const QString& code);

private:
    ConfigStore& _config;
};

// The name a stock shows: its alias when it has one, else the provider's name cut for display.
QString shown_name(const std::optional<QString>& alias, const QString& provider_name);
// The text as an alias: without control and bidirectional layout characters, trimmed, 1 to
// MAX_LENGTH characters; otherwise none.
std::optional<QString> valid_alias(const QString& text);
// Characters as the user counts them: a character outside the basic plane is one, not two.
int character_count(const QString& text);
