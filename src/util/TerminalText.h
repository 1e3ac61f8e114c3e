#pragma once
#include <QString>

// Text from a module (a device name, a label) made safe for a terminal: control
// characters are shown, never acted on. ESC as \e, line feed \n, carriage return \r,
// tab \t, a backslash as \\, every other C0 or C1 control character and DEL as \xNN.
QString TerminalSafeText(const QString& text);
