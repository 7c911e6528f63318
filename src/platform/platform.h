#pragma once

// The one interface to the operating system. posix/ and windows/ implement it;
// CMake compiles exactly one of them.

#include "platform/console.h"
#include "platform/paths.h"
#include "platform/process.h"
