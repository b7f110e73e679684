#pragma once

class QSettings;

// The settings object on "App.ini" in the working directory. Created by main
// and never deleted; the language toggle writes through it.
extern QSettings *appSettings;
