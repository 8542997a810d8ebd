#pragma once
// For the window run time: the program's icon and style, made once as the application starts.

#include <QIcon>
#include <QStyle>

namespace ui::detail {

QIcon programIcon();
// The desktop's style, wrapped; the application takes it over.
QStyle* newProgramStyle();

}  // namespace ui::detail
