#pragma once

// Another program that holds a data file open (a spreadsheet, an indexer, a virus scanner)
// makes writes to it fail until it lets go: this decides which failures are worth waiting out,
// and how a replace that failed half way is finished.

#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/windows/win32.h"

namespace hostlark::platform::windows {

// Errors that pass once the other program closes the file: a sharing violation or a locked
// range, access denied (also what a file pending deletion answers), a replaced file that could
// not be removed, a file mapped into memory.
bool is_busy_error(DWORD code);

// Runs `attempt`, which answers ERROR_SUCCESS or the error it met, until it succeeds, meets an
// error that is not busy, or `patience` has passed; the waits between tries grow from a few
// milliseconds. The last answer.
DWORD retry_while_busy(std::chrono::milliseconds patience, const std::function<DWORD()>& attempt);

// Moves `from` over `to`, replacing it, and returns only once the move is on the disk
// (MOVEFILE_WRITE_THROUGH): every replacing move goes through here. False with the system's
// error in GetLastError.
bool durable_move(const std::filesystem::path& from, const std::filesystem::path& to);

// ReplaceFileW failed with `code` after it had moved the replaced file away or removed it
// (ERROR_UNABLE_TO_MOVE_REPLACEMENT and ERROR_UNABLE_TO_MOVE_REPLACEMENT_2): the replacement,
// still under its own name, is the only copy left.
bool replace_left_only_the_replacement(DWORD code);

// ReplaceFileW failed with `code`. When that left only the replacement, it is moved to
// `target` (waiting out a busy target): ERROR_SUCCESS when it got there, the move's error when
// not, and the replacement then stays. Any other code comes back as it is, with both files
// untouched.
DWORD finish_failed_replace(DWORD code, const std::filesystem::path& replacement,
                            const std::filesystem::path& target,
                            std::chrono::milliseconds patience);

}  // namespace hostlark::platform::windows
