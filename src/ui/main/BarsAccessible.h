// What assistive technology reads of the main window: its bars (the page tabs and the title
// bar's buttons), the open page named by its tab, the picture, the archive's timeline and the
// about page's link, in the current language.
#pragma once

// Registers the main window's accessibility with Qt, once; the window and each bar call it.
void InstallBarsAccessibility();
