#pragma once

// Which renderer draws the terminal's windows, chosen before the first window exists.

// Qt Quick's own software renderer where OpenGL could only be emulated on the processor: a
// Linux terminal without a GPU that renders. Elsewhere, and whenever QT_QUICK_BACKEND or
// QSG_RHI_BACKEND names a renderer, Qt's choice stands.
void chooseRenderer();
