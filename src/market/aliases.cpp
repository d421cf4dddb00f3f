/*
 * Turns text typed for a stock into an alias and picks the name to show. The same check runs
 * before an alias is stored and again when it is read, so a stored value that breaks the rules
 * counts as no alias and the provider's name shows instead.
 */
#include "market/aliases.h"

#include "config/store.h"
#include "market/name_text.h"
#include "market/quote.h"

int character_count(const QString& text) {
    // UTF-32 holds one element per code point, so an emoji stored as a surrogate pair counts 1
    // where size() gives 2.
    return static_cast<int>(text.toUcs4().size());
}

std::optional<QString> valid_alias(const QString& text) {
    // Controls go first: trimming before that would keep a space hidden behind one.
    const QString trimmed = without_layout_controls(text).trimmed();
    const int length = character_count(trimmed);
    if (length < 1 || length > StockAliases::MAX_LENGTH) {
        return std::nullopt;
    }
    return trimmed;
}

QString shown_name(const std::optional<QString>& alias, const QString& provider_name) {
    return alias ? *alias : cut_for_display(provider_name);
}

StockAliases::StockAliases(ConfigStore& config) : _config(config) {}

std::optional<QString> StockAliases::alias(const QString& code) const {
    const std::optional<QString> stored = _config.alias(code);
    return stored ? valid_alias(*stored) : std::nullopt;
}

QString StockAliases::display_name(const QString& code, const QString& provider_name) const {
    return shown_name(alias(code), provider_name);
}

QString StockAliases::field(const Quote& quote, const QString& field_name) const {
    return field_name == QLatin1String("name") ? display_name(quote.code, quote.name)
                                               : quote.field(field_name);
}

std::optional<QString> StockAliases::set(const QString& code, const QString& text) {
    if (text.trimmed().isEmpty()) {
        forget(code);
        return std::nullopt;
    }
    const std::optional<QString> alias_text = valid_alias(text);
    // A refused text leaves the stored alias alone, so the answer is the earlier one.
    if (!alias_text) {
        return alias(code);
    }
    _config.set_alias(code, *alias_text);
    return alias_text;
}

void StockAliases::forget(const QString& code) {
    _config.remove_alias(code);
}
