// A child for the process tests. It writes its arguments, as the C runtime's parser read them
// from the command line, one per line to standard output, then acts on the first one:
//   exit:N       ends with exit code N
//   flood:N      writes N bytes to standard error and then N to standard output
//   handle:H     says whether H (a number) is an open handle in this process
//   stdin        says how many bytes standard input held
//   sleep        never ends
//   spawn:FILE   starts a copy of itself that sleeps and shares its outputs, writes that
//                copy's process id to FILE, and never ends
//   console:FILE writes to FILE the ids of the processes attached to its console, one per
//                line, or "no console"; then whether that console has a window
// When HOSTLARK_CHILD_ARGS_FILE names a file, the arguments go there too, one per line, for a
// child whose output nobody reads (it appears whole: written beside it, then renamed).
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
    for (int i = 1; i < argc; ++i)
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
    std::fflush(stdout);

    if (first.rfind("exit:", 0) == 0) return std::atoi(first.c_str() + 5);
    if (first.rfind("flood:", 0) == 0) {
        const std::string block(std::strtoul(first.c_str() + 6, nullptr, 10), 'x');
        std::fwrite(block.data(), 1, block.size(), stderr);
        std::fflush(stderr);
        std::fwrite(block.data(), 1, block.size(), stdout);
        return 0;
    }
    if (first.rfind("handle:", 0) == 0) {
        auto handle = reinterpret_cast<HANDLE>(std::strtoull(first.c_str() + 7, nullptr, 10));
        DWORD flags = 0;
        std::printf("%s\n", ::GetHandleInformation(handle, &flags) ? "open" : "closed");
        return 0;
    }
    if (first == "sleep") ::Sleep(INFINITE);
    if (first.rfind("spawn:", 0) == 0) {
        wchar_t self[MAX_PATH];
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring line = L"\"" + std::wstring(self) + L"\" sleep";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!::CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                              &startup, &info))
            return 101;
        std::FILE* pid_file = std::fopen(first.c_str() + 6, "w");
        if (pid_file == nullptr) return 102;
        std::fprintf(pid_file, "%lu\n", info.dwProcessId);
        std::fclose(pid_file);
        ::Sleep(INFINITE);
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
