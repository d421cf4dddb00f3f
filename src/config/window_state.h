#pragma once

#include <QRect>
#include <QString>
#include <optional>

// Beside config.json and apart from it: where the main window was is the program's memory, not
// a setting the user edits.
inline constexpr char WINDOW_STATE_FILE_NAME[] = "window_state.json";

// The main window's last place (top-left of its frame) and size (of its inside); none when the
// file is missing, damaged or holds no usable rectangle.
std::optional<QRect> read_main_window_place(const QString& path);
// Writes the place atomically; the reason when it could not.
[[nodiscard]] std::optional<QString> write_main_window_place(const QString& path,
                                                             const QRect& place);
