#pragma once
#include <QtGlobal>

// Line time on an emulated serial line: every character is 10 bits (start bit,
// 8 data bits, stop bit), and frames are separated by 3.5 characters of silence.
namespace SimLineTiming {

// Microseconds that `chars` characters take at `baud`.
qint64 CharsUs(int baud, int chars);
// When the complete reply is in the tool's hands, counted from the first byte of
// the request: request bytes on the line, the 3.5-character gap, reply bytes.
qint64 ReplyDoneUs(int baud, int requestBytes, int replyBytes);
// The tool's read silence time-out at `baud` (a burst ends after this much quiet).
int ToolSilenceMs(int baud);
// The pause inside a split reply: longer than the tool's silence time-out, so the
// tool sees two bursts.
int SplitGapMs(int baud);
// Pending request bytes are dropped as junk after this much silence.
int JunkSilenceMs(int baud);

} // namespace SimLineTiming
