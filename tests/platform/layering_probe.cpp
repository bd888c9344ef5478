// Compiled with one component's view of the platform by the layering tests:
// the window manager's header is visible from the shell, not from the kernel.
#include "user/user.h"
