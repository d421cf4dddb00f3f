#include "config/window_state.h"

#include "config/atomic_writer.h"
#include "config/json_access.h"
#include "config/regular_file.h"

namespace {

constexpr qint64 MAX_STATE_BYTES = 64 * 1024;
constexpr char MAIN_WINDOW[] = "main_window";

}  // namespace

std::optional<QRect> read_main_window_place(const QString& path) {
    const std::optional<QByteArray> bytes = read_regular_file(path, MAX_STATE_BYTES + 1);
    if (!bytes || bytes->size() > MAX_STATE_BYTES) {
        return std::nullopt;
    }
    const Json document = Json::parse(bytes->begin(), bytes->end(), nullptr, false);
    const Json& place = json_member(document, MAIN_WINDOW);
    const std::optional<int> x = json_exact_int(json_member(place, "x"));
    const std::optional<int> y = json_exact_int(json_member(place, "y"));
    const std::optional<int> width = json_exact_int(json_member(place, "width"));
    const std::optional<int> height = json_exact_int(json_member(place, "height"));
    if (!x || !y || !width || !height || *width <= 0 || *height <= 0) {
        return std::nullopt;
    }
    return QRect(*x, *y, *width, *height);
}

std::optional<QString> write_main_window_place(const QString& path, const QRect& place) {
    const Json document = {{MAIN_WINDOW,
                            {{"x", place.x()},
                             {"y", place.y()},
                             {"width", place.width()},
                             {"height", place.height()}}}};
    return write_file_atomically(path, QByteArray::fromStdString(document.dump(2, ' ', false)));
}
