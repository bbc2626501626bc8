// What a front end says about a pass beside the family's status texts: the
// cause of a failure and how the input ended, in the language in force
// (settings/OwnText.h), one line each in the style of the standard tools:
//   qel-split: out.qel: No space left on device
//   qel-split: in.qel: warning: cut off at byte 4096 of 20480, after block 17 and 1200 rows; ...
//
// Thread affinity: any thread; reads only its arguments and the language.
#pragma once

#include <cstdint>
#include <string>

#include "engine/SplitterThread.h"

namespace qel {

// How the input ended early, one sentence without the file ("" unless it
// ended early): "cut off at byte 4096 of 20480, after block 17 and 1200 rows;
// every row before it was kept".
std::string InputEndDetail(const TPassStats& stats);
// The same in a few words for the window's status row ("" unless early).
std::string InputEndShort(const TPassStats& stats);

// A recording's start time (StartTime, days since 1899-12-30) as the front
// ends show it: DateTimeToText of the kind when it lies from 1899-12-30 to
// 9999-12-31 (DateTimeMsInRange), else the sentence that it is out of that
// range with the value stored ("nan", "-inf", "1e+300", "-40000.25").
std::string StartTimeText(double startTime, uint8_t iKind);
// The stored value of a start time as that sentence names it.
std::string StoredValueText(double value);

// The files of the output's series that the split did not write, in one
// sentence ("" when there are none).
std::string OtherSeriesText(const TPassStats& stats);
// The continuation files the split replaced that lay there before it began,
// every one named ("" when there are none).
std::string ReplacedFilesText(const TPassStats& stats);

// "program: file: text". An empty program leaves out its part. Every control
// character in it is escaped (util/TextEscape.h: \x1B, \t, ...), so that a
// file name or a cause cannot act on the terminal or start a line of its own.
std::string ToolLine(const std::string& sProgram, const std::string& sFile, const std::string& sText);

// The lines a front end prints on stderr at the end of a pass, in order, each
// ending in '\n' ("" when there is nothing to say): the cause of a failure,
// a stop, the warning about an input that ended early (or whose definitions
// do not fit its rows), the note about blocks before the module block, the
// note about data blocks ended by an implausible
// row time, the note about files of the series an earlier run left, the note
// about the earlier files the split replaced, the note about an output that
// took every row in one stream, the note about bytes after a complete record.
std::string PassProblemLines(const std::string& sProgram, uint32_t resultCode, const TPassStats& stats,
                             const std::string& sInput);

}  // namespace qel
