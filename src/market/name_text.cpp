/*
 * Strips layout controls from a name and wraps a name in isolate marks; the filter would remove
 * those marks, so wrapping comes last.
 */
#include "market/name_text.h"

namespace {

bool is_layout_control(char16_t c) {
    // Tabs and line feeds are in here too.
    const bool c0_or_c1 = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool embedding_or_override = c >= 0x202A && c <= 0x202E;
    const bool isolate = c >= 0x2066 && c <= 0x2069;
    return c0_or_c1 || embedding_or_override || isolate;
}

}  // namespace

QString without_layout_controls(const QString& text) {
    QString result = text;
    result.removeIf([](QChar c) { return is_layout_control(c.unicode()); });
    return result;
}

QString isolated(const QString& name) {
    return QChar(0x2068) + name + QChar(0x2069);
}
