#include "support/under_wine.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>

bool running_under_wine() {
    // Wine's ntdll tells its version; Windows' has no such export.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#else
bool running_under_wine() {
    return false;
}
#endif
