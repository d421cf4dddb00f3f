#!/usr/bin/env bash
# The cross build for the tests under Wine; skipped (77) without Qt for Windows.
#   build_or_skip.sh QT_PREFIX
set -euo pipefail
qt_prefix=$1
if [[ ! -f "$qt_prefix/lib/cmake/Qt6/Qt6Config.cmake" ]]; then
    echo "SKIP: no Qt for Windows in $qt_prefix. Make it available with"
    echo "  LANMOOR_WINDOWS_QT_ARCHIVE=../shared/toolchains/qt6.4.2-mingw-w64.tar.xz scripts/windows-qt $qt_prefix"
    echo "(or scripts/windows-qt alone to build it from Debian's source)."
    exit 77
fi
cd "$(dirname "$0")/../.."
exec nice scripts/windows-build "$qt_prefix"
