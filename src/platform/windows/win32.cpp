/*
 * Converts text between UTF-8 and UTF-16, builds command lines and turns Windows error codes into
 * Error values. The conversions call the system twice, first to measure and then to fill a string
 * of that size. Errors flow from last_error through error_from_code to describe_error, which
 * itself relies on to_utf8 for the system's message.
 */
#include "platform/windows/win32.h"

#include <climits>
#include <iterator>

namespace hostlark::platform::windows {

std::wstring to_utf16(std::string_view utf8) {
    // The system call takes an int length and treats 0 as an error, so empty input is answered
    // here; input above INT_MAX also gives an empty string.
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    const int size = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), length);
    return out;
}

std::string to_utf8(std::wstring_view utf16) {
    if (utf16.empty() || utf16.size() > INT_MAX) return {};
    const int size = static_cast<int>(utf16.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), length, nullptr, nullptr);
    return out;
}

std::string describe_error(DWORD code) {
    wchar_t buffer[512];
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                         0, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
    std::string text = to_utf8(std::wstring_view(buffer, length));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    // FormatMessageW returns 0 for a code it has no text for, which leaves the text empty; code
    // 99999 could then read "system error 99999".
    if (text.empty()) text = "system error " + std::to_string(code);
    return text;
}

// One argument as the C runtime's command-line parser reads it back: quoted when it holds a
// blank or is empty, with the backslashes before a quote (and before the closing quote)
// doubled.
void append_quoted_argument(std::wstring& line, std::wstring_view arg) {
    // Backslashes are literal to the parser unless a quote follows them, so `C:\dir\` can go in
    // unquoted. The caller adds the blank between arguments.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three: two read back as the backslash, the third
        // escapes the quote. Before other characters the count is unchanged.
        if (c == L'"') backslashes = backslashes * 2 + 1;
        line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // `C:\my dir\` ends in two backslashes here; with one, the closing quote would be read as part
    // of the argument.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

Error error_from_code(DWORD code, std::string_view context) {
    std::string text = describe_error(code);
    if (!context.empty()) text = std::string(context) + ": " + text;
    return Error(std::move(text), std::error_code(static_cast<int>(code), std::system_category()));
}

Error last_error(std::string_view context) {
    // The code is read before anything else runs, since later system calls could overwrite it.
    return error_from_code(::GetLastError(), context);
}

}  // namespace hostlark::platform::windows
