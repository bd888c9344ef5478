// Resource ids of Halyard, shared by halyard.rc and the program's sources.
#pragma once

#define IDI_HALYARD 104  // the window class's icon

// Bitmaps (8 bits a pixel, magenta 0x00FF00FF transparent).
#define IDB_TOOLBAR 128  // 96 x 16: the six toolbar glyphs
#define IDB_STRIP16 142  // 192 x 16: the twelve-icon strip at 16 pixels
#define IDB_STRIP22 143  // 264 x 22: the same twelve icons at 22 pixels
#define IDB_ORB20 144    // 44 x 20: the Start button, normal and lit, 22 x 20 each
#define IDB_ORB27 145    // 60 x 27: the same two frames at 30 x 27

// Strings.
#define IDS_START 200  // the left label of the bar
#define IDS_TASK 201   // the right label of the bar
#define IDS_PLUGINS 202
#define IDS_MORE 206  // the toolbar's last item
#define IDS_SELECT_ALL 207
#define IDS_CLEAR_ALL 208
#define IDS_UNDO 209
#define IDS_REDO 210
#define IDS_PREV 211  // the plugin page's soft keys
#define IDS_NEXT 212
#define IDS_LOCK_KEYPAD 222  // the power menu
#define IDS_RESTART 223
#define IDS_SHUTDOWN 224
#define IDS_SYSTEM_SETTINGS 225  // the settings menu's first item
#define IDS_TERMINATE 229

// Notification icons (core/services.cpp), 16 x 16, white on transparent.
#define IDI_END_LONG 130          // End held past 150 polls
#define IDI_END_HELD 131          // End held
#define IDI_SELECT 147            // selection mode
#define IDI_NAVIGATE 148          // navigation key mode
#define IDI_NAVIGATE_SHIFT 149    // navigation key mode, Shift down
#define IDI_TEXT_LOWER_SHIFT 150  // text key mode, lower case, Shift down
#define IDI_TEXT_UPPER 151        // text key mode, upper case, Shift up
#define IDI_TEXT_UPPER_SHIFT 152  // text key mode, upper case, Shift down
#define IDI_TEXT_LOWER 153        // text key mode, lower case, Shift up
