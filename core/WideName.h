// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Windows only: file names are UTF-8 everywhere in Pluvana and UTF-16 at Windows' own calls.
#if defined(_WIN32)

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <cwchar>
#include <string>
#include <windows.h>

namespace core {

// A UTF-8 name as the UTF-16 name Windows takes.
inline std::wstring wideName(const std::string& name)
{
    if (name.empty())
        return {};
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), text.data(), n);
    return text;
}

// A UTF-16 text from Windows (a name, an argument) as UTF-8.
inline std::string narrowName(const wchar_t* text)
{
    const int length = static_cast<int>(std::wcslen(text));
    if (length == 0)
        return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string name(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, name.data(), n, nullptr, nullptr);
    return name;
}

} // namespace core

#endif
