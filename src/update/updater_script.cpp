#include "update/updater_script.h"

#include <array>

namespace hostlark {
namespace {

// U+2018, U+2019, U+201A and U+201B in UTF-8, which PowerShell reads as single quotes too.
constexpr std::array<std::string_view, 4> TYPOGRAPHIC_QUOTES{"\xE2\x80\x98", "\xE2\x80\x99",
                                                             "\xE2\x80\x9A", "\xE2\x80\x9B"};

}  // namespace

std::string powershell_literal(std::string_view text) {
    std::string literal = "'";
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\'') {
            literal += "''";
            ++i;
            continue;
        }
        bool quote = false;
        for (std::string_view typographic : TYPOGRAPHIC_QUOTES) {
            if (text.substr(i, typographic.size()) == typographic) {
                literal.append(typographic).append(typographic);
                i += typographic.size();
                quote = true;
                break;
            }
        }
        if (!quote) literal += text[i++];
    }
    return literal + "'";
}

// The paths are single-quoted literals, so a folder named like $(...) is never run as code,
// and every cmdlet that takes a path gets it through -LiteralPath, so brackets are not read
// as wildcards. Rename-Item takes the new name alone, as its documentation asks; the .NET
// call that cuts it from the path reads no wildcards either.
//
// Once the program has ended the swap runs with every error terminating: without that a
// failed Move-Item would only be reported, `catch` would never run, and the old executable
// would stay renamed away with nothing in its place. The old one is renamed to `.old`, which
// is only removed once the new one is in place; on any failure before that it is put back.
// A `.old` left by an earlier update is removed first, as the rename cannot replace it; when
// it cannot be removed (another instance runs it) the rename fails and nothing changes.
// Nothing is started afterwards: the user restarts the program where they want it. The
// script removes itself however it ends.
std::string updater_script(std::string_view old_path, std::string_view new_path,
                           std::string_view dest) {
    std::string script =
        "$parentPid = (Get-CimInstance Win32_Process -Filter \"ProcessId=$PID\").ParentProcessId\n"
        "$parent = Get-Process -Id $parentPid -ErrorAction SilentlyContinue\n"
        "while ($parent -and -not $parent.HasExited) { Start-Sleep -Milliseconds 200 }\n"
        "$ErrorActionPreference = 'Stop'\n";
    script += "$old = " + powershell_literal(old_path) + "\n";
    script += "$new = " + powershell_literal(new_path) + "\n";
    script += "$dest = " + powershell_literal(dest) + "\n";
    script +=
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
    return script;
}

// Windows PowerShell 5.1 reads a script without a byte-order mark in the system's ANSI code
// page: the UTF-8 of "José" becomes other letters, and in a Polish or Russian user name a
// byte becomes a typographic quote that ends the literal early. After a UTF-8 mark it reads
// UTF-8, as PowerShell 7 does anyway.
std::string updater_script_file(std::string_view old_path, std::string_view new_path,
                                std::string_view dest) {
    return "\xEF\xBB\xBF" + updater_script(old_path, new_path, dest);
}

}  // namespace hostlark
