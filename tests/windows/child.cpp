// A child for the process tests. It writes its arguments, as the C runtime's parser read them
// from the command line, one per line to standard output, then acts on the first one:
//   exit:N       ends with exit code N
//   flood:N      writes N bytes to standard error and then N to standard output
//   fail:TEXT    writes TEXT and a second line to standard error, CRLF after each, and ends
//                with exit code 9
//   handle:H     says whether H (a number) is an open handle in this process
//   stdin        says how many bytes standard input held
//   console      tries to take the console as the program does and says what came of it,
//                then writes "Error: café €" as the program writes its failure
//   modes:FILE   takes the console and gives it back, and writes to FILE the input mode
//                before, during and after
//   sleep        never ends
//   spawn:FILE   starts a copy of itself that sleeps and shares its outputs, writes that
//                copy's process id to FILE, and never ends
//   leave:FILE   starts that sleeping copy and writes its process id to FILE, writes
//                "leaving" to standard error and ends with exit code 4
//   quiet:FILE   writes its process id to FILE, closes its standard output and error, and
//                ends with 0 after 20 seconds
//   console:FILE writes to FILE the ids of the processes attached to its console, one per
//                line, or "no console"; then whether that console has a window
// When HOSTLARK_CHILD_ARGS_FILE names a file, the arguments go there too, one per line, for a
// child whose output nobody reads (it appears whole: written beside it, then renamed).
// When HOSTLARK_CHILD_OUTPUT names a file, the child stands in for another program: it writes
// that file's bytes to standard output instead of its arguments and ends with the exit code
// in HOSTLARK_CHILD_EXIT (0 when unset).
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/console.h"
#include "platform/windows/win32.h"

// After windows.h, on which it builds.
#include <shellapi.h>

int main() {
    // Exact bytes: no carriage return before each line feed.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    using hostlark::platform::windows::to_utf8;
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr) return 100;
    std::string first = argc > 1 ? to_utf8(argv[1]) : "";
    const wchar_t* stand_in_output = ::_wgetenv(L"HOSTLARK_CHILD_OUTPUT");
    for (int i = 1; i < argc && stand_in_output == nullptr; ++i)
        std::printf("%s\n", to_utf8(argv[i]).c_str());
    if (const wchar_t* args_file = ::_wgetenv(L"HOSTLARK_CHILD_ARGS_FILE")) {
        const std::wstring partial = std::wstring(args_file) + L".part";
        std::FILE* out = ::_wfopen(partial.c_str(), L"wb");
        if (out == nullptr) return 103;
        for (int i = 1; i < argc; ++i)
            std::fprintf(out, "%s\n", to_utf8(argv[i]).c_str());
        if (std::fclose(out) != 0 ||
            !::MoveFileExW(partial.c_str(), args_file, MOVEFILE_REPLACE_EXISTING))
            return 104;
    }
    ::LocalFree(argv);
    if (stand_in_output != nullptr) {
        std::FILE* in = ::_wfopen(stand_in_output, L"rb");
        if (in == nullptr) return 105;
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
            std::fwrite(buf, 1, n, stdout);
        std::fclose(in);
        std::fflush(stdout);
        const wchar_t* code = ::_wgetenv(L"HOSTLARK_CHILD_EXIT");
        return code != nullptr ? static_cast<int>(std::wcstol(code, nullptr, 10)) : 0;
    }
    std::fflush(stdout);

    if (first.rfind("exit:", 0) == 0) return std::atoi(first.c_str() + 5);
    if (first.rfind("flood:", 0) == 0) {
        const std::string block(std::strtoul(first.c_str() + 6, nullptr, 10), 'x');
        std::fwrite(block.data(), 1, block.size(), stderr);
        std::fflush(stderr);
        std::fwrite(block.data(), 1, block.size(), stdout);
        return 0;
    }
    if (first.rfind("fail:", 0) == 0) {
        std::fprintf(stderr, "%s\r\nsecond line\r\n", first.c_str() + 5);
        return 9;
    }
    if (first.rfind("handle:", 0) == 0) {
        auto handle = reinterpret_cast<HANDLE>(std::strtoull(first.c_str() + 7, nullptr, 10));
        DWORD flags = 0;
        std::printf("%s\n", ::GetHandleInformation(handle, &flags) ? "open" : "closed");
        return 0;
    }
    if (first == "sleep") ::Sleep(INFINITE);
    // A copy of this program that sleeps and shares its outputs, its id written to `pid_path`.
    const auto start_sleeper = [](const char* pid_path) {
        wchar_t self[MAX_PATH];
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring line = L"\"" + std::wstring(self) + L"\" sleep";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!::CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                              &startup, &info))
            return 101;
        std::FILE* pid_file = std::fopen(pid_path, "w");
        if (pid_file == nullptr) return 102;
        std::fprintf(pid_file, "%lu\n", info.dwProcessId);
        std::fclose(pid_file);
        return 0;
    };
    if (first.rfind("spawn:", 0) == 0) {
        if (const int failed = start_sleeper(first.c_str() + 6)) return failed;
        ::Sleep(INFINITE);
    }
    if (first.rfind("leave:", 0) == 0) {
        if (const int failed = start_sleeper(first.c_str() + 6)) return failed;
        std::fprintf(stderr, "leaving\n");
        return 4;
    }
    if (first == "console") {
        auto raw = hostlark::platform::enable_raw_mode();
        std::printf("%s\n", raw ? "raw" : raw.error().text.c_str());
        std::fflush(stdout);
        if (raw) (void)hostlark::platform::disable_raw_mode();
        return hostlark::platform::write_error_line("Error: caf\xC3\xA9 \xE2\x82\xAC") ? 0 : 105;
    }
    if (first.rfind("modes:", 0) == 0) {
        // The console's own handles, whatever the standard ones are.
        constexpr DWORD SHARE = FILE_SHARE_READ | FILE_SHARE_WRITE;
        HANDLE input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, SHARE, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
        HANDLE output = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, SHARE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
        ::SetStdHandle(STD_INPUT_HANDLE, input);
        ::SetStdHandle(STD_OUTPUT_HANDLE, output);
        DWORD before = 0, during = 0, after = 0;
        ::GetConsoleMode(input, &before);
        auto raw = hostlark::platform::enable_raw_mode();
        ::GetConsoleMode(input, &during);
        if (raw) (void)hostlark::platform::disable_raw_mode();
        ::GetConsoleMode(input, &after);
        // Whole or not at all: written beside, then renamed.
        const std::string report = first.substr(6);
        std::FILE* out = std::fopen((report + ".part").c_str(), "wb");
        if (out == nullptr) return 106;
        std::fprintf(out, "%s\n%lu\n%lu\n%lu\n", raw ? "raw" : raw.error().text.c_str(), before,
                     during, after);
        if (std::fclose(out) != 0 ||
            !::MoveFileExA((report + ".part").c_str(), report.c_str(), MOVEFILE_REPLACE_EXISTING))
            return 107;
        return 0;
    }
    if (first.rfind("quiet:", 0) == 0) {
        std::FILE* pid_file = std::fopen(first.c_str() + 6, "w");
        if (pid_file == nullptr) return 102;
        std::fprintf(pid_file, "%lu\n", ::GetCurrentProcessId());
        std::fclose(pid_file);
        ::CloseHandle(::GetStdHandle(STD_OUTPUT_HANDLE));
        ::CloseHandle(::GetStdHandle(STD_ERROR_HANDLE));
        ::Sleep(20'000);
        return 0;
    }
    if (first.rfind("console:", 0) == 0) {
        DWORD ids[64];
        const DWORD count = ::GetConsoleProcessList(ids, 64);
        std::string text;
        for (DWORD i = 0; i < count && i < 64; ++i)
            text += std::to_string(ids[i]) + "\n";
        if (count == 0) text = "no console\n";
        text += ::GetConsoleWindow() != nullptr ? "window\n" : "no window\n";
        const std::string file = first.substr(8);
        const std::string partial = file + ".part";
        std::FILE* out = std::fopen(partial.c_str(), "wb");
        if (out == nullptr) return 105;
        std::fwrite(text.data(), 1, text.size(), out);
        if (std::fclose(out) != 0 ||
            !::MoveFileExA(partial.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING))
            return 106;
        return 0;
    }
    if (first == "stdin") {
        std::size_t total = 0;
        char buf[256];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, stdin)) > 0;)
            total += n;
        std::printf("stdin held %zu bytes\n", total);
        return 0;
    }
    return 0;
}
