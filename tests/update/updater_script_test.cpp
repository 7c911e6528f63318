#include "update/updater_script.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/ansi_code_pages.h"

namespace hostlark {
namespace {

// Each path as the single-quoted literal it must become: nothing in it is special except the
// quote characters, which are doubled.
TEST(UpdaterScript, PathsBecomeSingleQuotedLiterals) {
    struct Case {
        std::string path;
        std::string literal;
    };
    for (const auto& c : std::vector<Case>{
             {"C:\\Program Files\\hostlark\\hostlark.exe",
              "'C:\\Program Files\\hostlark\\hostlark.exe'"},
             {"C:\\Users\\O'Brien\\hostlark.exe", "'C:\\Users\\O''Brien\\hostlark.exe'"},
             {"C:\\it\xE2\x80\x99s\\h.exe", "'C:\\it\xE2\x80\x99\xE2\x80\x99s\\h.exe'"},
             {"C:\\\xE2\x80\x98q\xE2\x80\x9A\xE2\x80\x9B\\h.exe",
              "'C:\\\xE2\x80\x98\xE2\x80\x98q\xE2\x80\x9A\xE2\x80\x9A\xE2\x80\x9B\xE2\x80\x9B\\h."
              "exe'"},
             {"C:\\''\\h.exe", "'C:\\''''\\h.exe'"},
             {"C:\\$env:TEMP\\$(calc)\\h.exe", "'C:\\$env:TEMP\\$(calc)\\h.exe'"},
             {"C:\\tools [1]\\h.exe", "'C:\\tools [1]\\h.exe'"},
             {"C:\\\"quoted\" `tick`\\h.exe", "'C:\\\"quoted\" `tick`\\h.exe'"},
             {"C:\\caf\xC3\xA9\\\xE6\x97\xA5\xE6\x9C\xAC\\h.exe",
              "'C:\\caf\xC3\xA9\\\xE6\x97\xA5\xE6\x9C\xAC\\h.exe'"},
             // A U+2019 is three bytes; its neighbours in the same block are not quotes.
             {"C:\\\xE2\x80\x9C\xE2\x80\x9D\\h.exe", "'C:\\\xE2\x80\x9C\xE2\x80\x9D\\h.exe'"},
             {"", "''"},
         }) {
        EXPECT_EQ(powershell_literal(c.path), c.literal) << c.path;
    }
}

// The whole script, word for word, for paths that hold every kind of trouble at once: a
// `$(...)`, brackets, both kinds of single quote, spaces and letters beyond ASCII.
TEST(UpdaterScript, TheWholeScript) {
    const std::string dest =
        "C:\\Users\\Zo\xC3\xA9 O'Neil\\$(calc) [1]\\\xE6\x97\xA5\xE6\x9C\xAC\\hostlark.exe";
    const std::string extracted =
        "C:\\Temp\\hostlark-update-1.2.3-ab\xE2\x80\x99"
        "c\\hostlark.exe";
    const std::string expected =
        "$parentPid = (Get-CimInstance Win32_Process -Filter \"ProcessId=$PID\").ParentProcessId\n"
        "$parent = Get-Process -Id $parentPid -ErrorAction SilentlyContinue\n"
        "while ($parent -and -not $parent.HasExited) { Start-Sleep -Milliseconds 200 }\n"
        "$ErrorActionPreference = 'Stop'\n"
        "$old = 'C:\\Users\\Zo\xC3\xA9 O''Neil\\$(calc) "
        "[1]\\\xE6\x97\xA5\xE6\x9C\xAC\\hostlark.exe'\n"
        "$new = 'C:\\Temp\\hostlark-update-1.2.3-ab\xE2\x80\x99\xE2\x80\x99"
        "c\\hostlark.exe'\n"
        "$dest = 'C:\\Users\\Zo\xC3\xA9 O''Neil\\$(calc) "
        "[1]\\\xE6\x97\xA5\xE6\x9C\xAC\\hostlark.exe'\n"
        "$backup = $dest + '.old'\n"
        "$renamed = $false\n"
        "try {\n"
        "Remove-Item -LiteralPath $backup -Force -ErrorAction SilentlyContinue\n"
        "if (Test-Path -LiteralPath $dest) {\n"
        "Rename-Item -LiteralPath $dest -NewName ([System.IO.Path]::GetFileName($backup)) "
        "-Force\n"
        "$renamed = $true\n"
        "}\n"
        "Move-Item -LiteralPath $new -Destination $dest -Force\n"
        "Remove-Item -LiteralPath $backup -Force -ErrorAction SilentlyContinue\n"
        "} catch {\n"
        "if ($renamed) {\n"
        "Move-Item -LiteralPath $backup -Destination $dest -Force\n"
        "}\n"
        "} finally {\n"
        "Remove-Item -LiteralPath $PSCommandPath -Force -ErrorAction SilentlyContinue\n"
        "}\n";
    EXPECT_EQ(updater_script(dest, extracted, dest), expected);
}

// {old} and {dest} are separate slots: the script takes each where it belongs.
TEST(UpdaterScript, EachPathInItsOwnLine) {
    const std::string script =
        updater_script("C:\\a\\old.exe", "C:\\b\\new.exe", "C:\\c\\dest.exe");
    EXPECT_NE(script.find("\n$old = 'C:\\a\\old.exe'\n"), std::string::npos);
    EXPECT_NE(script.find("\n$new = 'C:\\b\\new.exe'\n"), std::string::npos);
    EXPECT_NE(script.find("\n$dest = 'C:\\c\\dest.exe'\n"), std::string::npos);
    EXPECT_EQ(script.find(" -Path "), std::string::npos) << "a path parameter that reads wildcards";
    EXPECT_EQ(script.find('\r'), std::string::npos);
    EXPECT_EQ(script.back(), '\n');
}

std::string utf8_of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The text Windows PowerShell 5.1 reads from a script file, in UTF-8: after a UTF-8
// byte-order mark the rest as UTF-8, else every byte through the system's ANSI code page.
std::string read_as_windows_powershell(std::string_view bytes, const testing::AnsiCodePage& ansi) {
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    if (bytes.starts_with(BOM)) return std::string(bytes.substr(BOM.size()));
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += byte < 0x80 ? std::string(1, c) : utf8_of(ansi.high[byte - 0x80]);
    }
    return text;
}

// What PowerShell takes for the value of the single-quoted literal that follows `prefix` in
// `script`: any of its single quotes ends it unless doubled. Nothing when there is no such
// literal or it never ends.
std::optional<std::string> literal_after(std::string_view script, std::string_view prefix) {
    const std::size_t at = script.find(prefix);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = script.substr(at + prefix.size());
    auto quote_length = [](std::string_view text) -> std::size_t {
        if (text.starts_with('\'')) return 1;
        for (std::string_view q : {"\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9A", "\xE2\x80\x9B"})
            if (text.starts_with(q)) return q.size();
        return 0;
    };
    const std::size_t open = quote_length(rest);
    if (open == 0) return std::nullopt;
    rest.remove_prefix(open);
    std::string value;
    while (!rest.empty()) {
        if (const std::size_t q = quote_length(rest); q != 0) {
            const std::size_t next = quote_length(rest.substr(q));
            if (next == 0) return value;
            value.append(rest.substr(0, q));
            rest.remove_prefix(q + next);
            continue;
        }
        value += rest.front();
        rest.remove_prefix(1);
    }
    return std::nullopt;
}

// The file the installer writes, read as Windows PowerShell 5.1 reads it on systems set to
// each European code page, keeps every path whole: letters beyond ASCII whose UTF-8 bytes
// would become other letters ("José") or a quote that ends the literal early (the ł of
// "Michał" holds 0x82, a low single quote in cp1250; the В of "Владимир" holds 0x92, a right
// single quote in cp1251).
TEST(UpdaterScript, TheFileReadsTheSameInEveryAnsiCodePage) {
    for (const std::string user :
         {"Jos\xC3\xA9", "Micha\xC5\x82 \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87",
          "\xD0\x92\xD0\xBB\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xBC\xD0\xB8\xD1\x80"}) {
        const std::string dest = "C:\\Users\\" + user + "\\hostlark\\hostlark.exe";
        const std::string extracted =
            "C:\\Users\\" + user +
            "\\AppData\\Local\\Temp\\hostlark-update-0.2.0-1a2b3c4d\\hostlark.exe";
        const std::string file = updater_script_file(dest, extracted, dest);
        for (const auto* ansi : {&testing::CP1250, &testing::CP1251, &testing::CP1252}) {
            SCOPED_TRACE(user + " in " + std::string(ansi->name));
            const std::string read = read_as_windows_powershell(file, *ansi);
            EXPECT_EQ(literal_after(read, "\n$dest = "), dest);
            EXPECT_EQ(literal_after(read, "\n$new = "), extracted);
            EXPECT_EQ(read, updater_script(dest, extracted, dest));
        }
    }
}

}  // namespace
}  // namespace hostlark
