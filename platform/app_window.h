// The program's window as an owner handle for driver dialogs.
#pragma once

// The active top-level window (a QWidget*), else null.
void* ApplicationWindowHandle();
