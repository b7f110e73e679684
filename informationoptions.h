#ifndef INFORMATIONOPTIONS_H
#define INFORMATIONOPTIONS_H

#include <QStringList>

// The window's --help / -h and --version / -V. They are answered on standard
// output before the application object exists, so they need no display and
// open no window, socket or file. Returns true when one of them was given;
// the program then ends with exit status 0.
bool answerInformationOption(const QStringList &arguments);

#endif // INFORMATIONOPTIONS_H
