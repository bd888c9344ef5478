// The phone's Win32 / Windows CE API, as the program and the phone's own
// programs see it. Each API family has its own header under win/.
#pragma once
#include "win/base.h"
#include "win/kernel.h"
#include "win/crt.h"
#include "win/registry.h"
#include "win/gdi.h"
#include "win/resource.h"
#include "win/user.h"
#include "win/files.h"
#include "win/shell.h"
#include "win/device.h"
