// Resources of a module: bitmaps, icons and strings from its resource table
// (found through the instance handle), and the shared system cursors.
#pragma once
#include "base.h"

// Each constant stands alone: the user and GDI headers may name some too.

#ifndef IMAGE_BITMAP
#define IMAGE_BITMAP 0
#endif
#ifndef IMAGE_ICON
#define IMAGE_ICON 1
#endif
#ifndef IMAGE_CURSOR
#define IMAGE_CURSOR 2
#endif

#ifndef LR_DEFAULTCOLOR
#define LR_DEFAULTCOLOR 0x00000000
#endif
#ifndef LR_MONOCHROME
#define LR_MONOCHROME 0x00000001
#endif
#ifndef LR_COLOR
#define LR_COLOR 0x00000002
#endif
#ifndef LR_LOADFROMFILE
#define LR_LOADFROMFILE 0x00000010
#endif
#ifndef LR_LOADTRANSPARENT
#define LR_LOADTRANSPARENT 0x00000020
#endif
#ifndef LR_DEFAULTSIZE
#define LR_DEFAULTSIZE 0x00000040
#endif
#ifndef LR_VGACOLOR
#define LR_VGACOLOR 0x00000080
#endif
#ifndef LR_LOADMAP3DCOLORS
#define LR_LOADMAP3DCOLORS 0x00001000
#endif
#ifndef LR_CREATEDIBSECTION
#define LR_CREATEDIBSECTION 0x00002000
#endif
#ifndef LR_SHARED
#define LR_SHARED 0x00008000
#endif

#ifndef RT_CURSOR
#define RT_CURSOR MAKEINTRESOURCEW(1)
#endif
#ifndef RT_BITMAP
#define RT_BITMAP MAKEINTRESOURCEW(2)
#endif
#ifndef RT_ICON
#define RT_ICON MAKEINTRESOURCEW(3)
#endif
#ifndef RT_STRING
#define RT_STRING MAKEINTRESOURCEW(6)
#endif
#ifndef RT_GROUP_ICON
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#endif

#ifndef IDC_ARROW
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#endif
#ifndef IDC_IBEAM
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#endif
#ifndef IDC_WAIT
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#endif
#ifndef IDC_CROSS
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#endif
#ifndef IDC_UPARROW
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#endif

#ifndef IDI_APPLICATION
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#endif
#ifndef IDI_HAND
#define IDI_HAND MAKEINTRESOURCEW(32513)
#endif
#ifndef IDI_QUESTION
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#endif
#ifndef IDI_EXCLAMATION
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#endif
#ifndef IDI_ASTERISK
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#endif

// A new bitmap each call (the caller deletes it); 8-bit pictures come
// as 32-bit bitmaps.
HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name);
// The module's icon; loading it again gives the same icon while it lives.
HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name);
// IMAGE_BITMAP or IMAGE_ICON by id, at the size asked (0: the picture's
// own; LR_DEFAULTSIZE for icons: the system's). LR_SHARED shares like
// LoadIconW.
HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy,
                         UINT flags);
// Copies at most size - 1 characters and terminates; returns the count. With
// size 0, buffer receives a read-only pointer to the string, and the return
// is its length.
int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);
// A NULL instance with IDC_ARROW or IDC_WAIT: the shared system cursor.
HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name);

#ifndef LoadBitmap
#define LoadBitmap LoadBitmapW
#define LoadIcon LoadIconW
#define LoadImage LoadImageW
#define LoadString LoadStringW
#define LoadCursor LoadCursorW
#endif
