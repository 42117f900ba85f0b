#pragma once
// Whether a Windows test program runs under Wine, which lacks a few things
// Windows has; a test skips what Wine cannot show and says so.
#ifdef _WIN32
#include <windows.h>
#endif

inline bool underWine()
{
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}
