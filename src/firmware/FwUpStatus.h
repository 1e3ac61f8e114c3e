#pragma once

// Status of a serial firmware upgrade, as the upgrade window's status pane shows it.
enum TeStatus { sNoStart, sWait, sCommErr, sRetry, sSucceed, sFail };

// The status value's fixed text (the window shows the resource string of the
// active language instead where one exists).
const char* StatusFixedText(TeStatus s);
