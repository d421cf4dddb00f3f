#include "platform/installation.h"

// Only the Windows build comes as a portable archive besides its installer.
QString installation::portable_folder() {
    return {};
}
