/*
 * Holds the definition of the shared settings pointer, null until assigned.
 */
#include "appsettings.h"

QSettings *appSettings = nullptr;
