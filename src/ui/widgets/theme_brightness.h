#pragma once

// Which of the two palettes a stored theme mode means on this machine.

#include "services/pos_settings.h"

// "system" follows the desktop's own palette.
bool isDarkInUse(ThemeMode mode);
