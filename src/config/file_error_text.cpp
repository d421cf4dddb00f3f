/*
 * Turns error codes into short Chinese texts for the user, with one overload for the standard
 * library's file operations and one for QFile. Codes without a text of their own get a general one
 * with their number.
 */
#include "config/file_error_text.h"

QString file_error_text(const std::error_code& error) {
    // Maps the platform's own code to a portable condition, so the comparisons below hold for
    // Windows codes as well as for errno values.
    const std::error_condition condition = error.default_error_condition();
    if (condition == std::errc::is_a_directory) {
        return QStringLiteral("同名的文件夹占着位置");
    }
    if (condition == std::errc::permission_denied ||
        condition == std::errc::operation_not_permitted) {
        return QStringLiteral("没有写入权限");
    }
    if (condition == std::errc::read_only_file_system) {
        return QStringLiteral("磁盘是只读的");
    }
    if (condition == std::errc::no_space_on_device) {
        return QStringLiteral("磁盘空间不足");
    }
    if (condition == std::errc::no_such_file_or_directory) {
        return QStringLiteral("文件夹不存在");
    }
    if (condition == std::errc::device_or_resource_busy) {
        return QStringLiteral("文件正被其它程序占用");
    }
    // Shows the platform's raw number, not that of the portable condition.
    return QStringLiteral("文件操作失败（错误 %1）").arg(error.value());
}

// QFile's codes are coarser than the system's, so these texts name a cause only as possible.
QString file_error_text(QFileDevice::FileError error) {
    switch (error) {
        case QFileDevice::OpenError:
        case QFileDevice::PermissionsError:
            return QStringLiteral("无法写入文件（可能没有权限）");
        case QFileDevice::WriteError:
        case QFileDevice::ResourceError:
            return QStringLiteral("写入失败（磁盘可能已满）");
        case QFileDevice::ReadError:
            return QStringLiteral("读取失败");
        default:
            return QStringLiteral("文件操作失败（错误 %1）").arg(static_cast<int>(error));
    }
}
