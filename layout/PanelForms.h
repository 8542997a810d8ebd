#pragma once
// The widget half of the layout resource: the generated form of each panel.

#include <QWidget>
#include <vector>

namespace layout::qt {

// A fresh top-level widget tree of a panel of PanelDefs.h; nullptr for an unknown id.
QWidget* createPanelWidget(int layoutPanel);
// Rings keep a value per entry beside the text; .ui files carry only the texts.
void setRingValues(QWidget* root, const char* name, const std::vector<int>& values);

}  // namespace layout::qt
