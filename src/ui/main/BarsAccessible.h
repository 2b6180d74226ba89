// What assistive technology reads of the main window's bars: the page tabs and the title bar's
// buttons, named in the current language.
#pragma once

// Registers the bars' accessibility with Qt, once; each bar calls it when made.
void InstallBarsAccessibility();
