#pragma once

// The names the settings store a screen by.

#include <QStringList>

// The system's screens in its order, each by the name the system gives it; one it leaves
// unnamed (some platforms do) is "Screen N", so it can still be chosen and told apart.
QStringList screenNames();
