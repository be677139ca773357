#include "demo_data.h"

// A 240x56 one-bit PNG: a basket and the words MUKUVISI GENERAL DEALERS, drawn for the sandbox.
const char *const kDemoLogoDataUrl
    = "data:image/png;base64,"
      "iVBORw0KGgoAAAANSUhEUgAAAPAAAAA4AQAAAADrlUjmAAAA6klEQVR42uXUQQrCMBAF0IEcIBco9AqBbAtzJbt01X"
      "oCb+BZsuvSKwiC65ZssigdZ1oVXVijRgQNpUx5JZP8lALNDvhhBtBEedf0JWVVk3dBDZDXGMc9kZ9jFFYr5tAL86tE"
      "HSXkrGRuPsgLPPEAqRhAUh1TO/emsX0K3jFXE0tq+3VKbpnlOSjuWvPegmqBLuftN8vDu3z3S/1vdq1Co6DXnBa0yn"
      "kCox1GMlrSlu8ex1ouz/VDns4bPdlXeBrG6MJoXpQwF5YXqF0sTxNafz05Ej7FxQ1vo9kZCZU3BiihSsBcUyR/439+"
      "BD4HJUaHVeoCAAAAAElFTkSuQmCC";
