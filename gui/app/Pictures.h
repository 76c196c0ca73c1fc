#pragma once
// The program's pictures, drawn at run time: tool bar buttons, the program icon, the splash
// picture and the client area's background.

#include <QIcon>
#include <QPixmap>

#include "gui/app/Commands.h"

// The 20 x 20 button picture of a tool bar command.
QIcon ButtonIcon(Cmd id);
QIcon ProgramIcon();
QPixmap SplashPicture();
QPixmap BackgroundPicture();
