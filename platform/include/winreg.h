// Part of the phone's API; everything is declared by windows.h.
#pragma once
#include <windows.h>
