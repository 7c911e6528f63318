#include "update/updater_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        "$old = 'C:\\Users\\Zo\xC3\xA9 O''Neil\\$(calc) "
        "[1]\\\xE6\x97\xA5\xE6\x9C\xAC\\hostlark.exe'\n"
        "$new = 'C:\\Temp\\hostlark-update-1.2.3-ab\xE2\x80\x99\xE2\x80\x99"
        "c\\hostlark.exe'\n"
        "$dest = 'C:\\Users\\Zo\xC3\xA9 O''Neil\\$(calc) "
        "[1]\\\xE6\x97\xA5\xE6\x9C\xAC\\hostlark.exe'\n"
        "try {\n"
        "if (Test-Path -LiteralPath $dest) {\n"
        "Rename-Item -LiteralPath $dest -NewName \"$dest.old\" -Force\n"
        "}\n"
        "Move-Item -LiteralPath $new -Destination $dest -Force\n"
        "Remove-Item -LiteralPath \"$dest.old\" -Force -ErrorAction SilentlyContinue\n"
        "Start-Process -FilePath $dest -WorkingDirectory (Split-Path -LiteralPath $dest)\n"
        "} catch {\n"
        "if (Test-Path -LiteralPath \"$dest.old\") {\n"
        "Move-Item -LiteralPath \"$dest.old\" -Destination $dest -Force -ErrorAction "
        "SilentlyContinue\n"
        "}\n"
        "}\n"
        "Remove-Item -LiteralPath $PSCommandPath -Force -ErrorAction SilentlyContinue\n";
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

}  // namespace
}  // namespace hostlark
