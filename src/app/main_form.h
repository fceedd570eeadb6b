// Building the main window: every subsystem registers the controls it declared on MainForm.
#pragma once
#include "state/main_form.h"

namespace zorvan {

struct Client;
// Registers the controls of the main window (design-time layout, before start-up runs).
void BuildMainForm(Client& c);
// Registers the table's and the round's controls (src/table/layout.cpp).
void BuildTableControls(Client& c);
// Registers the window shell's controls and events (src/shell/shell.cpp).
void BuildShellControls(Client& c);
// Gives every image of the design that shows its picture at natural size (no Stretch) and has no
// size yet the size of its picture, as the window designer does.
void SizeDesignPictures(Client& c);

// The main window's resize and activate events.
void OnMainResize(Client& c);
void OnMainActivate(Client& c);
// Mouse down on the drag strip: the window follows the mouse (left button only).
void DragStripMouseDown(Client& c, int button);

}  // namespace zorvan
