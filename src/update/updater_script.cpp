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
// as wildcards. Split-Path has no -Parent beside -LiteralPath (they are different parameter
// sets); the parent is what it returns anyway.
std::string updater_script(std::string_view old_path, std::string_view new_path,
                           std::string_view dest) {
    std::string script =
        "$parentPid = (Get-CimInstance Win32_Process -Filter \"ProcessId=$PID\").ParentProcessId\n"
        "$parent = Get-Process -Id $parentPid -ErrorAction SilentlyContinue\n"
        "while ($parent -and -not $parent.HasExited) { Start-Sleep -Milliseconds 200 }\n";
    script += "$old = " + powershell_literal(old_path) + "\n";
    script += "$new = " + powershell_literal(new_path) + "\n";
    script += "$dest = " + powershell_literal(dest) + "\n";
    script +=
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
    return script;
}

}  // namespace hostlark
