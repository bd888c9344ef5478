// The phone's Win32 / Windows CE API, as the program and the phone's own
// programs see it. Each API family has its own header under win/.
#pragma once
#include "win/base.h"
#include "win/kernel.h"
#if __has_include("win/crt.h")
#include "win/crt.h"
#endif
#if __has_include("win/registry.h")
#include "win/registry.h"
#endif
#if __has_include("win/gdi.h")
#include "win/gdi.h"
#endif
#if __has_include("win/resource.h")
#include "win/resource.h"
#endif
#if __has_include("win/user.h")
#include "win/user.h"
#endif
#if __has_include("win/files.h")
#include "win/files.h"
#endif
#if __has_include("win/shell.h")
#include "win/shell.h"
#endif
#if __has_include("win/device.h")
#include "win/device.h"
#endif
