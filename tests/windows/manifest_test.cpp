#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "platform/windows/win32.h"

namespace hostlark::platform {
namespace {

// hostlark.exe as the build leaves it, relative to this test program.
std::filesystem::path program() {
    return executable_path()->parent_path() / HOSTLARK_PROGRAM_FROM_TESTS;
}

// Where Windows looks for a program's manifest: resource 1 of type RT_MANIFEST.
std::string manifest_of(const std::filesystem::path& exe) {
    HMODULE module = ::LoadLibraryExW(exe.c_str(), nullptr,
                                      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) return "<cannot load " + exe.string() + ">";
    std::string text = "<no manifest>";
    if (HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        HGLOBAL loaded = ::LoadResource(module, found);
        const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
        if (bytes != nullptr)
            text.assign(static_cast<const char*>(bytes), ::SizeofResource(module, found));
    }
    ::FreeLibrary(module);
    return text;
}

// Without a manifest the program is not long-path aware (a deep portable folder cannot
// save) and runs as written for an older Windows. The system itself must accept it: a
// manifest it cannot parse stops the program from starting at all.
TEST(Manifest, TheProgramIsLongPathAwareAndNamesTheSystemsItIsFor) {
    const std::filesystem::path exe = program();
    const std::string manifest = manifest_of(exe);
    EXPECT_NE(manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                            "WindowsSettings\">true</longPathAware>"),
              std::string::npos)
        << manifest;
    // Windows 10 and 11 share this one.
    EXPECT_NE(manifest.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"),
              std::string::npos)
        << manifest;

    ACTCTXW context{};
    context.cbSize = sizeof context;
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = exe.c_str();
    context.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE activation = ::CreateActCtxW(&context);
    EXPECT_NE(activation, INVALID_HANDLE_VALUE)
        << "the system refuses the manifest: " << windows::last_error().text;
    if (activation != INVALID_HANDLE_VALUE) ::ReleaseActCtx(activation);
}

}  // namespace
}  // namespace hostlark::platform
