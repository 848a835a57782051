// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Windows only: file names are UTF-8 everywhere in Pluvana and UTF-16 at Windows' own calls.
#if defined(_WIN32)

#ifndef NOMINMAX
#define NOMINMAX
#endif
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

} // namespace core

#endif
